/*
 * Dispatches argv[1] to the lint, test or trace subcommand with the arguments after it as string
 * views; -1 means argv[1] is missing or names no subcommand.
 */
#include "subcommands.h"

#include <string_view>
#include <vector>

#include "lint.h"
#include "pack_test.h"
#include "trace.h"

namespace kesvo::tool {

int run_subcommand(int argc, char** argv) {
  if (argc < 2) return -1;
  const std::string_view command = argv[1];
  std::vector<std::string_view> args(argv + 2, argv + argc);
  if (command == "lint") return run_lint(args);
  if (command == "test") return run_pack_tests(args);
  if (command == "trace") return run_trace(args);
  return -1;
}

}  // namespace kesvo::tool
