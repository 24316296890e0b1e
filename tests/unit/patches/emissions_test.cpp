// The check of what a converter machine emits.
#include <gtest/gtest.h>

#include <string>

#include "json/json_writer.h"
#include "patches/emissions.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

// Each case pairs a JSON value with a declaration. Text wants a string, binary a boolean and
// number a number. Select and event want a value from the "options" array: a numeric value is
// refused even when the options hold that number (the [1.0] and [1] rows), and so is any value
// when options is not an array. Trigger, unknown types and a null declaration accept nothing.
TEST(Emissions, FitsProperty) {
  struct Case {
    const char* value;
    const char* declaration;
    bool fits;
  };
  const Case cases[] = {
      {R"("on")", R"({"type":"text"})", true},
      {"1", R"({"type":"text"})", false},
      {"true", R"({"type":"binary"})", true},
      {"1", R"({"type":"binary"})", false},
      {"1.5", R"({"type":"number"})", true},
      {R"("1")", R"({"type":"number"})", false},
      {R"("a")", R"({"type":"select","options":["a","b"]})", true},
      {R"("c")", R"({"type":"select","options":["a","b"]})", false},
      {"1", R"({"type":"select","options":[1.0]})", false},
      {R"("a")", R"({"type":"select","options":"a"})", false},
      {R"("ring")", R"({"type":"event","options":["ring"]})", true},
      {R"("buzz")", R"({"type":"event","options":["ring"]})", false},
      {"1", R"({"type":"event","options":[1]})", false},
      {"null", R"({"type":"trigger"})", false},
      {R"("x")", R"({"type":"other"})", false},
      {R"("x")", "null", false},
  };
  for (const Case& c : cases) {
    // The loop shares one EXPECT line, so the trace labels a failure with its value and
    // declaration.
    SCOPED_TRACE(std::string(c.value) + " for " + c.declaration);
    EXPECT_EQ(fits_property(J(c.value), J(c.declaration)), c.fits);
  }
}

// Parsed once into a static and shared by every test here; it declares one property of each type
// that check_emissions treats differently.
const Value& definition() {
  static const Value d = J(R"({"props":{
      "on":{"type":"binary"},
      "mode":{"type":"select","options":["a","b"]},
      "level":{"type":"number"},
      "note":{"type":"text"},
      "alarm":{"type":"event","options":["ring","buzz"]}}})");
  return d;
}

// The checked events as compact JSON, or "invalid: " and the message.
std::string check(const Value& def, const char* events) {
  MachineEffects effects;
  // The events text must be a JSON object; every case passes one.
  effects.events = J(events).as_object();
  const Status s = check_emissions(def, effects);
  if (!s.ok()) {
    EXPECT_EQ(s.error().kind, ErrorKind::Invalid);
    return "invalid: " + s.error().message;
  }
  return to_json(Value(effects.events));
}

// check_emissions rewrites fitting values in place (1 becomes true, 0 becomes false, 3.0 becomes
// 3) and passes null through. Out-of-options handling differs by type: "c" for the select mode
// becomes null, but "bell" for the event alarm is an error, as are wrong-typed text, number and
// event values.
TEST(Emissions, NormalisesAndChecksInOrder) {
  struct Case {
    const char* events;
    const char* expected;
  };
  const Case cases[] = {
      {"{}", "{}"},
      {R"({"on":1})", R"({"on":true})"},
      {R"({"on":0,"level":3.0,"note":"x"})", R"({"on":false,"level":3,"note":"x"})"},
      // Values that do not fit after fitting make the property absent.
      {R"({"on":2,"mode":"c","level":2.5})", R"({"on":null,"mode":null,"level":2.5})"},
      {R"({"mode":"a","on":null,"note":null})", R"({"mode":"a","on":null,"note":null})"},
      {R"({"alarm":"ring"})", R"({"alarm":"ring"})"},
      {R"({"alarm":null})", R"({"alarm":null})"},
      {R"({"on":"on"})", "invalid: converter value does not fit property on"},
      {R"({"level":"5"})", "invalid: converter value does not fit property level"},
      {R"({"note":7})", "invalid: converter value does not fit property note"},
      {R"({"alarm":"bell"})", "invalid: converter value does not fit property alarm"},
      {R"({"alarm":1})", "invalid: converter value does not fit property alarm"},
      {R"({"ghost":1})", "invalid: converter emits undeclared property ghost"},
      // The first failing event is reported.
      {R"({"on":1,"ghost":1,"note":7})", "invalid: converter emits undeclared property ghost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    EXPECT_EQ(check(definition(), c.events), c.expected);
  }
}

// This covers a missing "props", an array "props", and a definition that is null or a string.
TEST(Emissions, DefinitionWithoutProps) {
  // Such a definition declares nothing: any emission fails, none passes.
  for (const char* def : {"{}", R"({"props":[]})", "null", R"("x")"}) {
    SCOPED_TRACE(def);
    EXPECT_EQ(check(J(def), R"({"x":1})"), "invalid: converter emits undeclared property x");
    // An empty events object still passes and comes back unchanged.
    EXPECT_EQ(check(J(def), "{}"), "{}");
  }
}

}  // namespace
}  // namespace kesvo
