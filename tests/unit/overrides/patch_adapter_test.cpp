// The DP-level part of an override block applied to the value adapter: on
// its own, and after a device resolution as a driver build runs them.
#include <gtest/gtest.h>

#include <string>

#include "adapter/adapter.h"
#include "json/json_writer.h"
#include "overrides/patch_adapter.h"
#include "overrides/resolve_device.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

// Each case seeds only the adapter's entries and remaps, applies one override block, then compares
// the whole adapter as JSON text. Member order is therefore part of every expectation, and
// untouched members such as enum_ranges must stay empty.
TEST(PatchAdapter, AppliesDpEntriesRemovalsAndRemaps) {
  struct Case {
    const char* what;
    // The starting entries, keyed by dpid, each as [code, strategy, config].
    const char* entries;
    const char* remaps;
    const char* block;
    // Read for the status_range and function tables that give remap bounds.
    const char* device;
    const char* expected;  // the adapter's JSON form
  };
  // In the remap case, "c" takes [0,100] from status_range, whose values are JSON text, over
  // function's [5,6]. "w" exists only in function with min -1 and no max, so it gets [-1,null].
  // "e" is an Enum and "none" matches no DP, so both get no bounds. Remaps already present keep
  // their place (c, keep) and new ones are appended (w, e, none). A repeated remap drops the
  // earlier one whole, so c loses invert false and bounds [1,2]. In the first case, dpid 1 already
  // feeds "a", so its enum strategy and config survive a Boolean definition.
  const Case cases[] = {
      {"a definition keeps an entry that already feeds its code, strategy and all",
       R"({"1":["a","enum",{"x":1}]})", "{}", R"({"dp":{"1":{"code":"a","type":"Boolean"}}})", "{}",
       R"({"entries":{"1":["a","enum",{"x":1}]},"enum_ranges":{},"unsupported":{},"remaps":{}})"},
      {"a definition replaces an entry of another code in place and appends new dpids",
       R"({"1":["z","enum",{"x":1}],"2":["b","default",{}]})", "{}",
       R"({"dp":{"1":{"code":"a","type":"Boolean"},"3":{"code":"c","type":"Integer","mode":"R"}}})", "{}",
       R"({"entries":{"1":["a","default",{}],"2":["b","default",{}],"3":["c","default",{}]},)"
       R"("enum_ranges":{},"unsupported":{},"remaps":{}})"},
      {"a rename changes the code of the dpid's entry only; an unknown dpid changes nothing",
       R"({"1":["old","enum",{"x":1}]})", "{}", R"({"dp":{"1":{"code":"new"},"9":{"code":"nine"}}})", "{}",
       R"({"entries":{"1":["new","enum",{"x":1}]},"enum_ranges":{},"unsupported":{},"remaps":{}})"},
      {"removed codes are dropped, every entry feeding them, the others keeping their order",
       R"({"1":["a","default",{}],"2":["b","default",{}],"3":["a","enum",{}],"4":["c","default",{}],)"
       R"("5":["d","default",{}]})",
       "{}", R"({"remove":["a","x"]})", "{}",
       R"({"entries":{"2":["b","default",{}],"4":["c","default",{}],"5":["d","default",{}]},)"
       R"("enum_ranges":{},"unsupported":{},"remaps":{}})"},
      {"a remap replaces an earlier one and gets the bounds of an Integer DP, reported or writable",
       "{}", R"({"c":{"invert":false,"bounds":[1,2]},"keep":{"invert":true}})",
       R"({"remap":{"c":{"invert":true},"w":{"invert":true},"e":{"alias":{"a":"b"}},"none":{"invert":true}}})",
       R"({"status_range":{"c":{"type":"Integer","values":"{\"min\":0,\"max\":100}"},"e":{"type":"Enum"}},)"
       R"("function":{"c":{"type":"Integer","values":{"min":5,"max":6}},"w":{"type":"value","values":{"min":-1}}}})",
       R"({"entries":{},"enum_ranges":{},"unsupported":{},"remaps":{"c":{"invert":true,"bounds":[0,100]},)"
       R"("keep":{"invert":true},"w":{"invert":true,"bounds":[-1,null]},"e":{"alias":{"a":"b"}},)"
       R"("none":{"invert":true}}})"},
  };
  // A fresh Adapter per case keeps cases independent, and SCOPED_TRACE names the failing case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Adapter a;
    a.entries = J(c.entries).as_object();
    a.remaps = J(c.remaps).as_object();
    // The adapter is changed in place and then serialised whole, so side effects on any member
    // show up in the comparison.
    patch_adapter(a, J(c.block), J(c.device));
    EXPECT_EQ(to_json(adapter_to_json(a)), c.expected);
  }
}

// The driver build's steps: resolve the device, build its adapter from the
// resolved device and dpmap, then patch the adapter with the block.
TEST(PatchAdapter, FollowsDeviceResolution) {
  // The known strategy names. They include dj_v2_color_alg, which the local-strategy cases carry
  // through to the expected entries.
  const Value rules = J(R"({"strategies":["default","dj_v2_color_alg"]})");
  struct Case {
    const char* what;
    const char* device;
    const char* overrides;  // the host's override map
    const char* expected;   // the adapter's JSON form
    // Defaults to an empty object, so only the removal case has to give a host dpmap.
    const char* dpmap = "{}";  // the host's dpmap
  };
  // In the removal case, local-strategy entries come first (9, 11) with a null config, and dpmap
  // entries follow (5, 2, 4) with {}. Removing "a" drops dpid 10 and dpmap members 1 and 3. The
  // dpmap order 5, 2, 4 is the one resolution leaves after each removed member's place goes to the
  // last member. In the second case, the definition of 101 replaces the local strategy's
  // dj_v2_color_alg entry with a default one.
  const Case cases[] = {
      {"a DP defined for reading only gets a default entry",
       R"({"id":"d1","function":{"battery":{"type":"Integer","values":{}}}})",
       R"({"d1":{"dp":{"101":{"code":"battery","type":"value","mode":"R"}}}})",
       R"({"entries":{"101":["battery","default",{}]},"enum_ranges":{},"unsupported":{},"remaps":{}})"},
      {"a definition takes the dpid over from a local strategy",
       R"({"id":"d1","local_strategy":{"101":{"value_convert":"dj_v2_color_alg","status_code":"colour"}}})",
       R"({"d1":{"dp":{"101":{"code":"battery","type":"value","mode":"R"}}}})",
       R"({"entries":{"101":["battery","default",{}]},"enum_ranges":{},"unsupported":{},"remaps":{}})"},
      {"a DP renamed through its local strategy keeps its strategy and configuration",
       R"({"id":"d1","function":{"colour":{"type":"String"}},"local_strategy":{"24":{"value_convert":"dj_v2_color_alg",)"
       R"("config_item":{"statusFormat":"{\"colour\":\"$\"}"}}}})",
       R"({"d1":{"dp":{"24":{"code":"light_colour"}}}})",
       R"({"entries":{"24":["light_colour","dj_v2_color_alg",{"statusFormat":"{\"colour\":\"$\"}"}]},)"
       R"("enum_ranges":{},"unsupported":{},"remaps":{}})"},
      {"an alias remap is copied; the enumeration range is the aliased one",
       R"({"id":"d1","status_range":{"mode":{"type":"Enum","values":"{\"range\":[\"cold\",\"hot\"]}"}},)"
       R"("status":{"mode":"cold"}})",
       R"({"d1":{"remap":{"mode":{"alias":{"cold":"cool"}}}}})",
       R"({"entries":{},"enum_ranges":{"mode":["cool","hot"]},"unsupported":{},)"
       R"("remaps":{"mode":{"alias":{"cold":"cool"}}}})"},
      {"removed codes leave the local-strategy and dpmap entries alike, in order",
       R"({"id":"d1","local_strategy":{"9":{"status_code":"b"},"10":{"status_code":"a"},"11":{"status_code":"e"}}})",
       R"({"d1":{"remove":["a"]}})",
       R"({"entries":{"9":["b","default",null],"11":["e","default",null],"5":["e","default",{}],)"
       R"("2":["b","default",{}],"4":["d","default",{}]},"enum_ranges":{},"unsupported":{},"remaps":{}})",
       R"({"1":"a","2":"b","3":"a","4":"d","5":"e"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // true enables quirks. The overrides go in as the host map, and the rule pack carries none.
    auto r = resolve_device(J(c.device), true, J(c.dpmap), J(c.overrides), rules);
    ASSERT_TRUE(r.ok()) << r.error().message;
    // Built from the resolved device and dpmap, not the case inputs, so renames and removals are
    // in place before the block patches the adapter.
    Adapter a = adapter_create(r->device, r->dpmap, rules);
    patch_adapter(a, r->block, r->device);
    EXPECT_EQ(to_json(adapter_to_json(a)), c.expected);
  }
}

}  // namespace
}  // namespace kesvo
