// The read and write functions of the strategy families, as the registry
// lists them. Hosts reach them only through strategy_read and
// strategy_write, which have already dealt with null raw values.
#pragma once

#include <string>

#include "core/result.h"
#include "json/json.h"

namespace kesvo::strategies {

using ReadResult = Result<Value, std::string>;

// Generic strategies.
ReadResult default_read(const Value& raw, const Value& config, const Value& rules);
// Passes the engine value through unchanged.
Result<Value> default_write(const Value& value, const Value& config);
// Booleans read as "True" or "False", strings unchanged, other values as compact JSON text.
ReadResult enum_read(const Value& raw, const Value& config, const Value& rules);
// Maps an engine value back to a key of config "enumMappingMap", preferring an all-digit key.
Result<Value> enum_write(const Value& value, const Value& config);

// Light and colour.
ReadResult hb_range_v1_read(const Value& raw, const Value& config, const Value& rules);
ReadResult hb_range_v2_read(const Value& raw, const Value& config, const Value& rules);
ReadResult hb_jsq_lightv1_read(const Value& raw, const Value& config, const Value& rules);
// The inverse of hb_jsq_lightv1_read. Its registry entry reads null raw values as the empty
// string.
Result<Value> hb_jsq_lightv1_write(const Value& value, const Value& config);
ReadResult dj_v1_hsv_read(const Value& raw, const Value& config, const Value& rules);
ReadResult voice_atm_color_read(const Value& raw, const Value& config, const Value& rules);
// One write direction shared by "dj_v1_hsv_alg" and "voice_atm_color".
Result<Value> hsv14_write(const Value& value, const Value& config);
ReadResult hb_djv1_color_read(const Value& raw, const Value& config, const Value& rules);
ReadResult dj_v2_color_read(const Value& raw, const Value& config, const Value& rules);
Result<Value> dj_v2_color_write(const Value& value, const Value& config);
// Serves both "dj_v2_contr_alg" and "dj_v2_music_alg", as does dj_v2_control_write.
ReadResult dj_v2_control_read(const Value& raw, const Value& config, const Value& rules);
Result<Value> dj_v2_control_write(const Value& value, const Value& config);
ReadResult dj_v2_scene_read(const Value& raw, const Value& config, const Value& rules);
Result<Value> dj_v2_scene_write(const Value& value, const Value& config);
ReadResult dj_v1_scene_read(const Value& raw, const Value& config, const Value& rules);

// Timers, DP lists and cleaning records.
ReadResult cz_timer1_read(const Value& raw, const Value& config, const Value& rules);
// Six-byte records holding a switch byte, a weekday bitmap and two big-endian minute counts (start
// and end).
Result<Value> cz_timer1_write(const Value& value, const Value& config);
ReadResult cz_timer2_read(const Value& raw, const Value& config, const Value& rules);
// Ten-byte records holding four minute counts: start, end, open and close.
Result<Value> cz_timer2_write(const Value& value, const Value& config);
// Gives the sorted, de-duplicated DP ids set in group bitmaps; undecodable input gives an empty
// array.
ReadResult ms_dp_syn_read(const Value& raw, const Value& config, const Value& rules);
// Splits a fixed-width digit text into record time, clean time, area and map id.
ReadResult sd_clean_record_read(const Value& raw, const Value& config, const Value& rules);

// Energy metering.
ReadResult db_v1_params_read(const Value& raw, const Value& config, const Value& rules);
ReadResult db_v1_daily_read(const Value& raw, const Value& config, const Value& rules);
ReadResult db_v1_month_read(const Value& raw, const Value& config, const Value& rules);
// Only the first two bytes are read: the day, then the hour.
ReadResult db_v1_frozen_read(const Value& raw, const Value& config, const Value& rules);
// Decodes 4-byte alarm chunks through the "meter_alarms" table of the rules document.
ReadResult db_v1_alarm_read(const Value& raw, const Value& config, const Value& rules);

}  // namespace kesvo::strategies
