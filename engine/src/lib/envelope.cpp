#include "lib/envelope.h"

#include "api/dispatch.h"
#include "api/engine.h"
#include "core/utf8.h"
#include "json/document.h"
#include "json/json_writer.h"
#include "lib/reply.h"

namespace kesvo {

std::string error_envelope_text(const std::string& message) {
  std::string out = "{\"ok\":false,\"error\":";
  write_json_string(message, out);
  out += '}';
  return out;
}

char* eval_request_reply(Engine& engine, std::string_view request) {
  if (!valid_utf8(request)) return copy_reply(error_envelope_text("invalid UTF-8"));
  // The request is read into storage of its own, released at once when the
  // reply is written; an operation that keeps a part of it shares that
  // storage instead of copying the part.
  Document document;
  if (auto read = document.read(request); !read.ok()) return copy_reply(error_envelope_text(read.error()));
  const Result<SharedValue> outcome = dispatch(engine, document.root(), &document);
  if (!outcome.ok()) return copy_reply(error_envelope_text(rendered_message(outcome.error())));
  // A success is written where the host will read it: no copy of the text.
  return write_json_c_string("{\"ok\":true,\"value\":", *outcome.value(), "}");
}

}  // namespace kesvo
