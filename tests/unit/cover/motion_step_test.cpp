// The motion state machine, as scenarios: a motion, then steps in order,
// each with the result it must give and the tracked state it must leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cover/motion.h"
#include "cover/motion_step.h"
#include "json/json_writer.h"
#include "support/test_json.h"

namespace kesvo {
namespace {

// A motion whose description members are the given JSON members; it starts
// with the tracked members of `tracked`.
Motion motion_of(const std::string& desc, const std::string& tracked) {
  // The base description in inferred mode: command DP "control", target DP "percent_control",
  // position DP "percent_state", settle 5, and the four tracked members null or false. The text
  // stops before its closing brace so that the brace can be appended when it is parsed.
  std::string text = R"({"prop":"cover_state","group":null,"command":"control","target_code":"percent_control",)"
                     R"("position":"percent_state","words":{"open":"open","close":"close","stop":"stop"},)"
                     R"("settle":5,"mode":"inferred","invert_report":false,"state":null,"target":null,"by_word":false,"last":null)";
  // Later members of the same name replace earlier ones when read.
  Value base = J(text + "}");
  // The description fragment is applied before the tracked fragment. A scenario's start members
  // are therefore set after any description change it makes.
  for (const std::string& extra : {desc, tracked}) {
    // An empty fragment leaves the base as it is. Most scenarios pass "" for both fragments and
    // run on the inferred defaults.
    if (extra.empty()) continue;
    // Fragments are bare member lists such as "settle":0, so they are wrapped in braces to parse
    // them as an object.
    const Value members = J("{" + extra + "}");
    // Each member is set on the base object by key. For example, "settle":0 replaces the default 5
    // and "state":"opening" replaces null.
    for (const Member& m : members.as_object()) base.as_object().set(m.key, m.value);
  }
  // The merged object goes through the same reader as stored motions. A fragment with a bad member
  // type therefore fails here, not in a step.
  auto r = motion_from_json(base);
  // EXPECT rather than ASSERT, because this helper returns a value. A read failure marks the test
  // failed and still yields a motion.
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
  // On failure a default Motion is returned so run can go on. Its steps will then mismatch and
  // report the scenario name.
  return r.ok() ? std::move(r).value() : Motion{};
}

// Renders what a step asks of its caller as compact JSON in a fixed member order. "assign" means a
// state to publish, "arm" means the settle timer with its delay, and "cancel" means stop the
// timer. An empty "{}" means nothing to do.
std::string result_text(const MotionResult& r) {
  Object o;
  // assign is present but may hold a null Value. ControlAndNone expects "assign":null when the
  // report has no position.
  if (r.assign) o.append_new("assign", *r.assign);
  // The delay is written as the settle value itself. For example, settle 2.5 gives "arm":2.5, and
  // settle 3.0 gives "arm":3.
  if (r.timer && r.timer->arm) o.append_new("arm", r.timer->after);
  // A timer without arm is a cancel request. A result with no timer at all adds neither "arm" nor
  // "cancel".
  if (r.timer && !r.timer->arm) {
    // A cancel must not carry a delay; this is checked on every step that cancels.
    EXPECT_TRUE(r.timer->after.is_null());
    o.append_new("cancel", Value(true));
  }
  // Expectations are compared as strings, so the member order here must match the order in each
  // expected result.
  return to_json(Value(std::move(o)));
}

// Reduces a motion to its tracked members only. The description members are left out, so step
// expectations stay short and fail only on state changes.
std::string tracked_text(const Motion& m) {
  Value json = motion_to_json(m);
  Object o;
  // The four members are taken from the writer's output in this fixed order, which each expected
  // tracked string follows.
  for (const char* name : {"state", "target", "by_word", "last"}) o.append_new(name, json[name]);
  return to_json(Value(std::move(o)));
}

// One call into the state machine, together with the exact result and tracked state it must
// produce.
struct Step {
  // The whole current DP report as a JSON object, not just the changed codes. The position is read
  // from it even when only the command changed.
  const char* codes;
  const char* changed;  // JSON array of codes; kFired: the settle timer fires (settle_motion)
  // Passed as the active flag of update_motion. A passive report of a known position while opening
  // stops the motion, where an active one would not.
  bool active;
  const char* result;   // result_text
  const char* tracked;  // tracked_text afterwards
};

// A named sequence of steps applied to a single motion.
struct Scenario {
  const char* name;
  const char* desc;     // description members replacing the inferred defaults
  const char* start;    // tracked members to start with
  // Steps share one Motion, so each step starts from the tracked state the previous step left.
  std::vector<Step> steps;
};

// A null changed field selects settle_motion instead of update_motion.
constexpr const char* kFired = nullptr;
// kActive and kPassive are the two values of a step's active flag.
constexpr bool kActive = true;
constexpr bool kPassive = false;

// Builds a fresh motion from the scenario's fragments, then drives it step by step and compares
// both the result and the tracked state after each call.
void run(const Scenario& s) {
  Motion m = motion_of(s.desc, s.start);
  // Counts steps so a mismatch names the failing step within its scenario.
  int i = 0;
  for (const Step& step : s.steps) {
    MotionResult r;
    // Timer step: settle_motion still gets the current report. In "the settle timer fires while
    // moving" the position 60 ends up as last.
    if (step.changed == nullptr) {
      r = settle_motion(m, J(step.codes));
    } else {
      std::vector<std::string> changed;
      // The changed field must parse as an array of strings; each element is read with as_string.
      const Value list = J(step.changed);
      for (const Value& c : list.as_array()) changed.emplace_back(c.as_string());
      // update_motion changes m in place and returns the requested actions.
      r = update_motion(m, J(step.codes), changed, step.active);
    }
    // EXPECT, not ASSERT, so later steps still run after a mismatch. Each failure is labelled with
    // the scenario name and step index.
    EXPECT_EQ(result_text(r), step.result) << s.name << ", step " << i;
    EXPECT_EQ(tracked_text(m), step.tracked) << s.name << ", step " << i;
    ++i;
  }
}


// Inferred mode guesses the motion from words, target and position, and asks for a settle timer
// while moving.
TEST(MotionStep, Inferred) {
  // Trace of the first scenario. The word "open" at position 50 assigns "opening", sets target 100
  // with by_word true, remembers last 50 and arms 5. A later position of 100 reaches the end stop,
  // so it assigns "open", cancels the timer and resets the tracked state to stopped. A
  // word-started motion reverses when the position moves against it (50 to 40 gives closing,
  // target 0). A target-started motion does not reverse.
  const Scenario scenarios[] = {
      {"open by word, then the open end stop",
       "",
       "",
       {{R"({"control":"open","percent_state":50})", R"(["control"])", kActive, R"({"assign":"opening","arm":5})",
         R"({"state":"opening","target":100,"by_word":true,"last":50})"},
        {R"({"control":"open","percent_state":100})", R"(["percent_state"])", kActive,
         R"({"assign":"open","cancel":true})", R"({"state":"stopped","target":null,"by_word":false,"last":100})"}}},
      {"reversal by position while opening by word",
       "",
       R"("state":"opening","target":100,"by_word":true,"last":50)",
       {{R"({"percent_state":40})", R"(["percent_state"])", kActive, R"({"assign":"closing","arm":5})",
         R"({"state":"closing","target":0,"by_word":true,"last":40})"},
        {R"({"percent_state":0})", R"(["percent_state"])", kActive, R"({"assign":"closed","cancel":true})",
         R"({"state":"stopped","target":null,"by_word":false,"last":0})"}}},
      {"moving on in the same direction keeps the state and re-arms the timer",
       "",
       R"("state":"opening","target":100,"by_word":true,"last":50)",
       {{R"({"percent_state":60})", R"(["percent_state"])", kActive, R"({"arm":5})",
         R"({"state":"opening","target":100,"by_word":true,"last":60})"},
        {R"({"percent_state":60})", R"(["percent_state"])", kActive, R"({"arm":5})",
         R"({"state":"opening","target":100,"by_word":true,"last":60})"},
        // Any report while moving is a sign of motion: the timer is armed again.
        {R"({"percent_state":60,"other":1})", R"(["other"])", kActive, R"({"arm":5})",
         R"({"state":"opening","target":100,"by_word":true,"last":60})"},
        {R"({"percent_state":60,"other":2})", R"(["other"])", kPassive, R"({"arm":5})",
         R"({"state":"opening","target":100,"by_word":true,"last":60})"}}},
      {"a motion started by the target DP does not reverse; it stops at the target",
       "",
       R"("state":"opening","target":80,"by_word":false,"last":50)",
       {{R"({"percent_state":40})", R"(["percent_state"])", kActive, R"({"arm":5})",
         R"({"state":"opening","target":80,"by_word":false,"last":40})"},
        {R"({"percent_state":80})", R"(["percent_state"])", kActive, R"({"assign":"stopped","cancel":true})",
         R"({"state":"stopped","target":null,"by_word":false,"last":80})"}}},
      {"closing by target stops at or below it",
       "",
       R"("state":"closing","target":30,"by_word":false,"last":70)",
       {{R"({"percent_state":30})", R"(["percent_state"])", kActive, R"({"assign":"stopped","cancel":true})",
         R"({"state":"stopped","target":null,"by_word":false,"last":30})"}}},
      {"target DP below, equal to and above the position",
       "",
       "",
       {{R"({"percent_control":30,"percent_state":70})", R"(["percent_control"])", kActive,
         R"({"assign":"closing","arm":5})", R"({"state":"closing","target":30,"by_word":false,"last":70})"},
        {R"({"percent_control":70,"percent_state":70})", R"(["percent_control"])", kActive,
         R"({"assign":"stopped","cancel":true})", R"({"state":"stopped","target":null,"by_word":false,"last":70})"},
        {R"({"percent_control":80.5,"percent_state":70})", R"(["percent_control"])", kActive,
         R"({"assign":"opening","arm":5})", R"({"state":"opening","target":80.5,"by_word":false,"last":70})"},
        // A target that is not a number changes nothing.
        {R"({"percent_control":"x","percent_state":70})", R"(["percent_control"])", kActive, R"({"arm":5})",
         R"({"state":"opening","target":80.5,"by_word":false,"last":70})"}}},
      {"a target without a known position is not looked at",
       "",
       "",
       {{R"({"percent_control":30})", R"(["percent_control"])", kActive, R"({"cancel":true})",
         R"({"state":null,"target":null,"by_word":false,"last":null})"}}},
      {"an open word overrides a target in the same report",
       "",
       "",
       {{R"({"control":"open","percent_control":30,"percent_state":70})", R"(["control","percent_control"])",
         kActive, R"({"assign":"opening","arm":5})", R"({"state":"opening","target":100,"by_word":true,"last":70})"}}},
      {"stop word and unknown words",
       "",
       R"("state":"closing","target":0,"by_word":true,"last":50)",
       {{R"({"control":"jam","percent_state":50})", R"(["control"])", kActive, R"({"arm":5})",
         R"({"state":"closing","target":0,"by_word":true,"last":50})"},
        {R"({"control":"stop","percent_state":50})", R"(["control"])", kActive,
         R"({"assign":"stopped","cancel":true})", R"({"state":"stopped","target":null,"by_word":false,"last":50})"},
        {R"({"control":"stop","percent_state":0})", R"(["control"])", kActive, R"({"assign":"closed","cancel":true})",
         R"({"state":"stopped","target":null,"by_word":false,"last":0})"}}},
      {"end stops: closing at 0 and opening at 100 are stopped at once",
       "",
       "",
       {{R"({"control":"close","percent_state":0})", R"(["control"])", kActive, R"({"assign":"closed","cancel":true})",
         R"({"state":"stopped","target":null,"by_word":false,"last":0})"},
        {R"({"control":"open","percent_state":100})", R"(["control"])", kActive,
         R"({"assign":"open","cancel":true})", R"({"state":"stopped","target":null,"by_word":false,"last":100})"},
        {R"({"control":"close","percent_state":-5})", R"(["control"])", kActive,
         R"({"assign":"closed","cancel":true})", R"({"state":"stopped","target":null,"by_word":false,"last":-5})"}}},
      {"end stop while moving when another DP changed",
       "",
       R"("state":"opening","target":80,"by_word":false,"last":100)",
       {{R"({"percent_state":100,"other":1})", R"(["other"])", kActive, R"({"assign":"open","cancel":true})",
         R"({"state":"stopped","target":null,"by_word":false,"last":100})"}}},
      {"a position change while at rest reports the resting state",
       "",
       R"("state":"stopped","last":40)",
       {{R"({"percent_state":50})", R"(["percent_state"])", kActive, R"({"assign":"stopped","cancel":true})",
         R"({"state":"stopped","target":null,"by_word":false,"last":50})"},
        {R"({"percent_state":100})", R"(["percent_state"])", kActive, R"({"assign":"open","cancel":true})",
         R"({"state":"stopped","target":null,"by_word":false,"last":100})"}}},
      {"a position that is not a number is unknown and is not remembered",
       "",
       R"("state":"opening","target":100,"by_word":true,"last":50)",
       {{R"({"percent_state":"60"})", R"(["percent_state"])", kActive, R"({"arm":5})",
         R"({"state":"opening","target":100,"by_word":true,"last":50})"}}},
      {"passive reports with and without a known position",
       "",
       R"("state":"opening","target":100,"by_word":true,"last":50)",
       {{R"({"control":"open"})", R"(["control"])", kPassive, R"({"arm":5})",
         R"({"state":"opening","target":100,"by_word":true,"last":50})"},
        {R"({"percent_state":60})", R"(["percent_state"])", kPassive, R"({"assign":"stopped","cancel":true})",
         R"({"state":"stopped","target":null,"by_word":false,"last":60})"},
        {R"({"percent_state":0,"control":"close"})", R"(["control"])", kPassive, R"({"assign":"closed","cancel":true})",
         R"({"state":"stopped","target":null,"by_word":false,"last":0})"},
        {R"({"percent_state":0,"percent_control":50})", R"(["percent_control"])", kPassive,
         R"({"assign":"closed","cancel":true})", R"({"state":"stopped","target":null,"by_word":false,"last":0})"},
        {R"({"percent_state":0,"other":1})", R"(["other"])", kPassive, R"({"cancel":true})",
         R"({"state":"stopped","target":null,"by_word":false,"last":0})"}}},
      {"the settle timer fires while moving",
       "",
       R"("state":"opening","target":100,"by_word":true,"last":50)",
       {{R"({"percent_state":60})", kFired, kActive, R"({"assign":"stopped"})",
         R"({"state":"stopped","target":null,"by_word":false,"last":60})"},
        // At rest a fired timer does nothing.
        {R"({"percent_state":70})", kFired, kActive, R"({})",
         R"({"state":"stopped","target":null,"by_word":false,"last":70})"}}},
      {"the settle timer fires while closing at 0",
       "",
       R"("state":"closing","target":0,"by_word":true,"last":5)",
       {{R"({"percent_state":0})", kFired, kActive, R"({"assign":"closed"})",
         R"({"state":"stopped","target":null,"by_word":false,"last":0})"}}},
      {"the settle timer fires while opening at 100",
       "",
       R"("state":"opening","target":100,"by_word":true,"last":95)",
       {{R"({"percent_state":100})", kFired, kActive, R"({"assign":"open"})",
         R"({"state":"stopped","target":null,"by_word":false,"last":100})"}}},
      {"the settle timer fires without a known position",
       "",
       R"("state":"closing","target":0,"by_word":true,"last":5)",
       {{R"({})", kFired, kActive, R"({"assign":"stopped"})",
         R"({"state":"stopped","target":null,"by_word":false,"last":5})"}}},
      {"settle 0 asks for no timer",
       R"("settle":0)",
       "",
       {{R"({"control":"open","percent_state":50})", R"(["control"])", kActive, R"({"assign":"opening"})",
         R"({"state":"opening","target":100,"by_word":true,"last":50})"},
        {R"({"percent_state":100})", R"(["percent_state"])", kActive, R"({"assign":"open"})",
         R"({"state":"stopped","target":null,"by_word":false,"last":100})"}}},
      {"a negative settle asks for no timer",
       R"("settle":-1)",
       "",
       {{R"({"control":"open","percent_state":50})", R"(["control"])", kActive, R"({"assign":"opening"})",
         R"({"state":"opening","target":100,"by_word":true,"last":50})"}}},
      {"the delay is the settle in its written form",
       R"("settle":2.5)",
       "",
       {{R"({"control":"close","percent_state":50})", R"(["control"])", kActive, R"({"assign":"closing","arm":2.5})",
         R"({"state":"closing","target":0,"by_word":true,"last":50})"}}},
      {"a whole settle read as a float is armed as an integer",
       R"("settle":3.0)",
       "",
       {{R"({"control":"close","percent_state":50})", R"(["control"])", kActive, R"({"assign":"closing","arm":3})",
         R"({"state":"closing","target":0,"by_word":true,"last":50})"}}},
      {"the reported position is kept as it was reported",
       "",
       "",
       {{R"({"control":"open","percent_state":50.0})", R"(["control"])", kActive, R"({"assign":"opening","arm":5})",
         R"({"state":"opening","target":100,"by_word":true,"last":50.0})"}}},
      {"Boolean words compare strictly",
       R"("words":{"open":true,"close":false,"stop":{"never":true}})",
       "",
       {{R"({"control":1,"percent_state":50})", R"(["control"])", kActive, R"({"cancel":true})",
         R"({"state":null,"target":null,"by_word":false,"last":50})"},
        {R"({"control":false,"percent_state":50})", R"(["control"])", kActive, R"({"assign":"closing","arm":5})",
         R"({"state":"closing","target":0,"by_word":true,"last":50})"}}},
      {"a motion without a position DP follows the words only",
       R"("position":null,"target_code":"percent_control")",
       "",
       {{R"({"control":"open","percent_control":30})", R"(["control"])", kActive, R"({"assign":"opening","arm":5})",
         R"({"state":"opening","target":100,"by_word":true,"last":null})"},
        {R"({"control":"open","percent_control":30})", R"(["percent_control"])", kActive, R"({"arm":5})",
         R"({"state":"opening","target":100,"by_word":true,"last":null})"},
        {R"({"control":"open","percent_control":30})", kFired, kActive, R"({"assign":"stopped"})",
         R"({"state":"stopped","target":null,"by_word":false,"last":null})"}}},
  };
  // Each scenario starts from its own fresh motion, so scenarios cannot affect one another.
  for (const Scenario& s : scenarios) run(s);
}

// In control mode the words alone decide the state, with invert_report swapping opening and
// closing. In none mode only the position is reported. No step in these scenarios arms a timer.
TEST(MotionStep, ControlAndNone) {
  // Trace of the first scenario with inverted reports. "open" assigns "closing" and "close"
  // assigns "opening". Once stopped, a position of 0, 100 or 50 assigns closed, open or stopped
  // and clears all tracked members. A report without a position assigns null.
  const Scenario scenarios[] = {
      {"control with inverted reports",
       R"("mode":"control","invert_report":true)",
       "",
       {{R"({"control":"open","percent_state":50})", R"(["control"])", kActive, R"({"assign":"closing"})",
         R"({"state":"closing","target":null,"by_word":false,"last":50})"},
        // Positions on the way change nothing while moving.
        {R"({"control":"open","percent_state":30})", R"(["percent_state"])", kActive, R"({})",
         R"({"state":"closing","target":null,"by_word":false,"last":30})"},
        {R"({"control":"close","percent_state":30})", R"(["control"])", kActive, R"({"assign":"opening"})",
         R"({"state":"opening","target":null,"by_word":false,"last":30})"},
        {R"({"control":"stop","percent_state":30})", R"(["control"])", kActive, R"({"assign":"stopped"})",
         R"({"state":"stopped","target":null,"by_word":false,"last":30})"},
        // At rest, a position change clears the state and reports the position.
        {R"({"control":"stop","percent_state":0})", R"(["percent_state"])", kActive, R"({"assign":"closed"})",
         R"({"state":null,"target":null,"by_word":false,"last":null})"},
        {R"({"control":"stop","percent_state":100})", R"(["percent_state"])", kActive, R"({"assign":"open"})",
         R"({"state":null,"target":null,"by_word":false,"last":null})"},
        {R"({"control":"stop","percent_state":50})", R"(["percent_state"])", kActive, R"({"assign":"stopped"})",
         R"({"state":null,"target":null,"by_word":false,"last":null})"},
        {R"({"control":"stop"})", R"(["percent_state"])", kActive, R"({"assign":null})",
         R"({"state":null,"target":null,"by_word":false,"last":null})"}}},
      {"control without inverted reports",
       R"("mode":"control")",
       "",
       {{R"({"control":"open","percent_state":50})", R"(["control"])", kActive, R"({"assign":"opening"})",
         R"({"state":"opening","target":null,"by_word":false,"last":50})"},
        // An unknown word while moving changes nothing.
        {R"({"control":"jam","percent_state":50})", R"(["control"])", kActive, R"({})",
         R"({"state":"opening","target":null,"by_word":false,"last":50})"},
        // Neither the command nor the position changed.
        {R"({"control":"jam","percent_state":50,"percent_control":10})", R"(["percent_control","other"])", kActive,
         R"({})", R"({"state":"opening","target":null,"by_word":false,"last":50})"},
        // A passive report clears even a moving state.
        {R"({"control":"close","percent_state":50})", R"(["control"])", kPassive, R"({"assign":"stopped"})",
         R"({"state":null,"target":null,"by_word":false,"last":null})"},
        {R"({"control":"close","percent_state":20})", R"(["control"])", kActive, R"({"assign":"closing"})",
         R"({"state":"closing","target":null,"by_word":false,"last":20})"},
        // The settle timer means nothing here.
        {R"({"control":"close","percent_state":20})", kFired, kActive, R"({})",
         R"({"state":"closing","target":null,"by_word":false,"last":20})"}}},
      {"control: an unknown word at rest clears",
       R"("mode":"control")",
       R"("state":"stopped","last":10)",
       {{R"({"control":"jam","percent_state":100})", R"(["control"])", kActive, R"({"assign":"open"})",
         R"({"state":null,"target":null,"by_word":false,"last":null})"}}},
      {"none reports the position state and never arms a timer",
       R"("mode":"none")",
       "",
       {{R"({"control":"open","percent_state":50})", R"(["control"])", kActive, R"({"assign":"stopped"})",
         R"({"state":null,"target":null,"by_word":false,"last":null})"},
        {R"({"control":"open","percent_state":100})", R"(["percent_state"])", kActive, R"({"assign":"open"})",
         R"({"state":null,"target":null,"by_word":false,"last":null})"},
        {R"({"control":"open","percent_state":0})", R"(["percent_state"])", kPassive, R"({"assign":"closed"})",
         R"({"state":null,"target":null,"by_word":false,"last":null})"},
        {R"({"control":"open","percent_state":0,"percent_control":5})", R"(["percent_control"])", kActive, R"({})",
         R"({"state":null,"target":null,"by_word":false,"last":0})"},
        {R"({"control":"open"})", R"(["control"])", kActive, R"({"assign":null})",
         R"({"state":null,"target":null,"by_word":false,"last":null})"},
        {R"({"percent_state":50})", kFired, kActive, R"({})",
         R"({"state":null,"target":null,"by_word":false,"last":50})"}}},
  };
  // Same driver as the inferred scenarios; each scenario gets its own motion.
  for (const Scenario& s : scenarios) run(s);
}

TEST(MotionStep, ResetForgetsTheTrackedState) {
  // Starts from a closing motion with every tracked member set, so the reset has something to
  // clear.
  Motion m = motion_of("", R"("state":"closing","target":0,"by_word":true,"last":40)");
  // reset_motion clears only the tracked members.
  reset_motion(m);
  // After the reset the tracked state equals that of a motion that has never moved.
  EXPECT_EQ(tracked_text(m), R"({"state":null,"target":null,"by_word":false,"last":null})");
  // The description stays.
  EXPECT_EQ(m.desc.settle, 5);
  // The command is an optional, dereferenced here. "control" comes from the base text of
  // motion_of.
  EXPECT_EQ(*m.desc.command, "control");
}

}  // namespace
}  // namespace kesvo
