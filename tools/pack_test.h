// kesvo test: tests of rule packs, run through the engine's live-driver
// operations. The format is described in docs/authoring.md.
#pragma once

#include <string_view>
#include <vector>

namespace kesvo::tool {

// "kesvo test TEST.json... [--update]"; `args` follow the word test.
// Returns the exit status.
int run_pack_tests(const std::vector<std::string_view>& args);

}  // namespace kesvo::tool
