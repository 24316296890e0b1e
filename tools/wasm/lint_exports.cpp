// The rule-pack linter of `kesvo lint` as a WebAssembly module
// (kesvo_lint.wasm), for pages and editors that check a pack as its author
// types it. One function besides the engine's allocation functions:
//
//   kesvo_lint(text) -> {"ok":true,"value":[finding, ...]}
//                     | {"ok":false,"error":"<the JSON reader's message>"}
//
// Each finding is what `kesvo lint --format json` prints for it (its "file"
// is empty). The text comes in a block from kesvo_engine_alloc, NUL
// terminated; the reply goes back through kesvo_engine_free.
#include <cstring>
#include <string>
#include <string_view>

#include "json/json.h"
#include "json/json_writer.h"
#include "lib/reply.h"
#include "lint.h"

extern "C" __attribute__((visibility("default"))) char* kesvo_lint(const char* text) {
  const std::string_view pack = text == nullptr ? std::string_view() : std::string_view(text, std::strlen(text));
  const kesvo::tool::LintReport report = kesvo::tool::lint_text(pack);
  std::string reply;
  if (!report.failure.empty()) {
    reply = "{\"ok\":false,\"error\":" + kesvo::to_json(kesvo::Value(report.failure)) + "}";
  } else {
    reply = "{\"ok\":true,\"value\":" + kesvo::tool::format_findings_json("", report.findings) + "}";
  }
  return kesvo::copy_reply(reply);
}
