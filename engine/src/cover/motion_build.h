// Building the motion trackers of a driver's covers.
#pragma once

#include <string>
#include <vector>

#include "cover/cover.h"
#include "cover/motion.h"
#include "json/json.h"

namespace kesvo {

// The motions of `covers`, in cover order. A cover gets one, with the
// property "{prefix}cover_state", unless that property is one of
// `converter_props` (the declarative converter's properties; null for none)
// or its current state source does not work with its DPs:
//   null        never
//   "control"   with "ins"
//   "inferred"  with "cur" and either "ins" or a distinct "setp"
//   "none"      with "cur"
// The command words are the word map of "ins" (data/word_map.h), or without
// "ins" rules["maps"] of the first name in the cover's "words". "settle",
// "mode" and "invert_report" are copied from the cover's current settings;
// the tracked state starts unknown.
std::vector<Motion> build_motions(const std::vector<Cover>& covers, const std::vector<std::string>* converter_props,
                                  const Value& rules);

// "{prefix}cover_state": the motion property of a cover.
std::string motion_property(const Cover& cover);

}  // namespace kesvo
