// kesvo lint: the problems of a rule pack, each with where it is.
//
// First what installing the pack would say (the engine's own version check,
// schema and further checks), but every schema problem at once; then the
// mistakes the engine lets through until a device is classified or driven:
// unknown expression ops and statements, wrong argument counts, undefined
// functions and templates, unbound variables, unknown strategies and DP
// types, members no rule reads, layout reads of state fields that do not
// exist, unused templates and functions. Each finding names its rule
// (docs/authoring.md lists them) and its place: an RFC 6901 pointer into the
// pack and the line and column in the pack's text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "locate.h"

namespace kesvo {
class Value;
}

namespace kesvo::tool {

enum class Severity { Error, Warning };

struct Finding {
  std::string pointer;   // of the value at fault
  bool at_name = false;  // located at the member's name instead of its value
  Severity severity = Severity::Error;
  std::string rule;
  std::string message;
  TextPosition position;  // set by lint_text
};

struct LintReport {
  // Empty when the text could be linted; otherwise why not (not JSON).
  std::string failure;
  std::vector<Finding> findings;  // sorted by position
};

// Lints a rule-pack text.
LintReport lint_text(std::string_view text);

// The checks beyond installation, on a document that installs
// (tools/lint_rules.cpp).
std::vector<Finding> lint_rules(const Value& pack);

// "FILE:LINE:COLUMN: SEVERITY: MESSAGE [RULE]".
std::string format_finding(std::string_view file, const Finding& finding);
// The findings as one JSON array, one finding (file, line, column, pointer,
// severity, rule, message) per line.
std::string format_findings_json(std::string_view file, const std::vector<Finding>& findings);

// A JSON reader message (" at line L column C") as "FILE:L:C: not JSON: ...".
std::string located_reader_message(std::string_view file, const std::string& message);

// "kesvo lint PACK.json [--format text|json] [--werror]"; `args` follow
// the word lint. Returns the exit status.
int run_lint(const std::vector<std::string_view>& args);

}  // namespace kesvo::tool
