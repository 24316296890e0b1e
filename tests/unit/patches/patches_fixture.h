// A small assembled device for the tests of the override patches: a
// grouped switch, a number with a role, a trigger and an event, each bound
// to a layout row, with groups "g1" (used by the switch) and "g2" (unused).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "assembly/assembly.h"
#include "core/result.h"
#include "json/json_writer.h"
#include "support/test_json.h"

namespace kesvo {

inline constexpr const char* kSampleProps =
    R"({"available":{"type":"binary","role":"available"},)"
    R"("power":{"type":"binary","rw":true,"role":"switch","label":"Power","src":"switch","group":"g1"},)"
    R"("temp":{"type":"number","rw":true,"role":"target","min":5,"max":35,"unit":"C","src":"temp_set"},)"
    R"("go":{"type":"trigger","src":"go"},)"
    R"("beep":{"type":"event","options":["a","b"],"src":"beep"}})";

inline Assembly sample_assembly(const std::string& props = kSampleProps,
                                const std::string& groups = R"({"g1":{"kind":"light"},"g2":{"kind":"fan"}})") {
  auto layout = [](int row, bool writable) {
    return R"({"source":{"kind":"layout","plan":0,"row":)" + std::to_string(row) + R"(},"writable":)" +
           (writable ? "true" : "false") + R"(,"total":0.0,"last_ts":null})";
  };
  const std::string text = R"({"descriptor":{"il":0,"id":"d1","source":"kesvo","props":)" + props +
                           R"(,"identifiers":{"kesvo_id":"d1"},"kind":"light","model":"M1","groups":)" + groups +
                           R"(},"bindings":{"power":)" + layout(0, true) + R"(,"temp":)" + layout(1, true) +
                           R"(,"go":)" + layout(2, true) + R"(,"beep":)" + layout(3, false) +
                           R"(},"unsupported":[],"covers":[]})";
  auto r = assembly_from_json(J(text));
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  return r.ok() ? std::move(r).value() : Assembly{};
}

// The bindings as "name:kind:rw|ro" words, in order.
inline std::string bindings_summary(const Assembly& a) {
  std::string out;
  for (const NamedBinding& b : a.bindings) {
    if (!out.empty()) out += ' ';
    out += b.name + ":" + std::string(source_kind_name(source_kind(b.binding.source))) +
           (b.binding.writable ? ":rw" : ":ro");
  }
  return out;
}

// The host's view of a failure ("override: ..." for Override errors), or
// "ok".
inline std::string outcome(const Status& s) { return s.ok() ? "ok" : rendered_message(s.error()); }

}  // namespace kesvo
