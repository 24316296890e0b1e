/*
 * Implements the value adapter: its JSON form, building it from a device description, and the read
 * and write passes between dpids and DP codes. One descriptor table, kMembers, drives
 * serialisation, checked parsing into owned tables or borrowed views, and copying between them, so
 * the four members share one order and one set of checks. Reading maps each reported dpid through
 * its entry's strategy, then the code's remap (alias, then invert) and enum range; writing goes
 * back: code to the first matching entry, invert, alias, strategy write. Numbers are inverted only
 * once a remap holds "bounds", as set_remap_bounds records.
 */
#include "adapter/adapter.h"

#include "adapter/local_strategy.h"
#include "adapter/strategy.h"
#include "adapter/strategy_support.h"
#include "data/dp_kind.h"
#include "json/json_messages.h"
#include "json/json_writer.h"
#include "json/value_rules.h"

namespace kesvo {

namespace {

// Only the shape is checked: the config element may be any JSON value. The first bad entry ends
// the check with a message naming its key, and for a wrong-sized array its element count.
Result<void, std::string> check_entries(const Object& entries) {
  for (const Member& m : entries) {
    const Value& e = m.value;
    if (!e.is_array() || e.as_array().size() != 3) {
      std::string msg = "entry " + json_quoted(m.key) + ": expected an array [code, strategy, config], found ";
      if (e.is_array()) {
        msg += "an array of " + std::to_string(e.as_array().size()) + " elements";
      } else {
        msg += json_type_phrase(e);
      }
      return fail_msg(std::move(msg));
    }
    if (!e.as_array()[0].is_string()) return fail_msg("entry " + json_quoted(m.key) + ": code must be a string");
    if (!e.as_array()[1].is_string()) return fail_msg("entry " + json_quoted(m.key) + ": strategy must be a string");
  }
  return {};
}

Result<void, std::string> check_unsupported(const Object& table) {
  for (const Member& m : table) {
    if (!m.value.is_string()) {
      return fail_msg("unsupported: " + json_quoted(m.key) + ": expected a strategy name, found " +
                      std::string(json_type_phrase(m.value)));
    }
  }
  return {};
}

Result<void, std::string> check_remaps(const Object& table) {
  for (const Member& m : table) {
    if (!m.value.is_object()) {
      return fail_msg("remaps: " + json_quoted(m.key) + ": expected a remap object, found " +
                      std::string(json_type_phrase(m.value)));
    }
  }
  return {};
}

// The "entries: " prefix shows which adapter member failed; entries_view_from_json calls
// check_entries directly and reports without it.
Result<void, std::string> check_entries_member(const Object& table) {
  auto r = check_entries(table);
  if (!r.ok()) return fail_msg("entries: " + r.error());
  return {};
}

// The adapter's JSON form, defined once: each member is one of the four
// tables, an object, with the checks its contents must pass when read back.
struct AdapterMember {
  std::string_view name;
  // Member pointer into an owned Adapter, used by both adapter_to_json overloads and by
  // adapter_from_json.
  Object Adapter::*owned;
  // Member pointer into an AdapterView, set by adapter_view_from_json to point into the parsed
  // JSON.
  const Object* AdapterView::*view;
  Result<void, std::string> (*check)(const Object& table);  // null: any contents
};

// The array order fixes the member order of adapter_to_json and the order in which members are
// checked when read.
constexpr AdapterMember kMembers[] = {
    {"entries", &Adapter::entries, &AdapterView::entries, check_entries_member},
    {"enum_ranges", &Adapter::enum_ranges, &AdapterView::enum_ranges, nullptr},
    {"unsupported", &Adapter::unsupported, &AdapterView::unsupported, check_unsupported},
    {"remaps", &Adapter::remaps, &AdapterView::remaps, check_remaps},
};

// Non-string items in the list are skipped; names match only exactly.
bool listed(const Value& strategies, std::string_view name) {
  if (!strategies.is_array()) return false;
  for (const Value& s : strategies.as_array()) {
    if (s.is_string() && s.as_string() == name) return true;
  }
  return false;
}

Value make_entry(std::string code, std::string_view strategy, Value config) {
  Array e;
  e.reserve(3);
  e.emplace_back(std::move(code));
  e.emplace_back(strategy);
  e.push_back(std::move(config));
  return Value(std::move(e));
}

// The first entry feeding `code`, with its dpid; null when none does.
const Member* entry_for_code(const Object& entries, std::string_view code) {
  for (const Member& m : entries) {
    if (entry_code(m.value) == code) return &m;
  }
  return nullptr;
}

Status write_one(AdapterView a, const Value& command, Object& out) {
  const std::string_view code = command["code"].string_or_empty();
  const Member* entry = entry_for_code(*a.entries, code);
  if (!entry) return fail(ErrorKind::Unsupported, "no dp for " + std::string(code));
  // Remaps are keyed by DP code, not dpid; a code without a remap uses the null value, whose
  // "invert" is not truthy.
  const Value* remap = a.remaps->find(code);
  const Value& r = remap ? *remap : Value::null_value();
  // Writing inverts first and aliases second, the reverse of adapter_read's order, so a value read
  // and written back passes the same two steps in both directions.
  Value value = remap_invert(r, command["value"]);
  const Value& alias = r["alias"];
  if (alias.is_object()) {
    for (const Member& m : alias.as_object()) {
      // The alias object maps raw word to engine value; the first member whose value strictly
      // equals the command value supplies its key as the raw word.
      if (strict_equal(m.value, value)) {
        value = Value(m.key);
        break;
      }
    }
  }
  Value raw = KESVO_TRY(strategy_write(entry_strategy(entry->value), value, entry_config(entry->value)));
  // The output is keyed by the entry's dpid, not by the command's code.
  out.set(entry->key, std::move(raw));
  return {};
}

}  // namespace

Value adapter_to_json(const Adapter& adapter) {
  Object o;
  o.reserve(std::size(kMembers));
  // Copies each table; the rvalue overload below moves them out instead.
  for (const AdapterMember& m : kMembers) o.append_new(m.name, Value(adapter.*m.owned));
  return Value(std::move(o));
}

Value adapter_to_json(Adapter&& adapter) {
  Object o;
  o.reserve(std::size(kMembers));
  for (const AdapterMember& m : kMembers) o.append_new(m.name, Value(std::move(adapter.*m.owned)));
  return Value(std::move(o));
}

// Every member is required and must be an object; the view holds pointers into `json`, so it is
// usable only while `json` lives unchanged.
Result<AdapterView, std::string> adapter_view_from_json(const Value& json) {
  if (!json.is_object()) return fail_msg("expected an adapter object, found " + std::string(json_type_phrase(json)));
  AdapterView view{};
  for (const AdapterMember& m : kMembers) {
    const Value* v = json.find(m.name);
    if (!v) return fail_msg(missing_field_message(m.name));
    if (!v->is_object()) {
      return fail_msg(std::string(m.name) + ": expected an object, found " + std::string(json_type_phrase(*v)));
    }
    // A null check (enum_ranges) accepts any contents.
    if (m.check) KESVO_CHECK(m.check(v->as_object()));
    view.*m.view = &v->as_object();
  }
  return view;
}

Result<Adapter, std::string> adapter_from_json(const Value& json) {
  const AdapterView v = KESVO_TRY(adapter_view_from_json(json));
  Adapter a;
  // Copies each borrowed table into the owned adapter after all checks have passed.
  for (const AdapterMember& m : kMembers) a.*m.owned = *(v.*m.view);
  return a;
}

Result<const Object*, std::string> entries_view_from_json(const Value& json) {
  if (!json.is_object()) return fail_msg("expected an object, found " + std::string(json_type_phrase(json)));
  auto checked = check_entries(json.as_object());
  if (!checked.ok()) return std::move(checked).failure();
  return &json.as_object();
}

Result<Object, std::string> entries_from_json(const Value& json) {
  const Object* entries = KESVO_TRY(entries_view_from_json(json));
  return *entries;
}

Adapter adapter_create(const Value& device, const Value& dpmap, const Value& rules) {
  Adapter a;
  const Value& strategies = rules["strategies"];
  const Value& local = device["local_strategy"];
  if (local.is_object()) {
    for (const Member& m : local.as_object()) {
      const Value& ls = m.value;
      std::string code = local_strategy_code(ls);
      // A local strategy from which no code is derived gets no entry, so its dpid can still
      // receive a "default" entry from dpmap below.
      if (code.empty()) continue;
      const Value& convert = ls["value_convert"];
      // A missing or falsy value_convert means "default". For example, value_convert "x" not
      // listed in rules["strategies"] records unsupported[dpid] = "x", and the entry uses
      // "default".
      std::string_view name = truthy(convert) ? convert.string_or_empty() : std::string_view("default");
      if (!listed(strategies, name)) {
        a.unsupported.set(m.key, Value(name));
        name = "default";
      }
      a.entries.set(m.key, make_entry(std::move(code), name, ls["config_item"]));
    }
  }
  if (dpmap.is_object()) {
    for (const Member& m : dpmap.as_object()) {
      // Local strategies take precedence; dpmap only adds dpids they left out, each with an empty
      // config object.
      if (a.entries.contains(m.key)) continue;
      a.entries.append_new(m.key, make_entry(std::string(m.value.string_or_empty()), "default", Value::object()));
    }
  }
  const Value& reported = device["status_range"];
  if (reported.is_object()) {
    for (const Member& m : reported.as_object()) {
      if (parse_kind(m.value["type"]) != DpKind::Enum) continue;
      // Only the "range" member of the DP's "values", read through EmbeddedJson, is kept.
      const EmbeddedJson spec(m.value["values"]);
      a.enum_ranges.set(m.key, (*spec)["range"]);
    }
  }
  return a;
}

Value adapter_read(AdapterView a, const Value& dps, const Value& rules) {
  Object out;
  // A batch that is not an object reads as an empty result.
  if (!dps.is_object()) return Value(std::move(out));
  for (const Member& m : dps.as_object()) {
    const Value* entry = a.entries->find(m.key);
    if (!entry) continue;
    auto read = strategy_read(entry_strategy(*entry), m.value, entry_config(*entry), rules);
    // A failed strategy conversion drops this DP silently; the rest of the batch continues.
    if (!read.ok()) continue;
    Value value = std::move(read).value();
    const std::string_view code = entry_code(*entry);
    const Value* remap = a.remaps->find(code);
    if (remap) {
      if (value.is_string()) {
        // Only string values are aliased: a raw word that has an alias entry becomes its engine
        // value before inversion.
        if (const Value* aliased = (*remap)["alias"].find(value.as_string())) value = *aliased;
      }
      value = remap_invert(*remap, std::move(value));
    }
    // With an enum range for the code, a value not strictly equal to one of its items, or any
    // value when the range is not an array, is dropped.
    if (const Value* range = a.enum_ranges->find(code)) {
      bool allowed = false;
      if (range->is_array()) {
        for (const Value& item : range->as_array()) {
          if (strict_equal(item, value)) {
            allowed = true;
            break;
          }
        }
      }
      if (!allowed) continue;
    }
    out.set(code, std::move(value));
  }
  return Value(std::move(out));
}

Result<Value> adapter_write(AdapterView a, std::span<const Value* const> commands) {
  Object out;
  // The first failing command ends the whole write; no partial object is returned.
  for (const Value* command : commands) KESVO_CHECK(write_one(a, *command, out));
  // An empty or absent command list also fails here.
  if (out.empty()) return fail(ErrorKind::Unsupported, "no dp for command");
  return Value(std::move(out));
}

Result<Value> adapter_write(AdapterView a, const Value& commands) {
  Object out;
  if (commands.is_array()) {
    for (const Value& command : commands.as_array()) KESVO_CHECK(write_one(a, command, out));
  }
  if (out.empty()) return fail(ErrorKind::Unsupported, "no dp for command");
  return Value(std::move(out));
}

void set_remap_bounds(Adapter& adapter, std::string_view code, const Value& device) {
  const Value* desc = device["status_range"].find(code);
  if (!desc) desc = device["function"].find(code);
  // Bounds are recorded only for Integer DPs; a description in "status_range" takes precedence
  // over one in "function".
  if (!desc || parse_kind((*desc)["type"]) != DpKind::Integer) return;
  const EmbeddedJson spec((*desc)["values"]);
  Array bounds;
  bounds.reserve(2);
  bounds.push_back((*spec)["min"]);
  bounds.push_back((*spec)["max"]);
  adapter.remaps[code].member("bounds") = Value(std::move(bounds));
}

Value remap_invert(const Value& remap, Value value) {
  if (!truthy(remap["invert"])) return value;
  if (value.is_bool()) return Value(!value.as_bool());
  if (value.is_number()) {
    const Value& bounds = remap["bounds"];
    if (bounds.is_array()) {
      const double lo = to_number(bounds.at(0));
      const double hi = to_number(bounds.at(1));
      // For example bounds [0, 1000] turn 250 into 750, and applying it again gives back 250,
      // which is why reading and writing share this function.
      return number_value(lo + hi - value.number_as_double());
    }
  }
  return value;
}

CommandSplit split_commands(AdapterView adapter, const Value& commands) {
  CommandSplit out;
  if (!commands.is_array()) return out;
  for (const Value& command : commands.as_array()) {
    // Each command scans the entries linearly for a matching code; the handled list points into
    // `commands`, which must outlive the split.
    const std::string_view code = command["code"].string_or_empty();
    bool known = false;
    for (const Member& m : *adapter.entries) {
      if (entry_code(m.value) == code) {
        known = true;
        break;
      }
    }
    if (known) {
      out.handled.push_back(&command);
    } else {
      out.unhandled.push_back(command["code"]);
    }
  }
  return out;
}

}  // namespace kesvo
