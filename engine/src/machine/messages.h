// The messages exchanged with the host through a driver: the inputs a
// driver accepts and the outputs it produces, with their JSON forms. Both
// are JSON objects tagged by their member "type"; output members are
// written in a fixed order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/result.h"
#include "json/json.h"

namespace kesvo {

// The channel a data-point message arrived on.
enum class Channel { Active, Passive, State };

std::string_view channel_name(Channel channel);
std::optional<Channel> parse_channel(std::string_view name);

// Inputs, one type each; their "type" names, in the order of Input's
// alternatives: "connected", "disconnected", "message", "command", "timer",
// "describe".
struct ConnectedInput {};
struct DisconnectedInput {};

// A data-point message from the device.
struct MessageInput {
  Channel channel = Channel::Active;
  Value json;
};

// The host asks to set a property.
struct CommandInput {
  std::string prop;
  Value value;
};

// A timer set earlier has expired.
struct TimerInput {
  std::string name;
};

struct Input;

// The host asks for the descriptor; the seed inputs are stepped after it.
struct DescribeInput {
  std::vector<Input> seed;
};

using InputVariant =
    std::variant<ConnectedInput, DisconnectedInput, MessageInput, CommandInput, TimerInput, DescribeInput>;

// A class rather than an alias only so that DescribeInput can hold inputs;
// used like any std::variant (std::get_if, index()).
struct Input : InputVariant {
  using InputVariant::InputVariant;
};

// The "type" name of the input.
std::string_view input_type_name(const Input& input);

// The JSON form:
//   {"type":"connected"}   {"type":"disconnected"}
//   {"type":"message","channel":"active"|"passive"|"state","json":...}
//   {"type":"command","prop":string,"value":...}
//   {"type":"timer","name":string}
//   {"type":"describe","seed":[inputs]}
Value input_to_json(const Input& input);

// Reads an input. The "type" decides which members are read; they are all
// required ("json" and "value" may be null) and others are ignored. Fails
// with a message for anything else, e.g. an unknown type or channel.
Result<Input, std::string> input_from_json(const Value& json);

// Reject codes of refused commands, in this order.
enum class RejectCode {
  UnknownProperty,
  ReadOnly,
  RequiresUnmet,
  InvalidValue,
  OutOfRange,
  BadStep,
  Unsupported,
  Unavailable,
};

// "unknown_property", "read_only", "requires_unmet", "invalid_value",
// "out_of_range", "bad_step", "unsupported", "unavailable".
std::string_view reject_code_name(RejectCode code);
std::optional<RejectCode> parse_reject_code(std::string_view name);

// Outputs, one type each, in the order of Output's alternatives; the
// members of each are those of its JSON form after "type".
struct DescriptorOutput {
  Value desc;  // the device descriptor
};

// A property has a new value.
struct ValueOutput {
  std::string prop;
  Value value;
};

// A property has no value.
struct AbsentOutput {
  std::string prop;
};

// An event property fired.
struct EventOutput {
  std::string prop;
  std::string kind;
};

// A data-point message for the device (written with "channel": "set").
struct SendMessageOutput {
  Value json;
};

// A refused command.
struct RejectOutput {
  std::string prop;
  RejectCode code = RejectCode::UnknownProperty;
  std::string reason;
};

// The host is to deliver a "timer" input named `name` after `after` (a
// number).
struct SetTimerOutput {
  std::string name;
  Value after;
};

// The host is to drop the named timer.
struct CancelTimerOutput {
  std::string name;
};

// The driver's settings changed; the host stores the block.
struct SettingsChangedOutput {
  Value block;
};

using Output = std::variant<DescriptorOutput, ValueOutput, AbsentOutput, EventOutput, SendMessageOutput, RejectOutput,
                            SetTimerOutput, CancelTimerOutput, SettingsChangedOutput>;

// "descriptor", "value", "absent", "event", "send_message", "reject",
// "set_timer", "cancel_timer", "settings_changed".
std::string_view output_type_name(const Output& output);

// The JSON form, members in this order:
//   {"type":"descriptor","desc"}     {"type":"value","prop","value"}
//   {"type":"absent","prop"}         {"type":"event","prop","kind"}
//   {"type":"send_message","channel":"set","json"}
//   {"type":"reject","prop","code","reason"}
//   {"type":"set_timer","name","after"}   {"type":"cancel_timer","name"}
//   {"type":"settings_changed","block"}
Value output_to_json(const Output& output);
Value output_to_json(Output&& output);

}  // namespace kesvo
