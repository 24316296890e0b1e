// A test file is one JSON object (docs/authoring.md has the whole format):
//
//   {"pack": "home-pack.json", "device": "lamp.json", "options": {...},
//    "tests": [{"name": "dims", "steps": [
//       {"now": 0, "input": {"type": "connected"}, "outputs": [...]},
//       {"now": 1, "input": {"type": "command", "prop": "brightness", "value": 750},
//        "outputs": [...], "view": {"dps": {...}}}]}]}
//
// "pack" and "device" are a file name (relative to the test file) or the
// JSON itself. Each test opens a live driver, steps it and closes it; a test
// may also hold "classify" (the expected plans of the device) and "checks"
// (command checks against the driver's descriptor). Every expectation is
// compared with what the engine answers, member by member in order, and the
// first difference is shown. With --update the expectations are replaced by
// the answers and the file is written again.
#include "pack_test.h"

#include <cstdio>
#include <string>
#include <utility>

#include "json/json.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "kesvo_engine.h"
#include "lint.h"
#include "locate.h"
#include "tool_io.h"

namespace kesvo::tool {

namespace {

constexpr const char* kTestUsage =
    "usage: kesvo test TEST.json... [--update]\n"
    "\n"
    "Runs rule-pack tests: each file names a rule pack and a device, and lists\n"
    "tests whose steps drive a live driver and say what it must answer (outputs,\n"
    "view members, plans, command checks). A failing expectation is shown as the\n"
    "first member where the answer differs. The last line counts the tests:\n"
    "N passed, M failed. docs/authoring.md describes the format.\n"
    "\n"
    "options:\n"
    "  --update    replace every expectation by the engine's answer and write\n"
    "              the files again (then check the difference before committing)\n"
    "  -h, --help  show this text\n"
    "\n"
    "exit status: 0 all tests passed (or were updated); 1 a test failed;\n"
    "2 a file could not be read or written, or a wrong command line\n";

// One engine request through the C interface; the reply envelope parsed.
Value engine(const Value& request) {
  // The reply is released through kesvo_engine_free once parsed. A reply that doesn't parse
  // becomes a default Value.
  const std::string text = to_json(request);
  char* reply = kesvo_engine_eval(text.c_str());
  auto parsed = read_json(reply);
  kesvo_engine_free(reply);
  return parsed.ok() ? std::move(parsed).value() : Value();
}

// Members keep the given order, which matters because replies are compared member by member.
Value object_of(std::initializer_list<std::pair<std::string_view, Value>> members) {
  Object o;
  for (const auto& [k, v] : members) o.append_new(k, v);
  return Value(std::move(o));
}

// One escaped token with its leading '/', for extending a pointer during comparison.
std::string pointer_token(std::string_view token) {
  std::string p;
  append_pointer_token(p, token);
  return p;
}

std::string shown(const Value& v) {
  std::string s = to_json(v);
  // Example: a 250-byte value is shown as its first 197 bytes plus "...", 200 bytes in all.
  if (s.size() > 200) s = s.substr(0, 197) + "...";
  return s;
}

// The first difference between an expectation and an answer, as
// "POINTER: expected X, got Y"; empty when they agree. Objects must hold the
// same members in the same order (the order is part of every reply).
std::string difference(const Value& expected, const Value& got, const std::string& at) {
  if (expected.is_object() && got.is_object()) {
    const Object& e = expected.as_object();
    const Object& g = got.as_object();
    // Runs to the longer object, so a missing or extra trailing member is reported too.
    for (size_t i = 0; i < e.size() || i < g.size(); ++i) {
      if (i >= g.size()) return at + pointer_token(e.member_at(i).key) + ": expected " + shown(e.member_at(i).value) + ", got no member";
      if (i >= e.size()) return at + pointer_token(g.member_at(i).key) + ": unexpected member, got " + shown(g.member_at(i).value);
      const Member& em = e.member_at(i);
      const Member& gm = g.member_at(i);
      // When the keys differ at the same position, the difference is reported without comparing
      // the values.
      if (em.key.view() != gm.key.view()) {
        return at + pointer_token(em.key) + ": expected member \"" + em.key.str() + "\" here, got member \"" +
               gm.key.str() + "\"";
      }
      std::string d = difference(em.value, gm.value, at + pointer_token(em.key));
      if (!d.empty()) return d;
    }
    return {};
  }
  if (expected.is_array() && got.is_array()) {
    const Array& e = expected.as_array();
    const Array& g = got.as_array();
    // The shared items are compared first, so a differing item is reported before any difference
    // in length.
    for (size_t i = 0; i < e.size() && i < g.size(); ++i) {
      std::string d = difference(e[i], g[i], at + "/" + std::to_string(i));
      if (!d.empty()) return d;
    }
    if (e.size() != g.size()) {
      const size_t i = std::min(e.size(), g.size());
      if (i < e.size()) return at + "/" + std::to_string(i) + ": expected " + shown(e[i]) + ", got no item";
      return at + "/" + std::to_string(i) + ": unexpected item, got " + shown(g[i]);
    }
    return {};
  }
  // Scalars, and values of different kinds, are compared by their JSON text; an object against an
  // array always differs here.
  if (to_json(expected) != to_json(got)) {
    // At the top level the pointer is empty, so no "POINTER: " prefix is written.
    return (at.empty() ? std::string() : at + ": ") + "expected " + shown(expected) + ", got " + shown(got);
  }
  return {};
}

// One line, with a space after every comma and colon.
std::string spaced(const Value& v) {
  if (v.is_array()) {
    std::string out = "[";
    // out.size() > 1 means an item already follows the "[".
    for (const Value& item : v.as_array()) out += (out.size() > 1 ? ", " : "") + spaced(item);
    return out + "]";
  }
  if (v.is_object()) {
    std::string out = "{";
    for (const Member& m : v.as_object()) {
      if (out.size() > 1) out += ", ";
      write_json_string(m.key, out);
      out += ": " + spaced(m.value);
    }
    return out + "}";
  }
  return to_json(v);
}

// Writes a value for people: one member or item per line, except that an
// object or array that fits the line stays on one line.
void pretty(const Value& v, std::string& out, size_t indent) {
  std::string compact = spaced(v);
  // Scalars, empty containers and any value whose one-line form fits with its indent in 100
  // columns stay on one line. Example: at indent 4, a 96-byte form fits.
  if ((!v.is_object() && !v.is_array()) || compact.size() + indent <= 100 ||
      (v.is_object() && v.as_object().empty()) || (v.is_array() && v.as_array().empty())) {
    out += compact;
    return;
  }
  // Items are indented two more than their parent; the closing bracket goes back to the parent's
  // indent.
  const std::string pad(indent + 2, ' ');
  if (v.is_array()) {
    out += "[\n";
    bool first = true;
    for (const Value& item : v.as_array()) {
      if (!first) out += ",\n";
      first = false;
      out += pad;
      pretty(item, out, indent + 2);
    }
    out += "\n" + std::string(indent, ' ') + "]";
    return;
  }
  out += "{\n";
  bool first = true;
  for (const Member& m : v.as_object()) {
    if (!first) out += ",\n";
    first = false;
    out += pad;
    write_json_string(m.key, out);
    out += ": ";
    pretty(m.value, out, indent + 2);
  }
  out += "\n" + std::string(indent, ' ') + "}";
}

std::string directory_of(std::string_view file) {
  const size_t slash = file.rfind('/');
  // The trailing slash is kept so a name can be appended directly. A bare file name gives "", so
  // paths resolve from the working directory.
  return slash == std::string_view::npos ? std::string() : std::string(file.substr(0, slash + 1));
}

// Totals over every file of one command line.
struct Counts {
  int passed = 0;
  int failed = 0;
};

// Holds one test file. It reads and checks the file, installs its pack, runs each test, removes
// the pack, and writes the file back when updating changed anything.
class TestFile {
 public:
  TestFile(std::string_view name, bool update) : name_(name), update_(update) {}

  // False when the file could not be run at all (already reported).
  bool run(Counts& counts) {
    std::string text;
    if (!read_file(name_, text)) {
      std::fprintf(stderr, "%s: cannot read the file\n", name_.c_str());
      return false;
    }
    auto parsed = read_json(text);
    if (!parsed.ok()) {
      std::fprintf(stderr, "%s\n", located_reader_message(name_, parsed.error()).c_str());
      return false;
    }
    doc_ = std::move(parsed).value();
    if (!doc_.is_object() || !doc_["tests"].is_array()) {
      std::fprintf(stderr, "%s: a test file is an object with a \"tests\" array\n", name_.c_str());
      return false;
    }
    Value pack;
    if (!load(doc_["pack"], "pack", pack)) return false;
    // Derived from the file name, so each file's pack is installed under its own id.
    rules_id_ = "kesvo-test:" + name_;
    const Value installed = engine(object_of({{"op", Value("install_rules")}, {"rules_id", Value(rules_id_)},
                                              {"rules", pack}}));
    // Only an explicit false rejects the pack; a reply without a boolean ok lets the tests run.
    if (installed["ok"].is_bool() && !installed["ok"].as_bool()) {
      std::fprintf(stderr, "%s: the pack does not install: %s\n", name_.c_str(),
                   std::string(installed["error"].string_or_empty()).c_str());
      return false;
    }
    // Mutable access, so run_test can write answers back into doc_ under --update.
    Array& tests = doc_.member("tests").as_array();
    for (size_t i = 0; i < tests.size(); ++i) {
      if (run_test(tests[i], i)) {
        ++counts.passed;
      } else {
        ++counts.failed;
      }
    }
    // Runs after every test, whatever the results.
    engine(object_of({{"op", Value("remove_rules")}, {"rules_id", Value(rules_id_)}}));
    // Written only when some expectation actually changed, so an --update that matches everything
    // leaves the file as it was.
    if (update_ && changed_) {
      std::string out;
      pretty(doc_, out, 0);
      out += "\n";
      if (!write_file(name_, out)) {
        std::fprintf(stderr, "%s: cannot write the file\n", name_.c_str());
        return false;
      }
      std::printf("%s: updated\n", name_.c_str());
    }
    return true;
  }

 private:
  // A member that is a file name (relative to the test file) or the JSON
  // itself.
  bool load(const Value& v, const char* what, Value& out) {
    if (!v.is_string()) {
      out = v;
      return true;
    }
    // An absolute path is used as it is; any other path resolves from the test file's directory.
    const std::string path = v.as_string().front() == '/' ? std::string(v.as_string())
                                                           : directory_of(name_) + std::string(v.as_string());
    std::string text;
    if (!read_file(path, text)) {
      std::fprintf(stderr, "%s: cannot read the %s %s\n", name_.c_str(), what, path.c_str());
      return false;
    }
    auto parsed = read_json(text);
    if (!parsed.ok()) {
      std::fprintf(stderr, "%s (the %s of %s)\n", located_reader_message(path, parsed.error()).c_str(), what,
                   name_.c_str());
      return false;
    }
    out = std::move(parsed).value();
    return true;
  }

  // The test's own member, or the file's.
  const Value& setting(const Value& test, std::string_view member) {
    // A test's own device, options or env overrides the file-level one.
    if (const Value* v = test.find(member)) return *v;
    return doc_[member];
  }

  void fail(const std::string& test, const std::string& where, const std::string& what) {
    std::printf("FAIL %s: %s: %s: %s\n", name_.c_str(), test.c_str(), where.c_str(), what.c_str());
  }

  // Compares one expectation, or replaces it with the answer when updating.
  bool expect(Value& holder, std::string_view member, const Value& got, const std::string& test,
              const std::string& where) {
    // An absent member means no expectation: it passes and is not added under --update. The
    // const_cast reaches a member of the mutable holder through find.
    Value* expected = holder.is_object() ? const_cast<Value*>(holder.find(member)) : nullptr;
    if (!expected) return true;
    if (update_) {
      // The value is replaced either way; changed_ is set only when its text differs.
      if (to_json(*expected) != to_json(got)) changed_ = true;
      *expected = got;
      return true;
    }
    const std::string d = difference(*expected, got, "");
    if (d.empty()) return true;
    // The member is added to the location unless it is the location itself, as with "classify".
    fail(test, where == member ? where : where + ": " + std::string(member), d);
    return false;
  }

  bool run_test(Value& test, size_t index) {
    // Unnamed tests are called by 1-based position, such as "#3".
    std::string name = test["name"].is_string() ? std::string(test["name"].as_string()) : "#" + std::to_string(index + 1);
    Value device;
    if (!load(setting(test, "device"), "device", device)) {
      fail(name, "device", "cannot be loaded");
      return false;
    }
    const Value& options = setting(test, "options");
    bool ok = true;

    if (test.find("classify")) {
      Object req;
      req.append_new("op", Value("classify"));
      req.append_new("rules_id", Value(rules_id_));
      req.append_new("device", device);
      if (const Value& env = setting(test, "env"); !env.is_null()) req.append_new("env", env);
      const Value reply = engine(Value(std::move(req)));
      // When the engine fails, the "classify" expectation is not compared.
      if (!reply["ok"].as_bool()) {
        fail(name, "classify", "the engine answers " + shown(reply["error"]));
        ok = false;
      } else {
        ok &= expect(test, "classify", reply["value"], name, "classify");
      }
    }

    Object open;
    open.append_new("op", Value("open"));
    open.append_new("rules_id", Value(rules_id_));
    open.append_new("device", device);
    if (!options.is_null()) open.append_new("options", options);
    const Value opened = engine(Value(std::move(open)));
    if (!opened["ok"].as_bool()) {
      // A test may expect the open to fail.
      if (test.find("open_error")) return expect(test, "open_error", opened["error"], name, "open") && ok;
      fail(name, "open", "the engine answers " + shown(opened["error"]));
      return false;
    }
    // The same handle serves every drive, view and close of this test.
    const Value handle = opened["value"]["handle"];

    if (test.find("steps") && test["steps"].is_array()) {
      Array& steps = test.member("steps").as_array();
      for (size_t i = 0; i < steps.size(); ++i) {
        Value& step = steps[i];
        const std::string where = "step " + std::to_string(i + 1);
        if (!step.is_object()) {
          fail(name, where, "a step is an object");
          ok = false;
          continue;
        }
        if (step.find("input")) {
          Object req;
          req.append_new("op", Value("drive"));
          req.append_new("handle", handle);
          // A step without "now" is driven at time 0.
          req.append_new("now", step.find("now") ? step["now"] : Value(0));
          req.append_new("input", step["input"]);
          const Value reply = engine(Value(std::move(req)));
          if (!reply["ok"].as_bool()) {
            if (step.find("error")) {
              ok &= expect(step, "error", reply["error"], name, where);
            } else {
              fail(name, where, "the engine answers " + shown(reply["error"]));
              ok = false;
            }
          } else {
            const Value& value = reply["value"];
            // A successful step that expects an error is compared against a null Value, so it
            // fails unless the expectation is null.
            if (step.find("error")) ok &= expect(step, "error", Value(), name, where);
            // A step with no expectation at all gets its outputs recorded under --update;
            // otherwise only members already present are compared or replaced.
            const bool expects = step.find("outputs") || step.find("linked") || step.find("synced") ||
                                 step.find("timers") || step.find("view") || step.find("error");
            if (update_ && !expects) {
              step.member("outputs") = value["outputs"];
              changed_ = true;
            }
            // Each missing member passes, so a step checks only what it lists.
            for (std::string_view m : {"linked", "synced", "timers", "outputs"}) ok &= expect(step, m, value[m], name, where);
          }
        }
        // Driven by the members of the answer, so the expected view may list only some of them;
        // members absent from the answer are not checked.
        if (const Value* view = step.find("view"); view && view->is_object()) {
          const Value reply = engine(object_of({{"op", Value("view")}, {"handle", handle}}));
          Value& expected_view = step.member("view");
          for (const Member& m : reply["value"].as_object()) {
            ok &= expect(expected_view, m.key, m.value, name, where + ": view");
          }
        }
      }
    }

    if (test.find("checks") && test["checks"].is_array()) {
      // All checks use the descriptor from one view taken after the steps.
      const Value viewed = engine(object_of({{"op", Value("view")}, {"handle", handle}}));
      Array& checks = test.member("checks").as_array();
      for (size_t i = 0; i < checks.size(); ++i) {
        Value& check = checks[i];
        Object req;
        req.append_new("op", Value("check"));
        req.append_new("descriptor", viewed["value"]["descriptor"]);
        req.append_new("state", check.find("state") ? check["state"] : Value::object());
        req.append_new("prop", check["prop"]);
        req.append_new("value", check["value"]);
        const Value reply = engine(Value(std::move(req)));
        // An engine error becomes {"error": ...}, so it can be expected like any answer.
        const Value got = reply["ok"].as_bool() ? reply["value"] : object_of({{"error", reply["error"]}});
        if (update_ && !check.find("expect")) {
          check.member("expect") = got;
          changed_ = true;
        }
        ok &= expect(check, "expect", got, name, "check " + std::to_string(i + 1));
      }
    }

    // Reached even when steps failed; an open that failed returned earlier without a close.
    engine(object_of({{"op", Value("close")}, {"handle", handle}}));
    return ok;
  }

  std::string name_;
  bool update_;
  bool changed_ = false;
  Value doc_;
  std::string rules_id_;
};

}  // namespace

int run_pack_tests(const std::vector<std::string_view>& args) {
  bool update = false;
  std::vector<std::string_view> files;
  for (std::string_view a : args) {
    if (a == "-h" || a == "--help") {
      std::fputs(kTestUsage, stdout);
      return 0;
    }
    if (a == "--update") {
      update = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("test", "unknown option " + std::string(a));
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) return usage_error("test", "no test file named");
  Counts counts;
  bool unreadable = false;
  for (std::string_view f : files) {
    // Each file gets a fresh TestFile, and one that cannot run doesn't stop the rest.
    if (!TestFile(f, update).run(counts)) unreadable = true;
  }
  std::printf("%d passed, %d failed\n", counts.passed, counts.failed);
  // A summary that could not be written counts as an output failure, status 2.
  if (std::fflush(stdout) != 0) return 2;
  // Status 2 wins over test failures.
  if (unreadable) return 2;
  return counts.failed == 0 ? 0 : 1;
}

}  // namespace kesvo::tool
