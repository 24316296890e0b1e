/*
 * Checks how local_strategy_code picks a code from an entry: a member name of
 * config_item.statusFormat, given as an object or as JSON text, wins. Otherwise a string
 * status_code is used, and anything else gives the empty string.
 */
#include <gtest/gtest.h>

#include "adapter/local_strategy.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

TEST(LocalStrategy, CodeComesFromTheStatusFormatElseTheStatusCode) {
  const struct {
    const char* entry;
    const char* code;
  } cases[] = {
      {R"({"status_code":"s","config_item":{"statusFormat":{"a":"$","b":"$"}}})", "b"},
      {R"({"status_code":"s","config_item":{"statusFormat":"{\"a\":1,\"b\":2}"}})", "b"},
      {R"({"status_code":"s","config_item":{"statusFormat":{}}})", "s"},
      {R"({"status_code":"s","config_item":{"statusFormat":"not json"}})", "s"},
      {R"({"status_code":"s","config_item":"x"})", "s"},
      {R"({"status_code":5})", ""},
      {"null", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(local_strategy_code(J(c.entry)), c.code) << c.entry;
}

}  // namespace
}  // namespace kesvo
