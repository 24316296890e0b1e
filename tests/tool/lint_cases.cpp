// The table of lint cases, tests/tool/lint_cases.jsonl: each row edits a
// copy of a rule pack (docs/examples/two-gang-pack.json unless it names
// another "base") by replacing texts ("edits": [[old, new], ...], each old
// text must occur) and lists the findings `kesvo lint` must print for it,
// in order, with the pack's name shown as pack.json. A row with
// "not_json" expects the pack to be refused with that reader message; with
// "format": "json" the lines expected are those of `--format json`.
//
//   lint_cases TABLE PROJECT_DIR
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "json/json.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "lint.h"

using namespace kesvo;

namespace {

bool read(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lint_cases TABLE PROJECT_DIR\n");
    return 2;
  }
  std::ifstream table(argv[1]);
  const std::string root = argv[2];
  std::string line;
  int row = 0, failed = 0, line_no = 0;
  while (std::getline(table, line)) {
    ++line_no;
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    ++row;
    auto parsed = read_json(line);
    if (!parsed.ok()) {
      std::printf("line %d: not JSON: %s\n", line_no, parsed.error().c_str());
      ++failed;
      continue;
    }
    const Value& c = parsed.value();
    const std::string base = c.find("base") ? std::string(c["base"].as_string()) : "docs/examples/two-gang-pack.json";
    std::string text;
    if (!read(root + "/" + base, text)) {
      std::printf("line %d: cannot read %s\n", line_no, base.c_str());
      ++failed;
      continue;
    }
    bool edited = true;
    if (const Value* edits = c.find("edits")) {
      for (const Value& e : edits->as_array()) {
        const std::string from(e.at(0).as_string()), to(e.at(1).as_string());
        const size_t at = text.find(from);
        if (at == std::string::npos) {
          std::printf("line %d: the base has no text %s\n", line_no, from.c_str());
          edited = false;
          break;
        }
        text.replace(at, from.size(), to);
      }
    }
    if (!edited) {
      ++failed;
      continue;
    }
    const tool::LintReport report = tool::lint_text(text);
    std::string got;
    if (!report.failure.empty()) {
      got = "not JSON: " + report.failure + "\n";
    }
    if (c["format"].string_or_empty() == "json") {
      got += tool::format_findings_json("pack.json", report.findings);
    } else {
      for (const tool::Finding& f : report.findings) got += tool::format_finding("pack.json", f) + "\n";
    }
    std::string expected;
    if (const Value* nj = c.find("not_json")) expected = "not JSON: " + std::string(nj->as_string()) + "\n";
    if (const Value* ex = c.find("expect")) {
      for (const Value& e : ex->as_array()) expected += std::string(e.as_string()) + "\n";
    }
    if (got != expected) {
      ++failed;
      std::printf("line %d (%s): expected\n%sgot\n%s\n", line_no, std::string(c["rule"].string_or_empty()).c_str(),
                  expected.c_str(), got.c_str());
    }
  }
  std::printf("%d rows, %d failed\n", row, failed);
  return failed == 0 && row > 0 ? 0 : 1;
}
