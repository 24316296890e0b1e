// kesvo trace: every operation of an evaluation with its arguments and
// result, nested, each with where the rule pack holds it.
#pragma once

#include <string_view>
#include <vector>

namespace kesvo::tool {

// "kesvo trace ..."; `args` follow the word trace. Returns the exit status.
int run_trace(const std::vector<std::string_view>& args);

}  // namespace kesvo::tool
