/*
 * Reads a rule pack, collects findings, places each one in the source text, and prints them with
 * an exit status. lint_text first parses the text, then checks the version, then collects every
 * problem against the embedded full schema. Only when the schema finds nothing does it run the
 * install-time extra check and lint_rules. Each finding carries a JSON Pointer, which TextLocator
 * turns into a line and column, and the findings are then sorted by position. run_lint reads the
 * command line and the file, then prints the report as text lines or as one JSON array.
 */
#include "lint.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "json/json.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "rules/schema.h"
#include "rules/validate.h"
#include "tool_io.h"

namespace kesvo::tool {

namespace {

// Where a message of the checks after the schema is about.
std::string extras_pointer(const Value& pack, const std::string& message, bool& at_name) {
  // Derives the pointer from the message's prefix alone. For example, "cover_switches: unknown
  // cover setting foo" gives "/cover_switches/foo" with at_name set. Any message matching no rule
  // below falls back to "/overrides".
  at_name = false;
  constexpr std::string_view kSwitch = "cover_switches: unknown cover setting ";
  if (message.rfind(kSwitch, 0) == 0) {
    std::string p = "/cover_switches";
    append_pointer_token(p, std::string_view(message).substr(kSwitch.size()));
    at_name = true;
    return p;
  }
  if (message.rfind("cover_defaults: ", 0) == 0) return "/cover_defaults";
  // "override: KEY: ...": the block of that device key, when there is one.
  std::string p = "/overrides";
  constexpr std::string_view kOverride = "override: ";
  if (message.rfind(kOverride, 0) == 0) {
    const std::string_view rest = std::string_view(message).substr(kOverride.size());
    const size_t colon = rest.find(": ");
    // The key must exist under "overrides" in this pack; otherwise the finding points at the whole
    // "/overrides" block and not at a name.
    if (colon != std::string_view::npos && pack["overrides"].find(rest.substr(0, colon))) {
      append_pointer_token(p, rest.substr(0, colon));
      at_name = true;
    }
  }
  return p;
}

}  // namespace

LintReport lint_text(std::string_view text) {
  LintReport report;
  auto parsed = read_json(text);
  // On a parse failure the findings stay empty and only failure is set, which run_lint reports
  // with exit status 2.
  if (!parsed.ok()) {
    report.failure = parsed.error();
    return report;
  }
  const Value& pack = parsed.value();
  std::vector<Finding>& out = report.findings;
  auto add = [&out](std::string pointer, bool at_name, std::string rule, std::string message) {
    Finding f;
    f.pointer = std::move(pointer);
    f.at_name = at_name;
    f.rule = std::move(rule);
    f.message = std::move(message);
    out.push_back(std::move(f));
  };

  // What installing says: the version, every schema problem, then the
  // checks that need a valid document.
  const Value& version = pack["version"];
  const EmbeddedSchema& schema = embedded_schema();
  // A version other than the unsigned integer 1 gives this single finding and skips every other
  // check. The pointer is empty when the pack has no "version" member.
  if (!version.is_uint() || version.as_uint() != 1) {
    add(pack.find("version") ? "/version" : "", false, "version", "unsupported rule version");
  } else if (!schema.parse_error.empty()) {
    add("", false, "schema", schema.parse_error);
  } else {
    std::vector<SchemaProblem> problems;
    validate_all(pack, schema.full, problems);
    for (SchemaProblem& p : problems) {
      // Unknown-field problems are located at the member's name rather than at its value.
      const bool at_name = p.message.find(": unknown field ") != std::string::npos;
      // The engine's message; a member without a name would not show in it.
      if (at_name && p.message.ends_with(": unknown field ")) p.message += "(the empty name)";
      add(std::move(p.pointer), at_name, "schema", std::move(p.message));
    }
    if (problems.empty()) {
      if (Status extras = check_rule_pack_extras(pack); !extras.ok()) {
        bool at_name = false;
        // A Status holds one error, so at most one install finding comes from this check.
        std::string message = rendered_message(extras.error());
        std::string pointer = extras_pointer(pack, message, at_name);
        add(std::move(pointer), at_name, "install", std::move(message));
      }
      // The rules are linted only on a pack that installs: elsewhere the
      // shapes they walk are not known.
      for (Finding& f : lint_rules(pack)) out.push_back(std::move(f));
    }
  }

  // All pointers are resolved in one locate_all call, and positions[i] belongs to out[i], so the
  // order of out must not change before the copy.
  if (!out.empty()) {
    TextLocator at(text);
    std::vector<std::pair<std::string_view, bool>> wanted;
    wanted.reserve(out.size());
    for (const Finding& f : out) wanted.emplace_back(f.pointer, f.at_name);
    const std::vector<TextPosition> positions = at.locate_all(wanted);
    for (size_t i = 0; i < out.size(); ++i) out[i].position = positions[i];
    // The sort is stable, so findings at the same line and column keep the order they were added
    // in, for example a schema finding before a rule finding.
    std::stable_sort(out.begin(), out.end(), [](const Finding& a, const Finding& b) {
      if (a.position.line != b.position.line) return a.position.line < b.position.line;
      return a.position.column < b.position.column;
    });
  }
  return report;
}

namespace {

constexpr const char* kLintUsage =
    "usage: kesvo lint PACK.json [--format text|json] [--werror]\n"
    "\n"
    "Checks a rule pack: what install_rules would say (every schema problem at\n"
    "once), then mistakes the engine only meets when a device is classified or\n"
    "driven (unknown ops and statements, undefined functions and templates,\n"
    "unbound variables, misspelt DP types and strategies, unread members, ...).\n"
    "Findings go to standard output as FILE:LINE:COLUMN: SEVERITY: MESSAGE [RULE],\n"
    "sorted by position, or with --format json as one array of objects with\n"
    "file, line, column, pointer, severity, rule and message.\n"
    "docs/authoring.md lists the rules.\n"
    "\n"
    "options:\n"
    "  --format text|json  the output format (text)\n"
    "  --werror            warnings count as errors for the exit status\n"
    "  -h, --help          show this text\n"
    "\n"
    "exit status: 0 no finding; 1 errors, or warnings with --werror;\n"
    "2 the pack could not be read (no such file, not JSON) or a wrong command line\n";

std::string_view severity_name(Severity s) { return s == Severity::Error ? "error" : "warning"; }

}  // namespace

std::string located_reader_message(std::string_view file, const std::string& message) {
  // The reader's message ends in " at line L column C".
  const size_t at = message.rfind(" at line ");
  const size_t column = message.rfind(" column ");
  if (at == std::string::npos || column == std::string::npos || column < at) {
    return std::string(file) + ": not JSON: " + message;
  }
  return std::string(file) + ":" + message.substr(at + 9, column - at - 9) + ":" + message.substr(column + 8) +
         ": not JSON: " + message.substr(0, at);
}

std::string format_finding(std::string_view file, const Finding& f) {
  return std::string(file) + ":" + std::to_string(f.position.line) + ":" + std::to_string(f.position.column) + ": " +
         std::string(severity_name(f.severity)) + ": " + f.message + " [" + f.rule + "]";
}

std::string format_findings_json(std::string_view file, const std::vector<Finding>& findings) {
  std::string out = "[";
  bool first = true;
  for (const Finding& f : findings) {
    Object o;
    o.append_new("file", Value(file));
    o.append_new("line", Value::from_u64(f.position.line));
    o.append_new("column", Value::from_u64(f.position.column));
    o.append_new("pointer", Value(f.pointer));
    o.append_new("severity", Value(severity_name(f.severity)));
    o.append_new("rule", Value(f.rule));
    o.append_new("message", Value(f.message));
    out += first ? "\n  " : ",\n  ";
    out += to_json(Value(std::move(o)));
    first = false;
  }
  // With no findings the output is "[]\n"; otherwise each object sits on its own indented line.
  out += findings.empty() ? "]\n" : "\n]\n";
  return out;
}

int run_lint(const std::vector<std::string_view>& args) {
  std::string_view file;
  bool json = false;
  bool werror = false;
  // Options may come before or after the pack name. A lone "-" is taken as a file name because an
  // option needs more than one character.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kLintUsage, stdout);
      return 0;
    }
    if (a == "--werror") {
      werror = true;
    } else if (a == "--format" || a.rfind("--format=", 0) == 0) {
      std::string_view f;
      if (a == "--format") {
        if (i + 1 >= args.size()) return usage_error("lint", "--format needs text or json");
        f = args[++i];
      } else {
        // 9 is the length of "--format=".
        f = a.substr(9);
      }
      if (f != "text" && f != "json") return usage_error("lint", "unknown format " + std::string(f));
      // When --format is given more than once, the last one wins.
      json = f == "json";
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("lint", "unknown option " + std::string(a));
    } else if (file.empty()) {
      file = a;
    } else {
      return usage_error("lint", "one pack at a time: " + std::string(a));
    }
  }
  if (file.empty()) return usage_error("lint", "no pack named");

  std::string text;
  if (!read_file(file, text)) {
    std::fprintf(stderr, "kesvo lint: cannot read %.*s\n", static_cast<int>(file.size()), file.data());
    return 2;
  }
  const LintReport report = lint_text(text);
  if (!report.failure.empty()) {
    std::fprintf(stderr, "%s\n", located_reader_message(file, report.failure).c_str());
    return 2;
  }

  bool failing = false;
  std::string out;
  for (const Finding& f : report.findings) {
    // With --werror any finding fails the run; without it, only findings of Error severity do.
    if (f.severity == Severity::Error || werror) failing = true;
    if (!json) out += format_finding(file, f) + "\n";
  }
  // JSON output replaces the text lines and is written even when there are no findings, as an
  // empty array.
  if (json) out = format_findings_json(file, report.findings);
  // Failing to write the report counts as status 2, the same as an unreadable pack.
  if (!write_stdout(out)) return 2;
  return failing ? 1 : 0;
}

}  // namespace kesvo::tool
