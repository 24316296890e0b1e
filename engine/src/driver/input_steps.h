// The steps of the inputs that need more than a few lines, shared by the
// files of the driver step (driver/step.cpp dispatches).
#pragma once

#include <string>

#include "core/result.h"
#include "driver/outputs.h"
#include "json/json.h"
#include "machine/messages.h"

namespace kesvo {

// A DP report on `channel`.
Status step_message(StepScope& s, Channel channel, const Value& json);

// A host command: never fails, a refusal is a "reject" output.
void step_command(StepScope& s, const std::string& prop, const Value& value);

}  // namespace kesvo
