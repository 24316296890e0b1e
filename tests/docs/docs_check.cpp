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
//
//   Abbreviated driver states. A comment line <!-- docs-check: keep NAME -->
//   keeps the driver state of the next example's reply under NAME: the
//   member "driver" of the reply's value when it has one, else the value
//   (as "snapshot" answers it). In a later request, the object
//   {"...": "NAME"} stands for the state kept under NAME. In an expected
//   reply, a member "...": "..." of an object stands for any further
//   members (the members shown must appear, in this order, and match), the
//   value "..." for any value, and a last array element "..." for any
//   further elements.
//
//   Files: a block tagged `json file FILE` must show the content of FILE
//   (white space outside strings aside).
//
//   Sessions of the kesvo tool: a comment line
//   <!-- docs-check: session ID PACK REQUESTS --> installs the rule pack in
//   PACK under ID, and the request blocks that follow must be the lines of
//   REQUESTS, in order; they run as every other example. When the checker
//   was given the path of the kesvo tool, it then also runs
//     kesvo INSTALL REQUESTS
//   where INSTALL holds the one line
//     {"op":"install_rules","rules_id":"ID","rules":PACK without its line breaks}
//   and compares the tool's output, line by line, with the replies shown.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kesvo_engine.h"
#include "support/table.h"

namespace {

using kesvo::test::drop_insignificant_whitespace;
using kesvo::test::member_text;
using kesvo::test::detail::value_end;

constexpr std::string_view kArrow = "\xE2\x86\x92";  // →
constexpr std::string_view kErrorMark = "**error**";

constexpr std::string_view kAnything = "\"...\"";

// The items of the compact text of an object (key texts with their quotes,
// and value texts) or of an array (empty keys); nothing when the text is
// neither or does not split.
std::optional<std::vector<std::pair<std::string_view, std::string_view>>> items_of(std::string_view text) {
  if (text.size() < 2 || (text.front() != '{' && text.front() != '[')) return std::nullopt;
  const bool object = text.front() == '{';
  std::vector<std::pair<std::string_view, std::string_view>> items;
  size_t i = 1;
  if (text[i] == (object ? '}' : ']')) return items;
  while (i < text.size()) {
    std::string_view key;
    if (object) {
      const size_t key_end = value_end(text, i);
      if (key_end == std::string_view::npos || key_end >= text.size() || text[key_end] != ':') return std::nullopt;
      key = text.substr(i, key_end - i);
      i = key_end + 1;
    }
    const size_t end = value_end(text, i);
    if (end == std::string_view::npos || end >= text.size() || end == i) return std::nullopt;
    items.emplace_back(key, text.substr(i, end - i));
    if (text[end] != ',') return end + 1 == text.size() ? std::optional(items) : std::nullopt;
    i = end + 1;
  }
  return std::nullopt;
}

// Whether the compact reply text `actual` matches the compact `expected`,
// which may abbreviate with "..." (see the top of this file).
bool matches(std::string_view expected, std::string_view actual) {
  if (expected == kAnything) return true;
  if (expected.find(kAnything) == std::string_view::npos) return expected == actual;
  const auto want = items_of(expected);
  const auto have = items_of(actual);
  if (!want || !have || expected.front() != actual.front()) return false;
  if (expected.front() == '{') {
    bool open = false;
    for (const auto& [key, value] : *want) open = open || key == kAnything;
    size_t next = 0;
    for (const auto& [key, value] : *want) {
      if (key == kAnything) continue;
      while (next < have->size() && (*have)[next].first != key) {
        if (!open) return false;
        ++next;
      }
      if (next == have->size() || !matches(value, (*have)[next].second)) return false;
      ++next;
    }
    return open || next == have->size();
  }
  const bool open = !want->empty() && want->back().second == kAnything;
  const size_t shown = want->size() - (open ? 1 : 0);
  if (have->size() < shown || (!open && have->size() != shown)) return false;
  for (size_t k = 0; k < shown; ++k) {
    if (!matches((*want)[k].second, (*have)[k].second)) return false;
  }
  return true;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream text;
  text << f.rdbuf();
  return text.str();
}

// The text of the directive's arguments: what follows `directive` up to "-->".
std::string directive_args(const std::string& line, std::string_view directive) {
  std::string_view args = std::string_view(line).substr(directive.size());
  const size_t end = args.find("-->");
  if (end != std::string_view::npos) args = args.substr(0, end);
  while (!args.empty() && args.back() == ' ') args.remove_suffix(1);
  while (!args.empty() && args.front() == ' ') args.remove_prefix(1);
  return std::string(args);
}

struct Checker {
  std::string doc;  // the document's path, for messages
  std::string folder;
  std::string tool;    // the kesvo tool, or empty
  int examples = 0;
  int pending = 0;
  int failures = 0;
  int tool_runs = 0;
  // Driver states kept by name, and the name the next reply's state is
  // kept under.
  std::map<std::string, std::string> kept;
  std::string keep_next;
  // The running session: its install line, its requests file and lines, and
  // the replies shown for the lines seen so far.
  std::string session_install;
  std::string session_requests;
  std::vector<std::string> session_lines;
  std::vector<std::string> session_replies;
  bool in_session = false;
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
    if (!matches(want, actual)) {
      problem(line, "example does not match\n  request:  " + shortened(request) + "\n  expected: " + want +
                        "\n  actual:   " + shortened(actual));
    }
    if (!keep_next.empty()) keep(line, actual);
  }

  static std::string shortened(const std::string& text) {
    return text.size() > 2000 ? text.substr(0, 2000) + "..." : text;
  }

  // Keeps the driver state of `reply` under the name keep_next.
  void keep(int line, const std::string& reply) {
    const std::string name = std::exchange(keep_next, std::string());
    std::optional<std::string> value = member_text(reply, "value");
    if (!value) {
      problem(line, "no driver state to keep under '" + name + "'");
      return;
    }
    if (std::optional<std::string> driver = member_text(*value, "driver")) value = driver;
    kept[name] = *value;
  }

  // The request with every {"...":"NAME"} replaced by the state kept under
  // NAME; nothing when a name is unknown.
  std::optional<std::string> with_kept_states(int line, std::string request) {
    constexpr std::string_view kOpen = "{\"...\":\"";
    size_t at = 0;
    while ((at = request.find(kOpen, at)) != std::string::npos) {
      const size_t name_start = at + kOpen.size();
      const size_t name_end = request.find("\"}", name_start);
      if (name_end == std::string::npos) break;
      const std::string name = request.substr(name_start, name_end - name_start);
      auto state = kept.find(name);
      if (state == kept.end()) {
        problem(line, "no driver state kept under '" + name + "'");
        return std::nullopt;
      }
      request.replace(at, name_end + 2 - at, state->second);
      at += state->second.size();
    }
    return request;
  }

  // A request block and its reply block.
  void example(int line, const std::string& request, const std::string& reply) {
    if (in_session) {
      const size_t n = session_replies.size();
      if (request != session_lines[n]) {
        problem(line, "the request is not line " + std::to_string(n + 1) + " of " + session_requests + "\n  line: " +
                          shortened(session_lines[n]));
      }
      session_replies.push_back(drop_insignificant_whitespace(reply));
    }
    if (std::optional<std::string> full = with_kept_states(line, request)) run(line, *full, reply);
    if (in_session && session_replies.size() == session_lines.size()) end_session(line);
  }

  // Installs the pack in `file` under `id`; answers the install request
  // with the pack's line breaks removed, or nothing.
  std::optional<std::string> install(int line, const std::string& id, const std::string& file) {
    std::optional<std::string> pack = read_file(folder + "/" + file);
    if (id.empty() || !pack) {
      problem(line, "cannot install '" + file + "' under '" + id + "'");
      return std::nullopt;
    }
    std::string text = "{\"op\":\"install_rules\",\"rules_id\":\"" + id + "\",\"rules\":";
    for (char c : *pack) {
      if (c != '\n') text += c;
    }
    text += '}';
    run(line, text, R"({"ok":true,"value":true})");
    return text;
  }

  void install(int line, const std::string& args) {
    std::istringstream in(args);
    std::string id, file;
    in >> id >> file;
    install(line, id, file);
  }

  void start_session(int line, const std::string& args) {
    std::istringstream in(args);
    std::string id, pack, requests;
    in >> id >> pack >> requests;
    if (in_session) problem(line, "a session starts before the last one ended");
    std::optional<std::string> install_line = install(line, id, pack);
    std::optional<std::string> text = read_file(folder + "/" + requests);
    if (!install_line || !text) {
      if (!text) problem(line, "cannot read the session requests '" + requests + "'");
      return;
    }
    session_install = *install_line;
    session_requests = requests;
    session_lines.clear();
    session_replies.clear();
    std::istringstream lines(*text);
    for (std::string l; std::getline(lines, l);) {
      if (l.find_first_not_of(" \t\r") != std::string::npos) session_lines.push_back(drop_insignificant_whitespace(l));
    }
    in_session = !session_lines.empty();
    if (!in_session) problem(line, "the session " + requests + " has no requests");
  }

  // Runs the finished session through the kesvo tool, when there is one.
  void end_session(int line) {
    in_session = false;
    if (tool.empty()) return;
    char install_path[] = "/tmp/kesvo-docs-install-XXXXXX";
    const int fd = mkstemp(install_path);
    if (fd < 0) {
      problem(line, "cannot make a temporary file for the session");
      return;
    }
    const std::string content = session_install + "\n";
    const bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(fd);
    std::vector<std::string> output;
    if (written) {
      const std::string command = "'" + tool + "' -q '" + install_path + "' '" + folder + "/" + session_requests + "'";
      if (FILE* pipe = popen(command.c_str(), "r")) {
        std::string text;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
        if (pclose(pipe) != 0) problem(line, "the kesvo tool failed: " + command);
        std::istringstream lines(text);
        for (std::string l; std::getline(lines, l);) output.push_back(l);
      }
    }
    std::remove(install_path);
    ++tool_runs;
    const std::string installed = R"({"ok":true,"value":true})";
    if (output.size() != session_replies.size() + 1 || output[0] != installed) {
      problem(line, "the kesvo tool answered " + std::to_string(output.size()) + " lines for the session " +
                        session_requests + " and its install line, not " +
                        std::to_string(session_replies.size() + 1));
      return;
    }
    for (size_t i = 0; i < session_replies.size(); ++i) {
      if (!matches(session_replies[i], output[i + 1])) {
        problem(line, "the kesvo tool's reply to line " + std::to_string(i + 1) + " of " + session_requests +
                          " differs\n  expected: " + session_replies[i] + "\n  actual:   " + shortened(output[i + 1]));
      }
    }
  }

  void file_block(int line, const std::string& file, const std::string& block) {
    std::optional<std::string> text = read_file(folder + "/" + file);
    if (!text) {
      problem(line, "cannot read '" + file + "'");
    } else if (drop_insignificant_whitespace(*text) != drop_insignificant_whitespace(block)) {
      problem(line, "the block does not show the content of " + file);
    }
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
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: kesvo_docs_check DOCUMENT.md [KESVO_TOOL]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 2;
  }
  Checker c;
  c.doc = argv[1];
  if (argc == 3) c.tool = argv[2];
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
      } else if (kind == "file") {
        if (words.size() != 3) {
          c.problem(number, "a file block names one file");
        } else {
          c.file_block(number, words[2], block);
        }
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
          c.example(request_line, *request, block);
        }
        request.reset();
      }
      continue;
    }
    constexpr std::string_view kInstall = "<!-- docs-check: install ";
    constexpr std::string_view kKeep = "<!-- docs-check: keep ";
    constexpr std::string_view kSession = "<!-- docs-check: session ";
    if (line.rfind(kInstall, 0) == 0) {
      c.install(number, directive_args(line, kInstall));
      continue;
    }
    if (line.rfind(kKeep, 0) == 0) {
      c.keep_next = directive_args(line, kKeep);
      if (c.keep_next.empty()) c.problem(number, "keep needs a name");
      continue;
    }
    if (line.rfind(kSession, 0) == 0) {
      c.start_session(number, directive_args(line, kSession));
      continue;
    }
    c.scan_prose(number, line);
  }
  if (request) c.problem(request_line, "a request block without its reply block");
  if (c.in_session) c.problem(static_cast<int>(lines.size()), "the document ends inside the session " + c.session_requests);
  if (!c.keep_next.empty()) c.problem(static_cast<int>(lines.size()), "nothing kept under '" + c.keep_next + "'");

  std::printf("%s: %d examples run, %d pending, %d sessions through the kesvo tool, %d failures\n", argv[1],
              c.examples, c.pending, c.tool_runs, c.failures);
  return c.failures == 0 ? 0 : 1;
}
