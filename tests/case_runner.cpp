// Runs a table of request/reply cases through the engine's C interface.
//
// Each non-empty line of the file is a JSON object:
//   "request"       the request as a JSON value (sent as written, whitespace
//                   outside strings dropped), or
//   "request_text"  the exact request text, or
//   "request_hex"   the request bytes in hex (for texts that are not UTF-8);
//   "reply"         the expected reply as a JSON value (compared with the
//                   text as written, whitespace outside strings dropped), or
//   "reply_text"    the exact expected reply text;
//   "note"          optional description, shown on failure.
// Lines starting with "//" are comments. Cases run in file order in one
// process, so later cases see the rule packs and drivers earlier ones made.
#include <cstdio>
#include <string>

#include "json/json_reader.h"
#include "kesvo_engine.h"
#include "support/table.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kesvo_case_runner FILE.jsonl\n");
    return 2;
  }
  auto table = kesvo::test::read_table(argv[1]);
  if (!table) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 2;
  }
  int cases = 0;
  int failures = 0;
  for (const kesvo::test::TableLine& line : *table) {
    // The parsed case is used only to read the string members; the request
    // and the expected reply are taken as written.
    auto parsed = kesvo::read_json(line.text);
    if (!parsed.ok() || !parsed->is_object()) {
      std::fprintf(stderr, "%s:%d: malformed case: %s\n", argv[1], line.number,
                   parsed.ok() ? "not an object" : parsed.error().c_str());
      ++failures;
      continue;
    }
    const kesvo::Value& c = parsed.value();
    const std::optional<std::string> request = kesvo::test::case_request(line.text, c);
    if (!request) {
      std::fprintf(stderr, "%s:%d: case without request\n", argv[1], line.number);
      ++failures;
      continue;
    }
    const std::optional<std::string> expected = kesvo::test::case_reply(line.text, c);
    if (!expected) {
      std::fprintf(stderr, "%s:%d: case without reply\n", argv[1], line.number);
      ++failures;
      continue;
    }
    ++cases;
    char* reply = kesvo_engine_eval(request->c_str());
    const std::string actual = reply;
    kesvo_engine_free(reply);
    if (actual != *expected) {
      ++failures;
      std::fprintf(stderr, "%s:%d: FAILED%s%s\n  request:  %s\n  expected: %s\n  actual:   %s\n", argv[1], line.number,
                   c["note"].is_string() ? ": " : "", c["note"].string_or_empty().data(),
                   request->size() > 2000 ? (request->substr(0, 2000) + "...").c_str() : request->c_str(),
                   expected->c_str(), actual.c_str());
    }
  }
  std::printf("%s: %d cases, %d failures\n", argv[1], cases, failures);
  return failures == 0 ? 0 : 1;
}
