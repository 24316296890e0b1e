/*
 * Validates override-block content and stops at the first problem, which it returns as a plain
 * message. Property patches and converter declarations are first checked against fixed key lists,
 * and both then go through check_declaration for the member rules they share. Converter programs
 * go through check_program, which calls check_statement and recurses through "if" branches one
 * depth level at a time. The `final` flag is set for a device's effective block and turns on the
 * checks that need the whole block: required types and options, declared emit targets, and write
 * programs for writable properties.
 */
#include "patches/check.h"

#include <initializer_list>
#include <string_view>
#include <unordered_set>

#include "json/value_rules.h"

namespace kesvo {

namespace checks {

// A linear scan with exact, case-sensitive comparison.
bool among(std::string_view name, CheckNames names) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}
// Lets callers pass a braced list such as {"a", "b"}. The span views the list's storage, which
// lives until the end of the call.
bool among(std::string_view name, std::initializer_list<std::string_view> names) {
  return among(name, CheckNames(names.begin(), names.size()));
}

CheckResult failed(std::string message) { return fail_msg(std::move(message)); }

// The member-name check: an object whose members are all among `allowed`.
CheckResult check_names(const Value& v, CheckNames allowed) {
  if (!v.is_object()) return failed("must be object");
  for (const Member& m : v.as_object()) {
    if (!among(m.key, allowed)) return failed("unknown key " + m.key);
  }
  return {};
}

// A null pointer and "" both give false.
bool is_nonempty_string(const Value* v) { return v && v->is_string() && !v->as_string().empty(); }

bool is_negative(const Value& v) { return v.is_int() || (v.is_double() && v.as_double() < 0); }

}  // namespace checks

namespace {

using checks::among;
using checks::CheckNames;
using checks::check_names;
using checks::failed;
using checks::is_negative;
using checks::is_nonempty_string;

// A patch without "src" may only restyle or hide an existing property. A sourced patch
// (kSourcedPatchKeys) builds a property from a DP, so it also takes type, bounds, options and
// send.
constexpr std::string_view kPatchKeys[] = {"label", "class", "category", "unit", "series", "rw", "role", "hide"};
constexpr std::string_view kSourcedPatchKeys[] = {"src",    "type", "label", "class", "category", "unit", "series",
                                     "rw",     "role", "min",   "max",   "step",     "options", "send"};
constexpr std::string_view kDeclarationKeys[] = {"type", "label", "class", "category", "unit",    "series",   "rw",   "role",
                                    "min",  "max",   "step",  "options",  "requires", "group", "src"};
constexpr std::string_view kSendKeys[] = {"code", "value"};
constexpr std::string_view kIfKeys[] = {"if", "then", "else"};
constexpr std::string_view kSetKeys[] = {"set", "value"};
constexpr std::string_view kEmitKeys[] = {"emit", "value"};
constexpr std::string_view kTimerKeys[] = {"timer", "after"};
constexpr std::string_view kSendStatementKeys[] = {"send"};
constexpr std::string_view kLetKeys[] = {"let", "value"};

// Exact numeric order of two JSON numbers (integers of both signs and
// floats): every 64-bit integer is exactly representable in long double.
long double exact(const Value& v) {
  // Unsigned is tried before signed, so values above the signed range keep their value.
  if (v.is_uint()) return static_cast<long double>(v.as_uint());
  if (v.is_int()) return static_cast<long double>(v.as_int());
  return static_cast<long double>(v.as_double());
}

// The first segment of a "set" path: the text before the first "." of a
// string, or the first string of an array (empty when there is none).
std::string_view set_path_head(const Value& path) {
  // "state.a.b" gives "state". A string with no "." is returned whole, so "count" gives "count".
  if (path.is_string()) {
    std::string_view s = path.as_string();
    return s.substr(0, s.find('.'));
  }
  if (path.is_array()) {
    // Non-string segments are skipped: [1, "state"] gives "state".
    for (const Value& seg : path.as_array()) {
      if (seg.is_string()) return seg.as_string();
    }
  }
  return {};
}

CheckResult check_statement(const Value& st, const Value& props, int depth, bool final, bool full) {
  if (!st.is_object()) return failed("statement must be object");
  // This runs before the statement kind is chosen, and `full` is passed down into "if" branches,
  // so a reset program fails on emit, timer or send at any depth.
  if (!full && (st.find("emit") || st.find("timer") || st.find("send"))) {
    return failed("reset programs can only assign state");
  }
  // The kind is the first of if, set, emit, timer, send, let found, in that order. check_names
  // then rejects the keys of other kinds, so {"if": …, "set": …} fails with "unknown key set". The
  // condition itself is not inspected.
  if (st.find("if")) {
    KESVO_CHECK(check_names(st, kIfKeys));
    if (const Value* p = st.find("then")) KESVO_CHECK(check_program(*p, props, depth + 1, final, full));
    if (const Value* p = st.find("else")) KESVO_CHECK(check_program(*p, props, depth + 1, final, full));
    return {};
  }
  if (const Value* path = st.find("set")) {
    KESVO_CHECK(check_names(st, kSetKeys));
    // Only paths headed by "state" may be assigned: "state.x" and ["state", "x"] pass, while
    // "props.x" fails.
    if (set_path_head(*path) != "state") return failed("rules can assign only state slots");
    return {};
  }
  if (const Value* emit = st.find("emit")) {
    KESVO_CHECK(check_names(st, kEmitKeys));
    // Without final, only the name's shape is checked. With final, the name must be a declared
    // property, so a null props rejects every emit.
    if (!is_nonempty_string(emit) || (final && !props.find(emit->as_string()))) {
      return failed("emit: unknown property");
    }
    return {};
  }
  if (const Value* timer = st.find("timer")) {
    KESVO_CHECK(check_names(st, kTimerKeys));
    if (!is_nonempty_string(timer)) return failed("timer needs name");
    const Value* after = st.find("after");
    // "after" may be absent or null. Otherwise it must be a number that is_negative does not flag.
    if (after && !after->is_null() && !(after->is_number() && !is_negative(*after))) {
      return failed("invalid timer delay");
    }
    return {};
  }
  if (const Value* send = st.find("send")) {
    KESVO_CHECK(check_names(st, kSendStatementKeys));
    // A null send gets this message rather than check_names' "must be object".
    if (send->is_null()) return failed("send needs code and value");
    KESVO_CHECK(check_names(*send, kSendKeys));
    if (!send->find("code") || !send->find("value")) return failed("send needs code and value");
    return {};
  }
  if (const Value* name = st.find("let")) {
    KESVO_CHECK(check_names(st, kLetKeys));
    if (!is_nonempty_string(name)) return failed("let needs name");
    return {};
  }
  return failed("unknown rule statement");
}

}  // namespace

// Precondition: props is an object, since as_object is called without a check. A patch counts as
// sourced whenever it has a "src" member, even a non-string one; such a patch fails below with
// "src needs code".
CheckResult check_property_patches(const Value& props) {
  for (const Member& m : props.as_object()) {
    const Value& patch = m.value;
    if (!patch.is_object()) return failed("property patch must be object");
    const Value* src = patch.find("src");
    const bool sourced = src != nullptr;
    KESVO_CHECK(check_names(patch, sourced ? CheckNames(kSourcedPatchKeys) : CheckNames(kPatchKeys)));
    // typed follows sourced, so type, bounds and options are checked only on sourced patches.
    // final is false because a patch may leave out its type.
    KESVO_CHECK(check_declaration(patch, sourced, false));
    if (const Value* hide = patch.find("hide"); hide && !hide->is_bool()) return failed("hide needs bool");
    if (!sourced) {
      // An unsourced patch may only make a property read-only: rw false passes, while rw true or a
      // non-bool fails.
      if (const Value* rw = patch.find("rw"); rw && !(rw->is_bool() && !rw->as_bool())) {
        return failed("rw can only be false");
      }
      continue;
    }
    if (!is_nonempty_string(src)) return failed("src needs code");
    const Value* type = patch.find("type");
    // "event" passes check_declaration but is refused here for a sourced patch.
    if (type && !(type->is_string() && among(type->as_string(), {"text", "trigger", "binary", "number", "select"}))) {
      return failed("invalid property type");
    }
    const bool trigger = type && type->string_or_empty() == "trigger";
    // Trigger and send must come together: a trigger without send fails, and so does a send on any
    // other type.
    if (trigger != (patch.find("send") != nullptr)) return failed("trigger needs send");
  }
  return {};
}

CheckResult check_declarative(const Value& converter, bool final) {
  const Value* props = converter.is_object() ? converter.find("props") : nullptr;
  // Before final, a converter object may lack props. With final, props must exist and be an
  // object.
  const bool props_ok = props ? props->is_object() : (converter.is_object() && !final);
  if (!converter.is_object() || !props_ok) return failed("declarative converter and props must be objects");
  const Value* write = converter.find("write");
  if (write && !write->is_object()) return failed("write must be object");
  // declared is null when there are no props. Under final, every emit target and write key is then
  // unknown.
  const Value& declared = props ? *props : Value::null_value();
  if (props) {
    for (const Member& m : props->as_object()) {
      const Value& d = m.value;
      // "available" is refused by name. A declaration that is not an object gets the same message.
      if (m.key == "available" || !d.is_object()) return failed("invalid converter property");
      KESVO_CHECK(check_names(d, kDeclarationKeys));
      KESVO_CHECK(check_declaration(d, true, final));
      if (final) {
        // Writable means rw is truthy or the type is "trigger". Such a property needs a member of
        // the same name in write.
        const bool writable = truthy(d["rw"]) || d["type"].string_or_empty() == "trigger";
        if (writable && !(write && write->find(m.key))) {
          return failed("writable declarative property needs write program");
        }
      }
    }
  }
  // The update and timer programs are checked as full programs. reset is checked with full false,
  // so it may only assign state.
  if (const Value* p = converter.find("update")) KESVO_CHECK(check_program(*p, declared, 0, final, true));
  if (const Value* p = converter.find("timer")) KESVO_CHECK(check_program(*p, declared, 0, final, true));
  if (const Value* p = converter.find("reset")) KESVO_CHECK(check_program(*p, declared, 0, final, false));
  if (write) {
    for (const Member& m : write->as_object()) {
      // With final, every write program must target a declared property.
      if (final && !declared.find(m.key)) return failed("write: unknown property " + m.key);
      KESVO_CHECK(check_program(m.value, declared, 0, final, true));
    }
  }
  return {};
}

CheckResult check_declaration(const Value& object, bool typed, bool final) {
  // These string members are checked for every object. The early return on !typed then skips type,
  // bounds and options for unsourced patches.
  for (std::string_view member : {"label", "class", "category", "unit", "series", "role"}) {
    if (const Value* v = object.find(member); v && !v->is_string() && !v->is_null()) {
      return failed("property " + std::string(member) + ": needs string or null");
    }
  }
  if (const Value* category = object.find("category"); category && category->is_string()) {
    if (category->as_string() != "config" && category->as_string() != "diagnostic") return failed("invalid category");
  }
  if (const Value* series = object.find("series"); series && series->is_string()) {
    if (series->as_string() != "gauge" && series->as_string() != "counter") return failed("invalid series");
  }
  if (const Value* rw = object.find("rw"); rw && !rw->is_bool()) return failed("rw needs bool");
  if (!typed) return {};

  const Value* type = object.find("type");
  // Without final, type may be absent, but when present it must be one of the six names.
  if (final || type) {
    if (!type || !type->is_string() ||
        !among(type->as_string(), {"event", "binary", "number", "select", "trigger", "text"})) {
      return failed("invalid property type");
    }
  }
  const Value* min = object.find("min");
  const Value* max = object.find("max");
  const Value* step = object.find("step");
  if (min && !min->is_number()) return failed("min needs number");
  if (max && !max->is_number()) return failed("max needs number");
  if (step && !step->is_number()) return failed("step needs number");
  // step must be greater than 0, so 0 fails. Comparisons go through exact, so integer and float
  // values compare by value.
  if (step && !(exact(*step) > 0)) return failed("step must be positive");
  // Equal min and max pass. min 5 with max 3 fails.
  if (min && max && exact(*min) > exact(*max)) return failed("min exceeds max");
  const Value* options = object.find("options");
  if (options) {
    bool ok = options->is_array();
    if (ok) {
      for (const Value& o : options->as_array()) ok = ok && o.is_string();
    }
    if (!ok) return failed("options need array of strings");
    // The views point into the options' own strings, which outlive the set. ["a", "a"] fails.
    std::unordered_set<std::string_view> seen;
    seen.reserve(options->as_array().size());
    for (const Value& o : options->as_array()) {
      if (!seen.insert(o.as_string()).second) return failed("duplicate options");
    }
  }
  // A type reaching here with final is a valid string, because final forced the type check above.
  if (final && type) {
    const std::string_view t = type->as_string();
    if ((t == "select" || t == "event") && !options) return failed("select/event needs options");
  }
  return {};
}

CheckResult check_program(const Value& program, const Value& props, int depth, bool final, bool full) {
  // The depth check runs before the shape check, so recursion stops once depth passes
  // kMaxProgramDepth, whatever the content.
  if (depth > kMaxProgramDepth) return failed("rule nesting limit exceeded");
  if (!program.is_array()) return failed("rule program must be an array");
  for (const Value& st : program.as_array()) KESVO_CHECK(check_statement(st, props, depth, final, full));
  return {};
}

}  // namespace kesvo
