// The reply envelope: {"ok":true,"value":V} or {"ok":false,"error":"M"}.
#pragma once

#include <string>

#include "core/result.h"
#include "json/json.h"

namespace kesvo {

class Engine;

// The envelope text of a failure given as its final message.
std::string error_envelope_text(const std::string& message);

// Runs one request text (already known to be NUL-free) through reading,
// dispatch against `engine` and the envelope, and gives the reply as a
// NUL-terminated text for the host, released with kesvo_engine_free
// (lib/reply.h).
char* eval_request_reply(Engine& engine, std::string_view request);

}  // namespace kesvo
