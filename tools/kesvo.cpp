// kesvo: runs engine requests from the command line.
//
// Reads requests, one JSON text per line, from the files named on the
// command line (or standard input when there are none, or for "-"), and
// writes each reply on its own line to standard output exactly as
// kesvo_engine_eval returned it. Empty lines and lines starting with "//"
// (comments, as in the test tables) are skipped. For each error reply a line
// "FILE:LINE: message" on standard error names the input line of the request
// (-q leaves these out).
//
// Exit status: 0 when every input was read and every reply written; 1 when a
// file could not be read, the output could not be written, or with
// --fail-on-error when any reply is an error; 2 for a wrong command line.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    "  -q, --quiet        leave out the FILE:LINE: message line that standard\n"
    "                     error gets for each error reply\n"
    "  --                 the arguments that follow are files\n"
    "\n"
    "exit status: 0 done; 1 a file could not be read, the output could not be\n"
    "written, or an error reply with --fail-on-error; 2 a wrong command line\n";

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
  bool quiet = false;
  bool any_error = false;
};

// A line that holds no request: blank, or a comment.
bool skipped(std::string_view line) {
  size_t first = line.find_first_not_of(" \t\r");
  return first == std::string_view::npos || line.substr(first, 2) == "//";
}

// Standard output failed (a full disk, a closed pipe): nothing more can be
// delivered, so the run ends here with the reason.
[[noreturn]] void write_failed() {
  const int error = errno;
  std::fprintf(stderr, "kesvo: cannot write the replies: %s\n", std::strerror(error));
  std::exit(1);
}

void put_reply(std::string_view reply) {
  if (std::fwrite(reply.data(), 1, reply.size(), stdout) != reply.size() || std::fputc('\n', stdout) == EOF) {
    write_failed();
  }
}

// The message of an error reply {"ok":false,"error":"..."} for the stderr
// line: quotes and backslashes unescaped, other escapes (control characters)
// kept as written so that the message stays on one line.
std::string error_message(std::string_view reply) {
  constexpr std::string_view kStart = "{\"ok\":false,\"error\":\"";
  if (reply.substr(0, kStart.size()) != kStart) return std::string(reply);
  std::string message;
  for (size_t i = kStart.size(); i < reply.size() && reply[i] != '"'; ++i) {
    if (reply[i] == '\\' && i + 1 < reply.size()) {
      const char next = reply[++i];
      if (next != '"' && next != '\\' && next != '/') message += '\\';
      message += next;
    } else {
      message += reply[i];
    }
  }
  return message;
}

// Standard error takes FILE:LINE: message for an error reply; the replies
// on standard output are written first, so the two read in order on a
// terminal.
void report_error(const Run& run, const char* file, size_t line, std::string_view message) {
  if (run.quiet) return;
  if (std::fflush(stdout) != 0) write_failed();
  std::fprintf(stderr, "%s:%zu: %.*s\n", file, line, static_cast<int>(message.size()), message.data());
}

// Runs every request of `in` (named `name` in messages). False when reading
// failed; the reason is reported here.
bool run_stream(std::FILE* in, const char* name, Run& run) {
  constexpr std::string_view kErrorReply = "{\"ok\":false";
  char* buffer = nullptr;
  size_t capacity = 0;
  size_t number = 0;
  errno = 0;
  for (ssize_t length; (length = getline(&buffer, &capacity, in)) >= 0; errno = 0) {
    ++number;
    std::string_view line(buffer, static_cast<size_t>(length));
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (skipped(line)) continue;
    if (line.find('\0') != std::string_view::npos) {
      // The C interface reads a request up to its first NUL: rather than run
      // what precedes it, refuse the line (no JSON text holds a raw NUL).
      constexpr std::string_view kRefused = "{\"ok\":false,\"error\":\"request holds a NUL byte\"}";
      put_reply(kRefused);
      run.any_error = true;
      report_error(run, name, number, error_message(kRefused));
      continue;
    }
    buffer[line.size()] = '\0';
    char* reply = kesvo_engine_eval(buffer);
    const std::string_view text(reply);
    put_reply(text);
    if (text.substr(0, kErrorReply.size()) == kErrorReply) {
      run.any_error = true;
      report_error(run, name, number, error_message(text));
    }
    kesvo_engine_free(reply);
  }
  const int error = errno;
  const bool failed = std::ferror(in) != 0;
  std::free(buffer);
  if (!failed) return true;
  if (std::fflush(stdout) != 0) write_failed();
  std::fprintf(stderr, "kesvo: cannot read %s: %s\n", name, std::strerror(error != 0 ? error : EIO));
  return false;
}

int usage_error(const char* what, const char* arg) {
  std::fprintf(stderr, "kesvo: %s %s (kesvo -h lists the options)\n", what, arg);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (int status = kesvo::tool::run_subcommand(argc, argv); status >= 0) return status;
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
      if (std::fflush(stdout) != 0 || std::ferror(stdout)) write_failed();
      return 0;
    } else if (std::strcmp(arg, "-V") == 0 || std::strcmp(arg, "--version") == 0) {
      std::fputs("kesvo " KESVO_VERSION "\n", stdout);
      if (std::fflush(stdout) != 0 || std::ferror(stdout)) write_failed();
      return 0;
    } else if (std::strcmp(arg, "-e") == 0 || std::strcmp(arg, "--fail-on-error") == 0) {
      run.fail_on_error = true;
    } else if (std::strcmp(arg, "-q") == 0 || std::strcmp(arg, "--quiet") == 0) {
      run.quiet = true;
    } else {
      return usage_error("unknown option", arg);
    }
  }
  if (files.empty()) files.push_back("-");

  int status = 0;
  for (const char* name : files) {
    if (std::strcmp(name, "-") == 0) {
      if (!run_stream(stdin, "<stdin>", run)) status = 1;
      continue;
    }
    std::FILE* file = std::fopen(name, "rb");
    if (!file) {
      const int error = errno;
      if (std::fflush(stdout) != 0) write_failed();
      std::fprintf(stderr, "kesvo: cannot open %s: %s\n", name, std::strerror(error));
      status = 1;
      continue;
    }
    if (!run_stream(file, name, run)) status = 1;
    std::fclose(file);
  }
  // A write can fail only when the buffer is flushed: at the latest here.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) write_failed();
  if (run.fail_on_error && run.any_error) status = 1;
  return status;
}
