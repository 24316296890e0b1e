#include "overrides/resolve_device.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/device_info.h"
#include "data/dp_kind.h"
#include "data/merge.h"
#include "data/quirk.h"
#include "json/value_rules.h"
#include "overrides/check.h"
#include "overrides/id_code_table.h"

namespace kesvo {

namespace {

constexpr std::string_view kDpTables[] = {"function", "status_range", "status"};

// The block under `key` in the combined map (the rule pack's map with the
// host's merged into it by merge_deep), built without copying the rest of
// either map. Null when neither map has one.
Value combined_block(const Value& pack_map, const Value& host_map, std::string_view key) {
  const Value* pack = pack_map.find(key);
  const Value* host = host_map.find(key);
  if (!host) return pack ? *pack : Value();
  if (pack && pack->is_object() && host->is_object()) {
    Value block = *pack;
    merge_deep(block, *host);
    return block;
  }
  return *host;
}

// The product block and then the device block, each checked on its own
// before it is merged in; the merged block is checked as a whole.
Result<Value> effective_block(const Value& device, const Value& host_map, const Value& rules) {
  const Value& pack_map = rules["overrides"];
  const std::string_view keys[] = {device["product_id"].string_or_empty(), device["id"].string_or_empty()};
  Value block = Value::object();
  for (std::string_view key : keys) {
    Value b = combined_block(pack_map, host_map, key);
    if (b.is_null()) continue;
    KESVO_CHECK(with_kind(ErrorKind::Override, check_block(b, rules, false)));
    if (block.as_object().empty()) {
      block = std::move(b);
    } else {
      merge_deep(block, b);
    }
  }
  KESVO_CHECK(with_kind(ErrorKind::Override, check_block(block, rules, true)));
  return block;
}

// Defines a DP through the quirk operation "DefineDp", so a block defines
// DPs exactly as a quirk does.
Status define_dp(Value& device, Value& dpmap, std::string_view dpid, const Value& entry) {
  const Value* mode = entry.find("mode");
  const Value* values = entry.find("values");
  Object op;
  op.reserve(7);
  op.append_new("op", Value("DefineDp"));
  op.append_new("dpid", Value(dpid));
  op.append_new("code", entry["code"]);
  op.append_new("type", entry["type"]);
  op.append_new("mode", mode ? *mode : Value("RW"));
  op.append_new("values", values && !values->is_null() ? *values : Value::object());
  op.append_new("report_type", entry["report_type"]);
  Array ops;
  ops.emplace_back(std::move(op));
  Object quirk;
  quirk.append_new("ops", Value(std::move(ops)));
  return apply_quirk(device, dpmap, Value(std::move(quirk)));
}

// Renames the DP behind `dpid` to `to` in the three tables and the dpmap.
// A renamed member replaces a member `to` in place, or is appended.
Status rename_dp(Value& device, Value& dpmap, const Object& ids, std::string_view dpid, std::string_view to) {
  const Value* from = ids.find(dpid);
  if (!from || !from->is_string() || from->as_string().empty()) {
    std::string id(dpid);
    return fail(ErrorKind::Override, "dp." + id + ": no dp " + id + " to rename");
  }
  const std::string_view old = from->as_string();
  for (std::string_view name : kDpTables) {
    Value* table = device.find(name);
    if (!table || !table->is_object()) continue;
    Object& t = table->as_object();
    const size_t i = t.index_of(old);
    if (i == Object::npos) continue;
    Value moved = std::move(t.member_at(i).value);
    t.erase(old);
    t.set(to, std::move(moved));
  }
  if (dpmap.is_object()) {
    for (Member& m : dpmap.as_object()) {
      if (m.value.is_string() && m.value.as_string() == old) m.value = Value(to);
    }
  }
  return {};
}

// Shows the words of an Enum DP's range under their aliases; the spec
// becomes an object (no longer JSON text).
void alias_range(Value& description, const Value& alias) {
  if (parse_kind(description["type"]) != DpKind::Enum) return;
  Value& values = description.member("values");
  Value spec = values.is_string() ? parse_embedded_json(values) : std::move(values);
  Array range;
  if (const Value& old = spec["range"]; old.is_array()) {
    range.reserve(old.as_array().size());
    for (const Value& word : old.as_array()) {
      const Value* to = alias.find(word.string_or_empty());
      range.push_back(to ? *to : word);
    }
  }
  spec.member("range") = Value(std::move(range));
  values = std::move(spec);
}

void remap_dp(Value& device, std::string_view code, const Value& alias) {
  for (std::string_view name : {"function", "status_range"}) {
    Value* table = device.find(name);
    if (Value* description = table ? table->find(code) : nullptr) alias_range(*description, alias);
  }
  Value* status = device.find("status");
  Value* word = status ? status->find(code) : nullptr;
  if (word && word->is_string()) {
    if (const Value* to = alias.find(word->as_string())) *word = *to;
  }
}

// Removes every member whose value is the string `code`. Members are
// removed in order, each leaving its place to the object's last member.
void remove_code_values(Object& map, std::string_view code) {
  std::vector<std::string> keys;
  for (const Member& m : map) {
    if (m.value.is_string() && m.value.as_string() == code) keys.push_back(m.key.str());
  }
  for (const std::string& key : keys) map.erase(key);
}

void remove_dp(Value& device, Value& dpmap, std::string_view code) {
  for (std::string_view name : kDpTables) {
    if (Value* table = device.find(name); table && table->is_object()) table->as_object().erase(code);
  }
  if (dpmap.is_object()) remove_code_values(dpmap.as_object(), code);
}

Status apply_block(ResolvedDevice& r) {
  const Value& block = r.block;
  if (const Value& category = block["category"]; truthy(category)) r.device.as_object().set("category", category);
  if (const Value& dp = block["dp"]; dp.is_object() && !dp.as_object().empty()) {
    // Renames look dpids up in the device as the quirk and the host dpmap
    // left it, before the block defines or renames anything.
    const Object ids = id_code_table(r.device, r.dpmap);
    for (const Member& m : dp.as_object()) {
      if (m.value.find("type")) {
        KESVO_CHECK(define_dp(r.device, r.dpmap, m.key, m.value));
      } else {
        KESVO_CHECK(rename_dp(r.device, r.dpmap, ids, m.key, m.value["code"].string_or_empty()));
      }
    }
  }
  if (const Value& remap = block["remap"]; remap.is_object()) {
    for (const Member& m : remap.as_object()) remap_dp(r.device, m.key, m.value["alias"]);
  }
  if (const Value& remove = block["remove"]; remove.is_array()) {
    for (const Value& code : remove.as_array()) {
      if (code.is_string()) remove_dp(r.device, r.dpmap, code.as_string());
    }
  }
  return {};
}

}  // namespace

Result<ResolvedDevice> resolve_device(const Value& device, bool use_quirks, const Value& dpmap,
                                      const Value& overrides, const Value& rules) {
  ResolvedDevice r;
  r.device = device;
  normalize_device(r.device);
  const Value& quirk =
      use_quirks ? rules["quirks"][r.device["product_id"].string_or_empty()] : Value::null_value();
  r.dpmap = Value::object();
  KESVO_CHECK(apply_quirk(r.device, r.dpmap, quirk));
  apply_status_quirk(r.device.member("status"), quirk);
  r.info = device_info(r.device, quirk, rules);
  merge_deep(r.dpmap, dpmap);
  // A null host map is the empty map: nothing to check, no blocks.
  if (!overrides.is_null()) KESVO_CHECK(with_kind(ErrorKind::Override, check_overrides(overrides, rules)));
  r.block = KESVO_TRY(effective_block(r.device, overrides, rules));
  KESVO_CHECK(apply_block(r));
  return r;
}

}  // namespace kesvo
