#include "driver/step_undo.h"

#include <utility>

#include "core/platform.h"

namespace kesvo {

StepUndo::StepUndo(DriverState& state)
    : state_(state),
      described_(state.described),
      linked_(state.linked),
      synced_(state.synced),
      seq_(state.seq),
      accept_passive_(state.accept_passive) {
  // Another undo of this thread (none in practice) keeps the spare lists
  // meanwhile; this one then starts with lists of its own.
  std::swap(lists_, spare());
}

StepUndo::~StepUndo() {
  lists_.edits.clear();
  lists_.motions.clear();
  lists_.slots.clear();
  std::swap(lists_, spare());
}

StepUndo::Lists& StepUndo::spare() {
  KESVO_THREAD_LOCAL Lists lists;
  return lists;
}

Value& StepUndo::part_value(Part part) {
  switch (part) {
    case Part::Codes: return state_.codes;
    case Part::Dps: return state_.dps;
    case Part::Values: break;
    case Part::Machines: break;
  }
  return state_.values;
}

void StepUndo::replacing(Part part, size_t index, Value old) {
  if (kept_whole(part)) return;
  lists_.edits.push_back(Edit{part, false, false, static_cast<uint32_t>(index), std::move(old)});
}

void StepUndo::appended(Part part) {
  if (kept_whole(part)) return;
  lists_.edits.push_back(Edit{part, true, false, 0, Value()});
}

void StepUndo::whole(Part part, Value old) {
  if (kept_whole(part)) return;
  whole_ |= bit(part);
  lists_.edits.push_back(Edit{part, false, true, 0, std::move(old)});
}

void StepUndo::timers() {
  if (!timers_) timers_ = state_.timers;
}

void StepUndo::settings() {
  if (!settings_) settings_ = state_.settings;
}

void StepUndo::motion(size_t index) { lists_.motions.emplace_back(index, state_.motions[index]); }

void StepUndo::slot(size_t index) { lists_.slots.emplace_back(index, state_.slots[index]); }

void StepUndo::roll_back() {
  // Newest first: each record finds its part as it was right after the
  // change it undoes (an appended member is the last one again, a member's
  // position is what it was).
  for (auto e = lists_.edits.rbegin(); e != lists_.edits.rend(); ++e) {
    if (e->part == Part::Machines) {
      state_.machines[e->index] = std::move(e->old);
      continue;
    }
    Value& target = part_value(e->part);
    if (e->is_whole) {
      target = std::move(e->old);
    } else if (e->append) {
      Object& o = target.as_object();
      const std::string last(o.member_at(o.size() - 1).key.view());
      o.erase(last);
    } else {
      target.as_object().member_at(e->index).value = std::move(e->old);
    }
  }
  lists_.edits.clear();
  for (auto m = lists_.motions.rbegin(); m != lists_.motions.rend(); ++m) state_.motions[m->first] = std::move(m->second);
  lists_.motions.clear();
  for (auto s = lists_.slots.rbegin(); s != lists_.slots.rend(); ++s) state_.slots[s->first] = std::move(s->second);
  lists_.slots.clear();
  if (timers_) state_.timers = std::move(*timers_);
  if (settings_) state_.settings = std::move(*settings_);
  state_.described = described_;
  state_.linked = linked_;
  state_.synced = synced_;
  state_.seq = seq_;
  state_.accept_passive = accept_passive_;
}

}  // namespace kesvo
