// kesvo: runs engine requests from the command line.
//
// Reads requests, one JSON text per line, from the files named on the
// command line (or standard input when there are none, or for "-"), and
// writes each reply on its own line to standard output exactly as
// kesvo_engine_eval returned it. Empty lines and lines starting with "//"
// (comments, as in the test tables) are skipped.
//
// Exit status: 0 when every input was read; 1 when a file could not be
// opened, or with --fail-on-error when any reply is an error; 2 for a wrong
// command line.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "kesvo_engine.h"
#include "subcommands.h"

#ifndef KESVO_VERSION
#define KESVO_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "usage: kesvo [OPTION...] [FILE...]\n"
    "       kesvo lint|test|trace ARG...   tools for rule-pack authors\n"
    "                                      (kesvo lint --help, docs/authoring.md)\n"
    "\n"
    "Runs Kesvo engine requests. Each line of the input is one JSON request\n"
    "such as {\"op\":\"merge\",\"mappings\":[{\"a\":1}]}; each reply is written on its\n"
    "own line to standard output, exactly as the engine's C interface returned\n"
    "it ({\"ok\":true,\"value\":...} or {\"ok\":false,\"error\":...}). Empty lines and\n"
    "lines starting with // (comments) are skipped.\n"
    "\n"
    "Requests are read from the named files in order, or from standard input\n"
    "when no file is named or the name is \"-\". All requests of one run share\n"
    "the engine's installed rule packs and open drivers.\n"
    "\n"
    "options:\n"
    "  -h, --help         show this text and the list of operations\n"
    "  -V, --version      show the version\n"
    "  -e, --fail-on-error\n"
    "                     exit with status 1 when any reply is an error\n"
    "  --                 the arguments that follow are files\n"
    "\n"
    "exit status: 0 done; 1 a file could not be read, or an error reply with\n"
    "--fail-on-error; 2 a wrong command line\n";

// The operations, by group, as the engine dispatches them.
constexpr const char* kOperations =
    "\n"
    "operations (the request's \"op\"; docs/operations.md has them all):\n"
    "  plain: need neither a rule pack nor a driver\n"
    "    merge_rules     merge rule-pack layers over a base pack\n"
    "    install_rules   validate a rule pack and install it under rules_id\n"
    "    remove_rules    remove the rule pack installed under rules_id\n"
    "    carry           let a carried driver state take over an older one\n"
    "    settings        the settings of a carried driver state\n"
    "    merge           deep-merge a list of objects\n"
    "    status_quirk    apply a quirk's initial-status operations to a status\n"
    "    check           check a command value against a property descriptor\n"
    "    adapter_write   encode DP commands through a value adapter\n"
    "    strategy_write  encode a value with a named conversion strategy\n"
    "  rule-bound: run against \"rules\" or the pack installed under \"rules_id\"\n"
    "    create          build a driver and answer its carried state\n"
    "    handle          step a carried driver state with one input\n"
    "    on_update       update an entity's slot after a DP report\n"
    "    unused          plans for the DPs that no entity uses\n"
    "    quirk_schema    the device description with its quirk applied\n"
    "    device_info     the device information record\n"
    "    classify        classify a device into entity plans\n"
    "    read            the entity state of a plan\n"
    "    write           the DP writes of an entity action\n"
    "    adapter_create  build the value adapter of a device\n"
    "    adapter_read    decode DP values through a value adapter\n"
    "    strategy_read   decode a value with a named conversion strategy\n"
    "    open            build a live driver and keep it under a new handle\n"
    "  live: work on the driver that \"open\" keeps under \"handle\"\n"
    "    drive           step a live driver with one input\n"
    "    view            the current picture of a live driver\n"
    "    snapshot        a live driver's state in the carried form\n"
    "    carry_handle    let one live driver take over another's state\n"
    "    close           remove a live driver\n";

struct Run {
  bool fail_on_error = false;
  bool any_error = false;
};

// A line that holds no request: blank, or a comment.
bool skipped(std::string_view line) {
  size_t first = line.find_first_not_of(" \t\r");
  return first == std::string_view::npos || line.substr(first, 2) == "//";
}

void run_stream(std::istream& in, Run& run) {
  constexpr std::string_view kErrorReply = "{\"ok\":false";
  std::string line;
  while (std::getline(in, line)) {
    if (skipped(line)) continue;
    if (line.find('\0') != std::string::npos) {
      // The C interface reads a request up to its first NUL: rather than run
      // what precedes it, refuse the line (no JSON text holds a raw NUL).
      std::fputs("{\"ok\":false,\"error\":\"request holds a NUL byte\"}\n", stdout);
      run.any_error = true;
      continue;
    }
    char* reply = kesvo_engine_eval(line.c_str());
    if (std::string_view(reply).substr(0, kErrorReply.size()) == kErrorReply) run.any_error = true;
    std::fputs(reply, stdout);
    std::fputc('\n', stdout);
    kesvo_engine_free(reply);
  }
}

int usage_error(const char* what, const char* arg) {
  std::fprintf(stderr, "kesvo: %s %s\n\n%s", what, arg, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (int status = kesvo::tool::run_subcommand(argc, argv); status >= 0) return status;
  // Requests are read through std::cin only, replies written through stdio:
  // no need to keep the two in step, and reading a long line unsynchronised
  // is many times faster.
  std::ios::sync_with_stdio(false);
  Run run;
  std::vector<const char*> files;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (options_done || arg[0] != '-' || std::strcmp(arg, "-") == 0) {
      files.push_back(arg);
    } else if (std::strcmp(arg, "--") == 0) {
      options_done = true;
    } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
      std::fputs(kUsage, stdout);
      std::fputs(kOperations, stdout);
      return 0;
    } else if (std::strcmp(arg, "-V") == 0 || std::strcmp(arg, "--version") == 0) {
      std::fputs("kesvo " KESVO_VERSION "\n", stdout);
      return 0;
    } else if (std::strcmp(arg, "-e") == 0 || std::strcmp(arg, "--fail-on-error") == 0) {
      run.fail_on_error = true;
    } else {
      return usage_error("unknown option", arg);
    }
  }
  if (files.empty()) files.push_back("-");

  int status = 0;
  for (const char* name : files) {
    if (std::strcmp(name, "-") == 0) {
      run_stream(std::cin, run);
      continue;
    }
    std::ifstream file(name, std::ios::binary);
    if (!file) {
      std::fflush(stdout);
      std::fprintf(stderr, "kesvo: cannot open %s\n", name);
      status = 1;
      continue;
    }
    run_stream(file, run);
  }
  std::fflush(stdout);
  if (run.fail_on_error && run.any_error) status = 1;
  return status;
}
