// What both fuzz harnesses check and clean up after each request.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/utf8.h"
#include "json/json.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "kesvo_engine.h"

namespace kesvo::fuzz {

[[noreturn]] inline void malformed(std::string_view why, std::string_view reply) {
  std::fprintf(stderr, "malformed reply (%.*s): %.*s\n", static_cast<int>(why.size()), why.data(),
               static_cast<int>(reply.size() > 4000 ? 4000 : reply.size()), reply.data());
  std::abort();
}

// Every reply is one compact envelope: an object whose members are exactly
// "ok":true then "value", or "ok":false then "error" with a string (which
// may be empty: a rule pack's "assert" or "error" may give no message).
// Returns the parsed reply.
inline Value check_envelope(const char* reply) {
  if (reply == nullptr) malformed("null reply", "");
  const std::string_view text(reply);
  if (!valid_utf8(text)) malformed("invalid UTF-8", text);
  auto parsed = read_json(text);
  if (!parsed.ok()) malformed(parsed.error(), text);
  const Value& v = parsed.value();
  if (!v.is_object() || v.as_object().size() != 2) malformed("not an object of two members", text);
  const Member& ok = v.as_object().member_at(0);
  const Member& second = v.as_object().member_at(1);
  if (ok.key != "ok" || !ok.value.is_bool()) malformed("first member is not \"ok\"", text);
  if (ok.value.as_bool()) {
    if (second.key != "value") malformed("success without \"value\"", text);
  } else {
    if (second.key != "error" || !second.value.is_string()) malformed("failure without an \"error\" string", text);
  }
  // The engine writes compact JSON: a reply starts with the envelope itself.
  if (text.substr(0, 6) != "{\"ok\":") malformed("not compact", text);
  return std::move(parsed.value());
}

// Runs one request and checks its reply.
inline Value eval_checked(const std::string& request) {
  char* reply = kesvo_engine_eval(request.c_str());
  Value v = check_envelope(reply);
  kesvo_engine_free(reply);
  return v;
}

// The operation name of a request, as the dispatcher reads it.
inline std::string_view op_of(const Value& request) {
  const Value& op = request["op"];
  if (op.is_string()) return op.as_string();
  if (op.is_object() && op.as_object().size() == 1 && op.as_object().first()->value.is_null())
    return op.as_object().first()->key;
  return {};
}

// Undoes what a successful request left in the process-wide tables (an open
// driver, an installed rule pack), so that each input starts from the same
// state and a long run does not grow without bound.
inline void undo_effects(const Value& request, const Value& reply) {
  if (!reply["ok"].is_bool() || !reply["ok"].as_bool()) return;
  const std::string_view op = op_of(request);
  if (op == "open") {
    const Value& handle = reply["value"]["handle"];
    if (handle.is_uint()) eval_checked("{\"op\":\"close\",\"handle\":" + std::to_string(handle.as_uint()) + "}");
  } else if (op == "install_rules") {
    std::string remove = "{\"op\":\"remove_rules\",\"rules_id\":";
    const Value& id = request["rules_id"];
    if (!id.is_string()) return;
    write_json_string(id.as_string(), remove);
    remove += '}';
    eval_checked(remove);
  }
}

}  // namespace kesvo::fuzz
