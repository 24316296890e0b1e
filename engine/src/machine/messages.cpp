/*
 * Converts driver inputs and outputs between their variant types and tagged JSON objects. Name
 * tables indexed by enum value or variant index give each channel, reject code, input and output
 * its text, so each table's order must match its enum or variant. input_from_json reads "type"
 * first and then only the members that type needs, recursing into describe seeds. output_to_json
 * writes "type", then dispatches on the held alternative to an append overload that moves the
 * payload into the object.
 */
#include "machine/messages.h"

#include "json/json_messages.h"
#include "json/json_writer.h"

namespace kesvo {

namespace {

// Indexed by Channel's value, so the order must stay Active, Passive, State.
constexpr std::string_view kChannels[] = {"active", "passive", "state"};
// Indexed by Input's variant index, so the order follows InputVariant's alternatives.
constexpr std::string_view kInputTypes[] = {"connected", "disconnected", "message", "command", "timer", "describe"};
// Indexed by RejectCode's value; parse_reject_code turns a position back into the enum.
constexpr std::string_view kRejectCodes[] = {"unknown_property", "read_only",   "requires_unmet", "invalid_value",
                                             "out_of_range",     "bad_step",    "unsupported",    "unavailable"};
// Indexed by Output's variant index, so the order follows Output's alternatives.
constexpr std::string_view kOutputTypes[] = {"descriptor", "value",     "absent",       "event",           "send_message",
                                             "reject",     "set_timer", "cancel_timer", "settings_changed"};

// A member that is present but null still counts as present, which lets "json" and "value" be
// null.
Result<const Value*, std::string> required(const Value& json, std::string_view name) {
  const Value* v = json.find(name);
  if (!v) return fail_msg(missing_field_message(name));
  return v;
}

Result<std::string, std::string> required_string(const Value& json, std::string_view name) {
  const Value* v = KESVO_TRY(required(json, name));
  // The message names the member and the type found, so a non-string "type" is reported under
  // "type: ".
  if (!v->is_string()) return fail_msg(std::string(name) + ": expected a string, found " + std::string(json_type_phrase(*v)));
  return v->as_string();
}

}  // namespace

std::string_view channel_name(Channel channel) { return kChannels[static_cast<size_t>(channel)]; }

// Linear search with exact, case-sensitive comparison, so "Active" gives no channel.
std::optional<Channel> parse_channel(std::string_view name) {
  for (size_t i = 0; i < std::size(kChannels); ++i) {
    if (kChannels[i] == name) return static_cast<Channel>(i);
  }
  return std::nullopt;
}

std::string_view input_type_name(const Input& input) { return kInputTypes[input.index()]; }

Value input_to_json(const Input& input) {
  Object o;
  o.append_new("type", Value(input_type_name(input)));
  if (const auto* m = std::get_if<MessageInput>(&input)) {
    o.append_new("channel", Value(channel_name(m->channel)));
    o.append_new("json", m->json);
  } else if (const auto* c = std::get_if<CommandInput>(&input)) {
    o.append_new("prop", Value(c->prop));
    o.append_new("value", c->value);
  } else if (const auto* t = std::get_if<TimerInput>(&input)) {
    o.append_new("name", Value(t->name));
  } else if (const auto* d = std::get_if<DescribeInput>(&input)) {
    Array seed;
    seed.reserve(d->seed.size());
    // Seed inputs are converted recursively, so a describe inside a seed keeps its own seed.
    for (const Input& s : d->seed) seed.push_back(input_to_json(s));
    o.append_new("seed", Value(std::move(seed)));
  }
  return Value(std::move(o));
}

Result<Input, std::string> input_from_json(const Value& json) {
  if (!json.is_object()) return fail_msg("expected an input object, found " + std::string(json_type_phrase(json)));
  // A missing or non-string "type" fails before any other member is looked at.
  const std::string type = KESVO_TRY(required_string(json, "type"));
  if (type == "connected") return Input(ConnectedInput{});
  if (type == "disconnected") return Input(DisconnectedInput{});
  if (type == "message") {
    const std::string channel = KESVO_TRY(required_string(json, "channel"));
    std::optional<Channel> c = parse_channel(channel);
    if (!c) {
      return fail_msg("unknown message channel " + json_quoted(channel) +
                      ", expected \"active\", \"passive\" or \"state\"");
    }
    const Value* body = KESVO_TRY(required(json, "json"));
    return Input(MessageInput{*c, *body});
  }
  if (type == "command") {
    std::string prop = KESVO_TRY(required_string(json, "prop"));
    const Value* value = KESVO_TRY(required(json, "value"));
    return Input(CommandInput{std::move(prop), *value});
  }
  if (type == "timer") return Input(TimerInput{KESVO_TRY(required_string(json, "name"))});
  if (type == "describe") {
    const Value* seed = KESVO_TRY(required(json, "seed"));
    if (!seed->is_array()) return fail_msg("seed: expected an array of inputs, found " + std::string(json_type_phrase(*seed)));
    std::vector<Input> inputs;
    inputs.reserve(seed->as_array().size());
    for (size_t i = 0; i < seed->as_array().size(); ++i) {
      Result<Input, std::string> in = input_from_json(seed->as_array()[i]);
      // A failing seed entry is prefixed with its zero-based index, e.g. a bad third entry gives
      // "seed 2: ..."; nested seeds stack their prefixes.
      if (!in.ok()) return fail_msg("seed " + std::to_string(i) + ": " + in.error());
      inputs.push_back(std::move(in).value());
    }
    return Input(DescribeInput{std::move(inputs)});
  }
  // Reached for any string type not in the list above, including the output type names.
  return fail_msg("unknown input type " + json_quoted(type));
}

std::string_view reject_code_name(RejectCode code) { return kRejectCodes[static_cast<size_t>(code)]; }

std::optional<RejectCode> parse_reject_code(std::string_view name) {
  for (size_t i = 0; i < std::size(kRejectCodes); ++i) {
    if (kRejectCodes[i] == name) return static_cast<RejectCode>(i);
  }
  return std::nullopt;
}

std::string_view output_type_name(const Output& output) { return kOutputTypes[output.index()]; }

namespace {

// The members of each output after "type", its values moved.
void append(Object& o, DescriptorOutput&& out) { o.append_new("desc", std::move(out.desc)); }
void append(Object& o, ValueOutput&& out) {
  o.append_new("prop", Value(std::move(out.prop)));
  o.append_new("value", std::move(out.value));
}
void append(Object& o, AbsentOutput&& out) { o.append_new("prop", Value(std::move(out.prop))); }
void append(Object& o, EventOutput&& out) {
  o.append_new("prop", Value(std::move(out.prop)));
  o.append_new("kind", Value(std::move(out.kind)));
}
void append(Object& o, SendMessageOutput&& out) {
  o.append_new("channel", Value("set"));
  o.append_new("json", std::move(out.json));
}
void append(Object& o, RejectOutput&& out) {
  o.append_new("prop", Value(std::move(out.prop)));
  o.append_new("code", Value(reject_code_name(out.code)));
  o.append_new("reason", Value(std::move(out.reason)));
}
void append(Object& o, SetTimerOutput&& out) {
  o.append_new("name", Value(std::move(out.name)));
  o.append_new("after", std::move(out.after));
}
void append(Object& o, CancelTimerOutput&& out) { o.append_new("name", Value(std::move(out.name))); }
void append(Object& o, SettingsChangedOutput&& out) { o.append_new("block", std::move(out.block)); }

// The members of whichever alternative `out` holds.
template <class... T>
void append_alternative(Object& o, std::variant<T...>& out) {
  // Each call looks at one alternative: it appends and returns true only for the alternative held,
  // and the fold over || stops at the first true, so exactly one append runs.
  auto one = [&](auto* alternative) {
    if (alternative) append(o, std::move(*alternative));
    return alternative != nullptr;
  };
  (void)(one(std::get_if<T>(&out)) || ...);
}

}  // namespace

Value output_to_json(Output&& out) {
  Object o;
  // Four slots cover the largest form, reject, which has "type" plus three members.
  o.reserve(4);
  o.append_new("type", Value(output_type_name(out)));
  // The alternative's strings and values are moved from here, so `out` is left in a moved-from
  // state.
  append_alternative(o, out);
  return Value(std::move(o));
}

// Copies the output so the moving overload can be reused while the caller's value stays intact.
Value output_to_json(const Output& output) { return output_to_json(Output(output)); }

}  // namespace kesvo
