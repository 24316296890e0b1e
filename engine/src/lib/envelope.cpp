#include "lib/envelope.h"

#include "api/dispatch.h"
#include "core/json_reader.h"
#include "core/json_writer.h"
#include "core/text_buffer.h"
#include "core/utf8.h"
#include "lib/reply.h"

namespace kesvo {

std::string error_envelope_text(const std::string& message) {
  std::string out = "{\"ok\":false,\"error\":";
  write_json_string(message, out);
  out += '}';
  return out;
}

char* eval_request_reply(std::string_view request) {
  if (!valid_utf8(request)) return copy_reply(error_envelope_text("invalid UTF-8"));
  auto parsed = read_json(request);
  if (!parsed.ok()) return copy_reply(error_envelope_text(parsed.error()));
  const Result<Value> outcome = dispatch(parsed.value());
  if (!outcome.ok()) return copy_reply(error_envelope_text(rendered_message(outcome.error())));
  // A success is written where the host will read it: no copy of the text.
  TextBuffer reply;
  reply.append("{\"ok\":true,\"value\":");
  write_json(outcome.value(), reply);
  reply.append("}");
  return reply.release();
}

}  // namespace kesvo
