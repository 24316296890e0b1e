// The declarative converter of an override block: its properties in the
// descriptor, bound to machine 0, and the machine's initial state.
#include <gtest/gtest.h>

#include <string>

#include "patches/converter.h"
#include "patches_fixture.h"

namespace kesvo {
namespace {

// One add_converter run rendered as texts for whole-string comparison. After a failure, only
// outcome is filled.
struct Added {
  std::string outcome;
  std::string initial;  // the machine's initial state, or "none"
  std::string props;
  std::string bindings;
};

// Each call starts from a fresh sample_assembly. An ok result with an empty value means no
// converter was added; otherwise it holds the machine's initial state.
Added add(const char* block) {
  Assembly a = sample_assembly();
  auto r = add_converter(a, J(block));
  if (!r.ok()) return {rendered_message(r.error()), "", "", ""};
  return {"ok", r.value() ? to_json(*r.value()) : "none", to_json(a.descriptor["props"]), bindings_summary(a)};
}

// Blocks without converters.declarative add nothing: the fixture's props and layout bindings are
// unchanged, and converter_props finds no names.
TEST(Converter, WithoutConverter) {
  for (const char* block : {"{}", R"({"converters":{}})", R"({"props":{"x":{"hide":true}}})"}) {
    SCOPED_TRACE(block);
    const Added a = add(block);
    EXPECT_EQ(a.outcome, "ok");
    EXPECT_EQ(a.initial, "none");
    EXPECT_EQ(a.props, kSampleProps);
    // Each binding shows as name, source kind, and rw or ro.
    EXPECT_EQ(a.bindings, "power:layout:rw temp:layout:rw go:layout:rw beep:layout:ro");
    EXPECT_TRUE(converter_props(J(block)).empty());
  }
}

// Declared props are copied as written and appended in declaration order after the fixture's,
// while temp keeps its fixture position. Every one binds to machine 0. level (rw true) and kick (a
// trigger) are writable and each has a write program; empty arrays are enough. mood, temp and
// alarm (rw false) bind read-only.
TEST(Converter, AddsPropertiesBoundToMachineZero) {
  const char* block = R"({"converters":{"declarative":{
      "props":{
        "mood":{"type":"select","options":["calm","busy"],"label":"Mood"},
        "level":{"type":"number","rw":true,"min":0,"max":10},
        "temp":{"type":"text"},
        "kick":{"type":"trigger"},
        "alarm":{"type":"event","options":["ring"],"rw":false}},
      "write":{"level":[],"kick":[]},
      "initial_state":{"n":0,"list":[1]}}}})";
  const Added a = add(block);
  ASSERT_EQ(a.outcome, "ok");
  // initial_state is carried over unchanged.
  EXPECT_EQ(a.initial, R"({"n":0,"list":[1]})");
  // Declarations are copied as they are; "temp" is replaced in place.
  EXPECT_EQ(a.props,
            R"({"available":{"type":"binary","role":"available"},)"
            R"("power":{"type":"binary","rw":true,"role":"switch","label":"Power","src":"switch","group":"g1"},)"
            R"("temp":{"type":"text"},"go":{"type":"trigger","src":"go"},)"
            R"("beep":{"type":"event","options":["a","b"],"src":"beep"},)"
            R"("mood":{"type":"select","options":["calm","busy"],"label":"Mood"},)"
            R"("level":{"type":"number","rw":true,"min":0,"max":10},"kick":{"type":"trigger"},)"
            R"("alarm":{"type":"event","options":["ring"],"rw":false}})");
  EXPECT_EQ(a.bindings,
            "power:layout:rw temp:machine:ro go:layout:rw beep:layout:ro mood:machine:ro level:machine:rw "
            "kick:machine:rw alarm:machine:ro");

  // A second fresh assembly is used to read one full binding: machine index 0, writable, total 0.0
  // and no timestamp.
  Assembly assembly = sample_assembly();
  ASSERT_TRUE(add_converter(assembly, J(block)).ok());
  EXPECT_EQ(to_json(binding_to_json(*assembly.bindings.find("level"))),
            R"({"source":{"kind":"machine","index":0},"writable":true,"total":0.0,"last_ts":null})");

  // Names come from the block alone, in declaration order, with no assembly needed.
  const std::vector<std::string> names = converter_props(J(block));
  EXPECT_EQ(names, (std::vector<std::string>{"mood", "level", "temp", "kick", "alarm"}));
}

// An absent initial_state becomes {}. A number or null is kept as given. No props means the
// fixture's props are unchanged.
TEST(Converter, InitialState) {
  struct Case {
    const char* converter;
    const char* initial;
  };
  const Case cases[] = {
      {R"({"props":{}})", "{}"},
      {R"({"props":{},"initial_state":5})", "5"},
      {R"({"props":{},"initial_state":null})", "null"},
      // A converter without properties is still machine 0.
      {R"({})", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.converter);
    const std::string block = std::string(R"({"converters":{"declarative":)") + c.converter + "}}";
    const Added a = add(block.c_str());
    EXPECT_EQ(a.outcome, "ok");
    EXPECT_EQ(a.initial, c.initial);
    EXPECT_EQ(a.props, kSampleProps);
  }
}

// "available" cannot be declared, although temp earlier could replace its fixture property. A
// writable or trigger prop needs a write entry under its own name, so a write object naming only
// other props fails, and so does an array.
TEST(Converter, Failures) {
  struct Case {
    const char* converter;
    const char* error;
  };
  const Case cases[] = {
      {R"({"props":{"available":{"type":"binary"}}})", "override: converter property taken"},
      {R"({"props":{"p":{"type":"number","rw":true}}})", "override: writable declarative property needs write program"},
      {R"({"props":{"p":{"type":"trigger"}},"write":{"q":[]}})",
       "override: writable declarative property needs write program"},
      {R"({"props":{"p":{"type":"trigger"}},"write":[]})", "override: writable declarative property needs write program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.converter);
    const std::string block = std::string(R"({"converters":{"declarative":)") + c.converter + "}}";
    // rendered_message prefixes the text with "override: ".
    EXPECT_EQ(add(block.c_str()).outcome, c.error);
  }
}

}  // namespace
}  // namespace kesvo
