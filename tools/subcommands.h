// The subcommands of the kesvo tool for rule-pack authors:
//   kesvo lint PACK.json ...    (tools/lint.h)
//   kesvo test TEST.json ...    (tools/pack_test.h)
//   kesvo trace ...             (tools/trace.h)
#pragma once

namespace kesvo::tool {

// Runs the subcommand named by argv[1] and returns its exit status, or -1
// when argv[1] names none (the arguments are then request files).
int run_subcommand(int argc, char** argv);

}  // namespace kesvo::tool
