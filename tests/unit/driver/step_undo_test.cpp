// Taking back a step: for every input of a few sessions, stepping with an
// undo and rolling back gives the state exactly as it was (member order
// included), whether the step succeeded or failed; and a step kept with its
// undo gives the outputs and the state of stepping a copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/carry.h"
#include "driver/step.h"
#include "driver/step_undo.h"
#include "json/json_writer.h"
#include "driver_fixture.h"

namespace kesvo {
namespace {

using driver_test::curtain;
using driver_test::outputs_json;
using driver_test::plug;
using driver_test::rules;
using driver_test::with_settings;

// Serialises the driver's whole state to JSON text, so two states compare as strings and member
// order matters as well as values.
std::string state_text(const Driver& d) { return to_json(write_driver_state(d)); }

// One input of a session, given as JSON text, and whether stepping on it must fail.
struct Step {
  const char* input;
  bool fails;
};

// Runs the session: each step is expected to fail or not as listed.
void check_session(const char* name, Driver d, const Value& pack, const std::vector<Step>& steps) {
  // Time starts at 100 and goes up by one per input. The reference, undone and kept runs of one
  // input all see the same time.
  double now = 100;
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(name) + ": " + step.input);
    // Each listed input must parse. The parsed input is reused by all three runs of this step.
    const Input input = std::move(input_from_json(J(step.input))).value();
    // Snapshot taken before any stepping, so both roll-backs are measured against it.
    const std::string before = state_text(d);

    // The copy is stepped without an undo and serves as the reference outcome, outputs and, on
    // success, resulting state.
    Driver copy = d;
    auto plain = step_driver(copy, pack, now, input);
    ASSERT_EQ(plain.ok(), !step.fails) << (plain.ok() ? "" : plain.error().message);

    // Taken back, successful or not.
    {
      // The undo is tied to the state before stepping and receives the changes made while
      // `step_driver` is given its address.
      StepUndo undo(d.state);
      auto undone = step_driver(d, pack, now, input, 0, &undo);
      EXPECT_EQ(undone.ok(), plain.ok());
      // Rolled back whether or not the step succeeded, so a step that fails partway must also
      // leave no trace.
      undo.roll_back();
      EXPECT_EQ(state_text(d), before);
    }
    // Kept: the same as stepping the copy.
    StepUndo undo(d.state);
    // Runs again from the same state, since the block above restored it. This time the undo is
    // kept unless the step fails.
    auto kept = step_driver(d, pack, now, input, 0, &undo);
    ASSERT_EQ(kept.ok(), plain.ok());
    if (kept.ok()) {
      EXPECT_EQ(outputs_json(*kept), outputs_json(*plain));
      // Compared as text, so the kept step must also place members in the same order as the plain
      // step.
      EXPECT_EQ(state_text(d), state_text(copy));
    } else {
      EXPECT_EQ(kept.error().message, plain.error().message);
      // After a failed step, `d` goes back to its prior state, so the next input starts from there
      // rather than from the copy.
      undo.roll_back();
      EXPECT_EQ(state_text(d), before);
    }
    now += 1;
  }
}

// A lamp with switch, brightness, mode and countdown DPs (dpids 1 to 4)
// whose countdown cannot be read at 13, with the declarative converter of
// the host's block, whose update fails at brightness 13.
Value lamp() {
  // The DP numbers are the keys of "local_strategy", which is why messages in the session use "1"
  // to "4". Each "values" entry is itself JSON held in a string.
  return J(R"({"id":"lamp1","name":"Lamp","product_id":"pl","category":"dj",
    "status_range":{"switch_led":{"type":"Boolean","values":"{}"},
                    "bright_value":{"type":"Integer","values":"{\"min\":10,\"max\":1000,\"scale\":0,\"step\":1}"},
                    "work_mode":{"type":"Enum","values":"{\"range\":[\"white\",\"colour\"]}"},
                    "countdown_1":{"type":"Integer","values":"{\"min\":0,\"max\":86400,\"scale\":0,\"step\":1}"}},
    "local_strategy":{"1":{"value_convert":"default","status_code":"switch_led","config_item":{}},
                      "2":{"value_convert":"default","status_code":"bright_value","config_item":{}},
                      "3":{"value_convert":"enum","status_code":"work_mode","config_item":{}},
                      "4":{"value_convert":"default","status_code":"countdown_1","config_item":{}}}})");
}

// Starts from the shared rules and replaces the read expression of the fourth row of the light
// layout. A timer value of 13 then fails with "unlucky", and any other value passes through.
Value unlucky_rules() {
  Value r = rules();
  Value& timer_row = r.member("entities").member("light").member("layout").as_array()[3];
  timer_row.member("read") = J(R"({"op":"if","condition":{"op":"eq","args":[{"op":"get","path":"values.timer"},13]},
    "then":{"op":"error","message":"unlucky"},"else":{"op":"get","path":"values.timer"}})");
  return r;
}

// The override is keyed by the lamp's product_id "pl". Its update counts runs in `state.updates`
// and fails when bright_value is 13; its "blink" write starts the "off" timer, which switches the
// lamp off.
DriverOptions converter_options() {
  DriverOptions o;
  o.overrides = J(R"({"pl":{"converters":{"declarative":{
    "props":{"scene":{"type":"select","rw":true,"options":["day","night"]},
             "pressed":{"type":"event","options":["short","long"]},
             "level":{"type":"number"},"blink":{"type":"trigger"}},
    "write":{"scene":[{"set":"state.scene","value":{"op":"get","path":"value"}},
                      {"emit":"scene","value":{"op":"get","path":"value"}},
                      {"send":{"code":"bright_value","value":500}}],
             "blink":[{"timer":"off","after":2},{"send":{"code":"switch_led","value":true}}]},
    "update":[{"if":{"op":"get","path":"active"},"then":[{"emit":"pressed","value":"short"}]},
              {"emit":"level","value":{"op":"get","path":"codes.bright_value"}},
              {"set":"state.updates","value":{"op":"add","args":[{"op":"coalesce","args":[{"op":"get","path":"state.updates"},0]},1]}},
              {"set":"state.last","value":{"op":"if","condition":{"op":"eq","args":[{"op":"get","path":"codes.bright_value"},13]},
                                           "then":{"op":"error","message":"unlucky update"},"else":{"op":"get","path":"codes.bright_value"}}}],
    "timer":[{"if":{"op":"eq","args":[{"op":"get","path":"name"},"off"]},
              "then":[{"send":{"code":"switch_led","value":false}}]}],
    "reset":[{"set":"state.scene","value":null}],
    "initial_state":{"scene":null}}}}})");
  return o;
}

// Failing steps are the passive brightness of 13 (the update fails), the active countdown of 13
// (the read fails), and two describes whose seeds end in such an input. The timer input follows a
// blink command that set the "off" timer.
TEST(StepUndo, LampWithConverter) {
  const Value pack = unlucky_rules();
  // The same pack is used to build the driver and to step it.
  auto built = build_driver(lamp(), converter_options(), pack);
  ASSERT_TRUE(built.ok()) << built.error().message;
  check_session("lamp", std::move(built).value(), pack,
                {
                    {R"({"type":"describe","seed":[{"type":"connected"}]})", false},
                    {R"({"type":"message","channel":"active","json":{"1":true,"2":500,"3":"white","4":0,"t":5}})", false},
                    {R"({"type":"message","channel":"passive","json":{"2":501}})", false},
                    {R"({"type":"message","channel":"passive","json":{"2":13,"1":false}})", true},
                    {R"({"type":"message","channel":"active","json":{"1":false,"4":13}})", true},
                    {R"({"type":"message","channel":"state","json":{"3":"bogus","new":1}})", false},
                    {R"({"type":"command","prop":"scene","value":"night"})", false},
                    {R"({"type":"command","prop":"blink","value":true})", false},
                    {R"({"type":"timer","name":"c0:off"})", false},
                    {R"({"type":"command","prop":"blink","value":true})", false},
                    {R"({"type":"describe","seed":[{"type":"message","channel":"active","json":{"2":600}},
                        {"type":"command","prop":"blink","value":true},
                        {"type":"message","channel":"active","json":{"2":13}}]})", true},
                    {R"({"type":"disconnected"})", false},
                    {R"({"type":"describe","seed":[{"type":"message","channel":"passive","json":{"2":700,"3":"colour"}},
                        {"type":"disconnected"},{"type":"message","channel":"active","json":{"4":13}}]})", true},
                    {R"({"type":"message","channel":"passive","json":{"2":700,"3":"colour"}})", false},
                });
}

TEST(StepUndo, CurtainWithSettings) {
  // The settle setting starts at 3 and is changed by a command mid-session. Every step here
  // succeeds, so only the success paths and the roll-back of successful steps are checked.
  check_session("curtain", driver_test::built(curtain(), with_settings(R"({"cur1":{"cover":{"settle":3}}})")),
                rules(),
                {
                    {R"({"type":"connected"})", false},
                    {R"({"type":"message","channel":"active","json":{"1":"stop","2":20,"3":20,"t":7}})", false},
                    {R"({"type":"message","channel":"active","json":{"1":"open"}})", false},
                    {R"({"type":"command","prop":"cover_settle","value":1.5})", false},
                    {R"({"type":"command","prop":"cover_state_source","value":"none"})", false},
                    {R"({"type":"message","channel":"passive","json":{"3":40}})", false},
                    {R"({"type":"timer","name":"c0:settle"})", false},
                    {R"({"type":"message","channel":"active","json":{"2":70}})", false},
                    {R"({"type":"disconnected"})", false},
                    {R"({"type":"message","channel":"passive","json":{"3":100}})", false},
                });
}

TEST(StepUndo, PlugCountingEnergy) {
  // DP 17 arrives on both channels with rising "t" values. A mid-session command turns on
  // acceptance of passive deltas, and the last message arrives after a disconnect.
  check_session("plug", driver_test::built(plug(), with_settings()), rules(),
                {
                    {R"({"type":"connected"})", false},
                    {R"({"type":"message","channel":"active","json":{"17":100,"t":1}})", false},
                    {R"({"type":"message","channel":"passive","json":{"17":150,"t":2}})", false},
                    {R"({"type":"command","prop":"delta_accept_passive","value":true})", false},
                    {R"({"type":"message","channel":"passive","json":{"17":170,"t":3}})", false},
                    {R"({"type":"disconnected"})", false},
                    {R"({"type":"message","channel":"active","json":{"17":5,"t":4}})", false},
                });
}

}  // namespace
}  // namespace kesvo
