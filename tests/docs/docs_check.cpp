// Runs the examples of one Markdown document through the engine's C
// interface and compares every reply with the text written in the document,
// so the documentation cannot drift from the engine.
//
// Examples, in document order, all in this one process (an example may
// install a rule pack that later ones use):
//
//   Request and reply: a fenced code block tagged `json request` holding one
//   request, followed by a block tagged `json reply` holding the reply
//   envelope. Both are compared with whitespace outside strings dropped.
//   Blocks tagged `json request pending` / `json reply pending` are examples
//   of operations this build does not have yet: they are counted, not run.
//
//   Inline expressions: `EXPR` → `VALUE`, or `EXPR` → **error** `"message"`,
//   anywhere outside code blocks, where EXPR is an operation object
//   (starting with {"op"). The expression is evaluated as the only field of
//   an entity state by a "read" request whose inline rule pack takes its
//   "functions", "templates" and "features" from the document's block
//   tagged `json context` (empty when there is none).
//
//   Setup: a comment line <!-- docs-check: install ID FILE --> installs the
//   rule pack in FILE (relative to the document's folder) under ID.
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kesvo_engine.h"
#include "support/table.h"

namespace {

using kesvo::test::drop_insignificant_whitespace;
using kesvo::test::member_text;

constexpr std::string_view kArrow = "\xE2\x86\x92";  // →
constexpr std::string_view kErrorMark = "**error**";

struct Checker {
  std::string doc;  // the document's path, for messages
  std::string folder;
  int examples = 0;
  int pending = 0;
  int failures = 0;
  // Members of the inline expressions' rule pack.
  std::string functions = "{}";
  std::string templates = "{}";
  std::string features = "{}";

  void problem(int line, const std::string& text) {
    ++failures;
    std::fprintf(stderr, "%s:%d: %s\n", doc.c_str(), line, text.c_str());
  }

  // Sends a request and compares the reply with `expected` (compared after
  // dropping whitespace outside strings).
  void run(int line, const std::string& request, const std::string& expected) {
    ++examples;
    char* reply = kesvo_engine_eval(request.c_str());
    const std::string actual = reply;
    kesvo_engine_free(reply);
    const std::string want = drop_insignificant_whitespace(expected);
    if (actual != want) {
      problem(line, "example does not match\n  request:  " +
                        (request.size() > 2000 ? request.substr(0, 2000) + "..." : request) +
                        "\n  expected: " + want + "\n  actual:   " + actual);
    }
  }

  void install(int line, std::string_view args) {
    std::istringstream in{std::string(args)};
    std::string id, file;
    in >> id >> file;
    std::ifstream f(folder + "/" + file, std::ios::binary);
    if (id.empty() || !f) {
      problem(line, "cannot install '" + file + "' under '" + id + "'");
      return;
    }
    std::ostringstream pack;
    pack << f.rdbuf();
    run(line, "{\"op\":\"install_rules\",\"rules_id\":\"" + id + "\",\"rules\":" + pack.str() + "}",
        R"({"ok":true,"value":true})");
  }

  void context(int line, const std::string& block) {
    const std::string text = drop_insignificant_whitespace(block);
    if (text.empty() || text[0] != '{') {
      problem(line, "a context block holds an object");
      return;
    }
    if (auto v = member_text(text, "functions")) functions = *v;
    if (auto v = member_text(text, "templates")) templates = *v;
    if (auto v = member_text(text, "features")) features = *v;
  }

  void expression(int line, std::string_view expr, bool is_error, std::string_view result) {
    const std::string pack =
        R"({"version":1,"platforms":{},"entities":{"expr":{"state":{"fields":{"value":)" + std::string(expr) +
        R"(}}}},"unused":{"role":"dp","variants":[]},"templates":)" + templates + R"(,"functions":)" + functions +
        R"(,"quirks":{},"units":{},"host_units":{},"maps":{},"features":)" + features +
        R"(,"constants":{},"cover_defaults":{},"cover_switches":{},"motion_property":{},"strategies":[]})";
    const std::string request =
        R"({"op":"read","rules":)" + pack +
        R"(,"plan":{"platform":"expr","key":"","identity":{},"roles":{},"depends_on":[],"slot_kind":null,)"
        R"("update_all":false,"config":{}},"status":{}})";
    const std::string expected = is_error ? R"({"ok":false,"error":)" + std::string(result) + "}"
                                          : R"({"ok":true,"value":{"value":)" + std::string(result) + "}}";
    run(line, drop_insignificant_whitespace(request), expected);
  }

  // The inline expression examples of one line of prose.
  void scan_prose(int line, std::string_view text) {
    size_t i = 0;
    while (true) {
      const size_t open = text.find('`', i);
      if (open == std::string_view::npos) return;
      const size_t close = text.find('`', open + 1);
      if (close == std::string_view::npos) return;
      const std::string_view expr = text.substr(open + 1, close - open - 1);
      i = close + 1;
      if (expr.rfind("{\"op\"", 0) != 0) continue;
      size_t k = skip_blanks(text, i);
      if (text.substr(k, kArrow.size()) != kArrow) continue;
      k = skip_blanks(text, k + kArrow.size());
      bool is_error = false;
      if (text.substr(k, kErrorMark.size()) == kErrorMark) {
        is_error = true;
        k = skip_blanks(text, k + kErrorMark.size());
      }
      if (k >= text.size() || text[k] != '`') {
        problem(line, "an expression example needs its result in backquotes after the arrow");
        return;
      }
      const size_t end = text.find('`', k + 1);
      if (end == std::string_view::npos) {
        problem(line, "unterminated result of an expression example");
        return;
      }
      expression(line, expr, is_error, text.substr(k + 1, end - k - 1));
      i = end + 1;
    }
  }

  static size_t skip_blanks(std::string_view text, size_t i) {
    while (i < text.size() && text[i] == ' ') ++i;
    return i;
  }
};

// The words of a fence's info string.
std::vector<std::string> words_of(std::string_view info) {
  std::vector<std::string> out;
  std::istringstream in{std::string(info)};
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kesvo_docs_check DOCUMENT.md\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 2;
  }
  Checker c;
  c.doc = argv[1];
  const size_t slash = c.doc.rfind('/');
  c.folder = slash == std::string::npos ? "." : c.doc.substr(0, slash);

  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
  }

  // The request waiting for its reply block.
  std::optional<std::string> request;
  bool request_pending = false;
  int request_line = 0;

  for (size_t n = 0; n < lines.size(); ++n) {
    const int number = static_cast<int>(n) + 1;
    const std::string& line = lines[n];
    if (line.rfind("```", 0) == 0) {
      const size_t ticks = line.find_first_not_of('`');
      const std::string fence = line.substr(0, ticks == std::string::npos ? line.size() : ticks);
      const std::vector<std::string> words = words_of(ticks == std::string::npos ? "" : line.substr(ticks));
      std::string block;
      size_t m = n + 1;
      for (; m < lines.size() && lines[m].rfind(fence, 0) != 0; ++m) block += lines[m] + "\n";
      if (m == lines.size()) {
        c.problem(number, "unterminated code block");
        break;
      }
      n = m;
      if (words.size() < 2 || words[0] != "json") continue;
      const std::string& kind = words[1];
      const bool pending = words.size() > 2 && words[2] == "pending";
      if (kind == "context") {
        c.context(number, block);
      } else if (kind == "request") {
        if (request) c.problem(request_line, "a request block without its reply block");
        request = drop_insignificant_whitespace(block);
        request_pending = pending;
        request_line = number;
      } else if (kind == "reply") {
        if (!request) {
          c.problem(number, "a reply block without a request block before it");
        } else if (pending != request_pending) {
          c.problem(number, "a request and its reply must both be pending, or neither");
        } else if (pending) {
          ++c.pending;
        } else {
          c.run(request_line, *request, block);
        }
        request.reset();
      }
      continue;
    }
    constexpr std::string_view kDirective = "<!-- docs-check: install ";
    if (line.rfind(kDirective, 0) == 0) {
      std::string_view args = std::string_view(line).substr(kDirective.size());
      const size_t end = args.find("-->");
      c.install(number, end == std::string_view::npos ? args : args.substr(0, end));
      continue;
    }
    c.scan_prose(number, line);
  }
  if (request) c.problem(request_line, "a request block without its reply block");

  std::printf("%s: %d examples run, %d pending, %d failures\n", argv[1], c.examples, c.pending, c.failures);
  return c.failures == 0 ? 0 : 1;
}
