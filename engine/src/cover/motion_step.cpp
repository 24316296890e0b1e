#include "cover/motion_step.h"

#include <algorithm>

#include "json/value_rules.h"

namespace kesvo {

namespace {

using State = std::optional<CoverState>;

bool is_moving(State s) { return s == CoverState::Opening || s == CoverState::Closing; }

// What a step reads from the report.
struct Report {
  const Value& codes;
  std::span<const std::string> changed;
  const Value* pos = nullptr;  // codes[position] when it is a number
  double p = 0;                // its value
  Value prev;                  // the position of the previous report, or null

  // A DP the motion lacks never changes.
  bool changed_dp(const std::optional<std::string>& code) const {
    return code && std::find(changed.begin(), changed.end(), *code) != changed.end();
  }
};

// Every step starts alike: the previous position is kept and the reported
// one, when known, remembered as it was reported.
Report begin_step(const MotionDesc& d, MotionTrack& m, const Value& codes, std::span<const std::string> changed) {
  Report r{codes, changed, nullptr, 0, m.last};
  if (d.position) {
    const Value& v = codes[*d.position];
    if (v.is_number()) {
      r.pos = &v;
      r.p = v.number_as_double();
      m.last = v;
    }
  }
  return r;
}

// The state a cover at rest shows at position p.
std::string_view resting_name(double p) {
  if (p <= 0) return cover_state_name(CoverState::Closed);
  if (p >= 100) return cover_state_name(CoverState::Open);
  return cover_state_name(CoverState::Stopped);
}

// Applies an inferred step's new state (nothing: unchanged) and asks for
// the settle timer: armed while moving, cancelled otherwise; a fired timer
// asks for nothing.
MotionResult inferred_result(const MotionDesc& d, MotionTrack& m, const Report& r, State next, bool fired) {
  MotionResult out;
  if (next) {
    m.state = next;
    if (*next == CoverState::Stopped) {
      m.target.reset();
      m.by_word = false;
      // The stored state stays "stopped"; the host sees where it stopped.
      out.assign = Value(r.pos ? resting_name(r.p) : cover_state_name(CoverState::Stopped));
    } else {
      out.assign = Value(cover_state_name(*next));
    }
  }
  if (!fired && d.settle > 0) {
    if (is_moving(m.state)) {
      out.timer = SettleRequest{true, number_value(d.settle)};
    } else {
      out.timer = SettleRequest{false, Value()};
    }
  }
  return out;
}

// A word of the instruction DP: "stop", "open" or "close", or nothing.
std::optional<std::string_view> word_of(const Value& words, const Value& w) {
  for (std::string_view name : {"stop", "open", "close"}) {
    if (strict_equal(w, words[name])) return name;
  }
  return std::nullopt;
}

State update_inferred_active(const MotionDesc& d, MotionTrack& m, const Report& r) {
  State next;
  if (d.command && r.changed_dp(d.command)) {
    const std::optional<std::string_view> word = word_of(d.words, r.codes[*d.command]);
    if (word == "stop") {
      next = CoverState::Stopped;
    } else if (word == "open") {
      m.target = 100;
      m.by_word = true;
      next = CoverState::Opening;
    } else if (word == "close") {
      m.target = 0;
      m.by_word = true;
      next = CoverState::Closing;
    }
  } else if (d.target_code && r.pos && r.changed_dp(d.target_code)) {
    const Value& t = r.codes[*d.target_code];
    if (t.is_number()) {
      const double target = t.number_as_double();
      m.target = target;
      m.by_word = false;
      next = target == r.p ? CoverState::Stopped : target > r.p ? CoverState::Opening : CoverState::Closing;
    }
  } else if (d.position && r.pos && r.changed_dp(d.position)) {
    if (is_moving(m.state)) {
      // A motion started by a word follows the direction the position
      // actually moves in; it runs to the end stop of that direction.
      State x;
      CoverState dir = *m.state;
      if (!r.prev.is_null() && m.by_word && r.p != r.prev.number_as_double()) {
        dir = r.p > r.prev.number_as_double() ? CoverState::Opening : CoverState::Closing;
        if (dir != *m.state) {
          m.target = dir == CoverState::Opening ? 100 : 0;
          x = dir;
        }
      }
      const bool reached = m.target && ((dir == CoverState::Opening && r.p >= *m.target) ||
                                        (dir == CoverState::Closing && r.p <= *m.target));
      next = reached ? State(CoverState::Stopped) : x;
    } else {
      next = CoverState::Stopped;
    }
  }
  // End stops: nothing moves past fully closed or fully open.
  if (r.pos) {
    const State s = next ? next : m.state;
    if ((s == CoverState::Closing && r.p <= 0) || (s == CoverState::Opening && r.p >= 100)) next = CoverState::Stopped;
  }
  return next;
}

State update_inferred_passive(const MotionDesc& d, const Report& r) {
  if (r.pos && (r.changed_dp(d.command) || r.changed_dp(d.position) || r.changed_dp(d.target_code))) {
    return CoverState::Stopped;
  }
  return std::nullopt;
}

// Forgets the tracked state and reports the position's resting state
// (absent when the position is unknown).
MotionResult clear(MotionTrack& m, const Report& r) {
  reset_motion(m);
  MotionResult out;
  out.assign = r.pos ? Value(resting_name(r.p)) : Value();
  return out;
}

MotionResult update_reported(const MotionDesc& d, MotionTrack& m, const Report& r, bool active) {
  const bool command_changed = r.changed_dp(d.command);
  if (!command_changed && !r.changed_dp(d.position)) return {};
  if (d.mode == StateSource::Control && active) {
    if (command_changed) {
      const std::optional<std::string_view> word = word_of(d.words, r.codes[*d.command]);
      State s;
      if (word == "stop") {
        s = CoverState::Stopped;
      } else if (word == "open") {
        s = d.invert_report ? CoverState::Closing : CoverState::Opening;
      } else if (word == "close") {
        s = d.invert_report ? CoverState::Opening : CoverState::Closing;
      }
      if (s) {
        m.state = s;
        MotionResult out;
        out.assign = Value(cover_state_name(*s));
        return out;
      }
    }
    // The device said it is moving; positions on the way change nothing.
    if (is_moving(m.state)) return {};
  }
  return clear(m, r);
}

}  // namespace

MotionResult update_motion(const MotionDesc& desc, MotionTrack& track, const Value& codes,
                           std::span<const std::string> changed, bool active) {
  const Report r = begin_step(desc, track, codes, changed);
  if (desc.mode != StateSource::Inferred) return update_reported(desc, track, r, active);
  const State next = active ? update_inferred_active(desc, track, r) : update_inferred_passive(desc, r);
  return inferred_result(desc, track, r, next, false);
}

MotionResult settle_motion(const MotionDesc& desc, MotionTrack& track, const Value& codes) {
  const Report r = begin_step(desc, track, codes, {});
  if (desc.mode != StateSource::Inferred || !is_moving(track.state)) return {};
  return inferred_result(desc, track, r, CoverState::Stopped, true);
}

MotionResult update_motion(Motion& motion, const Value& codes, std::span<const std::string> changed, bool active) {
  return update_motion(motion.desc, motion, codes, changed, active);
}

MotionResult settle_motion(Motion& motion, const Value& codes) { return settle_motion(motion.desc, motion, codes); }

void reset_motion(MotionTrack& motion) {
  motion.state.reset();
  motion.target.reset();
  motion.by_word = false;
  motion.last = Value();
}

}  // namespace kesvo
