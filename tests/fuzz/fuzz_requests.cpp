// Requests from the tables of tests/cases, altered by the fuzz input.
//
// At start-up every request of every table becomes a template, and the rule
// packs the tables install are installed (each table's rules_id prefixed
// with the table's number, so that tables do not overwrite each other's
// packs). A rule-bound request whose pack is known also becomes a second
// template carrying the pack inline, so that the input reaches the pack's
// programs too. An operation on a driver handle carries the table's last
// "open" before it: the harness opens a fresh driver, runs the request on
// its handle and closes it again.
//
// An input: two bytes pick the template (little-endian, modulo the count);
// the rest is read by FuzzedDataProvider to pick nodes of the request and
// replace them (a generated JSON value, a notable scalar, raw bytes spliced
// into the request text), remove them, or add members. Input of two bytes
// runs the template unaltered. Requests that change the rule registry work
// on the scratch id "fz", which is removed after every input, so each input
// starts from the same state.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_writer.h"
#include "fuzz_support.h"

namespace {

using kesvo::Array;
using kesvo::Object;
using kesvo::Value;
using kesvo::fuzz::eval_checked;
using kesvo::fuzz::op_of;

constexpr std::string_view kScratchId = "fz";

struct Template {
  Value request;
  Value open;  // the "open" request giving the handle of a live operation, or null
  bool registry = false;  // install_rules / remove_rules: confined to the scratch id
};

std::vector<Template>* templates = nullptr;

// KESVO_FUZZ_PRINT=1: each request of an input is printed before it is sent
// (to turn a found input into a table case).
bool print_requests = false;

void show(const std::string& request) {
  if (print_requests) std::fprintf(stderr, "request: %s\n", request.c_str());
}

// Names that steer generated values towards what the engine looks at:
// operations, request and rule-pack members, expression operations,
// strategies, quirk operations and driver inputs.
constexpr std::string_view kWords[] = {
    // request operations and members
    "merge_rules", "install_rules", "remove_rules", "carry", "settings", "merge", "status_quirk", "check",
    "adapter_write", "strategy_write", "create", "handle", "on_update", "unused", "quirk_schema", "device_info",
    "classify", "read", "write", "adapter_create", "adapter_read", "strategy_read", "open", "drive", "view",
    "snapshot", "carry_handle", "close", "op", "rules", "rules_id", "base", "layers", "tolerant", "device",
    "driver", "input", "now", "old", "options", "plan", "status", "total", "action", "args", "slot", "changed",
    "timestamps", "entries", "consumed", "env", "platforms", "descriptor", "prop", "value", "state", "quirk",
    "adapter", "dps", "commands", "dpmap", "name", "config", "mappings",
    // devices, plans and rule packs
    "id", "product_id", "product_name", "category", "function", "status_range", "local_strategy",
    "value_convert", "status_code", "config_item", "type", "values", "min", "max", "scale", "step", "range",
    "Boolean", "Integer", "Enum", "String", "Json", "Raw", "Bitmap", "version", "entities", "templates",
    "functions", "quirks", "units", "host_units", "maps", "features", "constants", "cover_defaults",
    "cover_switches", "motion_property", "strategies", "meter_alarms", "table", "categories", "key",
    "composite", "kind", "variants", "steps", "role", "codes", "types", "required", "layout", "definition",
    "rw", "fields", "bind", "actions", "command", "when", "platform", "require", "identity", "roles",
    "depends_on", "slot_kind", "update_all", "report_type", "spec", "code", "device_settings", "props",
    "available", "options", "unit", "label", "ops", "mode", "dpid", "meta", "mapping", "manufacturer", "model",
    "enumMappingMap", "statusFormat", "block", "plans",
    // driver inputs
    "connected", "disconnected", "message", "timer", "describe",
    // expression operations
    "literal", "if", "and", "or", "coalesce", "get", "let", "record", "error", "call", "map", "filter", "find",
    "count", "any", "all", "flags", "eq", "ne", "lt", "le", "gt", "ge", "same", "not", "truthy", "is_null",
    "is_number", "is_integer", "type_of", "some", "add", "sub", "mul", "div", "num", "floor",
    "round_half_even", "remap", "bit_test", "flag", "hex", "hex_ints", "len", "lower", "capitalize",
    "trim_start", "trim_end", "starts_with", "ends_with", "contains", "replace", "to_string", "str_concat",
    "text", "parse_json", "list", "zip", "concat", "flatten", "object", "keys", "without", "index_of",
    "lookup", "sort", "b64_utf8", "b64_utf16be", "electricity_b64", "electricity_hex", "hs_to_rgb_hex",
    "rgb_hex_to_hs", "path", "condition", "then", "else", "message", "items", "var",
    // strategies and quirk operations
    "default", "enum", "dj_v1_hsv_alg", "cz_timer1_alg", "hb_range_v1", "db_v1_params", "DefineDp",
    "SetCategory", "MapInitialStatus",
    // strings the strategies and decoders read
    "AX8B4AJY", "CJ0AA+gAAfQ=", "00ff00", "000003e803e8", "{\"min\":0,\"max\":100,\"scale\":0,\"step\":1}",
    "{\"range\":[\"open\",\"stop\",\"close\"]}", "{}", "",
};

const Value& notable(size_t i) {
  static const std::vector<Value> values = [] {
    std::vector<Value> v;
    v.emplace_back(nullptr);
    v.emplace_back(true);
    v.emplace_back(false);
    v.push_back(Value::from_u64(0));
    v.push_back(Value::from_u64(1));
    v.push_back(Value::from_i64(-1));
    v.push_back(Value::from_u64(255));
    v.push_back(Value::from_u64(256));
    v.push_back(Value::from_u64(65535));
    v.push_back(Value::from_u64(2147483648u));
    v.push_back(Value::from_u64(4294967296u));
    v.push_back(Value::from_u64(9007199254740993u));
    v.push_back(Value::from_u64(9223372036854775808u));
    v.push_back(Value::from_u64(std::numeric_limits<uint64_t>::max()));
    v.push_back(Value::from_i64(std::numeric_limits<int64_t>::min()));
    v.push_back(Value::from_double(0.5));
    v.push_back(Value::from_double(-0.0));
    v.push_back(Value::from_double(1e16));
    v.push_back(Value::from_double(1e308));
    v.push_back(Value::from_double(-1e308));
    v.push_back(Value::from_double(5e-324));
    v.push_back(Value::from_double(1.8446744073709552e19));
    v.push_back(Value::from_double(-9.2233720368547758e18));
    v.push_back(Value::from_double(2147483647.5));
    v.emplace_back("");
    v.emplace_back("\xe2\x82\xac\xf0\x9f\x98\x80");
    v.emplace_back(std::string("a\0b", 3));
    v.push_back(Value::array());
    v.push_back(Value::object());
    return v;
  }();
  return values[i % values.size()];
}

std::string_view word(FuzzedDataProvider& fdp) {
  return kWords[fdp.ConsumeIntegralInRange<size_t>(0, std::size(kWords) - 1)];
}

// A string from the input's bytes, valid UTF-8: bytes above 0x7F stand for
// one of a few multi-byte characters.
std::string text(FuzzedDataProvider& fdp) {
  static constexpr std::string_view kWide[] = {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xef\xbf\xbf",
                                               "\xed\x9f\xbf", "\xc2\x80"};
  const std::string raw = fdp.ConsumeRandomLengthString(64);
  std::string out;
  for (unsigned char c : raw) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += kWide[c % std::size(kWide)];
    }
  }
  return out;
}

Value generate(FuzzedDataProvider& fdp, int depth) {
  switch (fdp.ConsumeIntegralInRange<int>(0, depth > 0 ? 10 : 6)) {
    case 0: return Value(nullptr);
    case 1: return Value(fdp.ConsumeBool());
    case 2: return Value::from_i64(fdp.ConsumeIntegralInRange<int64_t>(-1000, 100000));
    case 3: {
      if (fdp.ConsumeBool()) return Value::from_u64(fdp.ConsumeIntegral<uint64_t>());
      return Value::from_i64(fdp.ConsumeIntegral<int64_t>());
    }
    case 4: {
      const double d = fdp.ConsumeFloatingPoint<double>();
      return std::isfinite(d) ? Value::from_double(d) : Value::from_double(0.25);
    }
    case 5: return Value(word(fdp));
    case 6: return fdp.ConsumeBool() ? Value(text(fdp)) : notable(fdp.ConsumeIntegral<uint8_t>());
    case 7: {
      Array items;
      const int n = fdp.ConsumeIntegralInRange<int>(0, 4);
      for (int i = 0; i < n; ++i) items.push_back(generate(fdp, depth - 1));
      return Value(std::move(items));
    }
    case 8: {
      Object o;
      const int n = fdp.ConsumeIntegralInRange<int>(0, 4);
      for (int i = 0; i < n; ++i) o.set(word(fdp), generate(fdp, depth - 1));
      return Value(std::move(o));
    }
    case 9: {
      // An expression node: {"op": name, "args": [...]} with a member or two.
      Object o;
      o.set("op", Value(word(fdp)));
      Array args;
      const int n = fdp.ConsumeIntegralInRange<int>(0, 3);
      for (int i = 0; i < n; ++i) args.push_back(generate(fdp, depth - 1));
      o.set("args", Value(std::move(args)));
      if (fdp.ConsumeBool()) o.set(word(fdp), generate(fdp, depth - 1));
      return Value(std::move(o));
    }
    default: {
      Object o;
      o.set("op", Value("get"));
      o.set("path", Value(std::string(word(fdp)) + "." + std::string(word(fdp))));
      return Value(std::move(o));
    }
  }
}

constexpr std::string_view kSpliceMark = "\"@@kesvo-fuzz-splice@@\"";

// Alters the request; returns the raw text to splice in place of the mark,
// if a splice was chosen.
bool mutate(Value& request, FuzzedDataProvider& fdp, bool allow_splice, std::string& splice) {
  const int rounds = fdp.ConsumeIntegralInRange<int>(1, 4);
  for (int r = 0; r < rounds && fdp.remaining_bytes() > 0; ++r) {
    Value* parent = nullptr;
    size_t index = 0;
    Value* node = &request;
    const int depth = fdp.ConsumeIntegralInRange<int>(0, 14);
    for (int d = 0; d < depth; ++d) {
      if (node->is_object() && !node->as_object().empty()) {
        index = fdp.ConsumeIntegralInRange<size_t>(0, node->as_object().size() - 1);
        parent = node;
        node = &node->as_object().member_at(index).value;
      } else if (node->is_array() && !node->as_array().empty()) {
        index = fdp.ConsumeIntegralInRange<size_t>(0, node->as_array().size() - 1);
        parent = node;
        node = &node->as_array()[index];
      } else {
        break;
      }
    }
    switch (fdp.ConsumeIntegralInRange<int>(0, 7)) {
      case 0: *node = generate(fdp, 3); break;
      case 1:
        if (allow_splice) {
          *node = Value(kSpliceMark.substr(1, kSpliceMark.size() - 2));
          splice = fdp.ConsumeRandomLengthString(512);
          return true;
        }
        *node = generate(fdp, 2);
        break;
      case 2:
        if (parent && parent->is_object()) {
          parent->as_object().erase(parent->as_object().member_at(index).key);
        } else if (parent && parent->is_array()) {
          Array& a = parent->as_array();
          a.erase(a.begin() + static_cast<std::ptrdiff_t>(index));
        } else {
          *node = Value(nullptr);
        }
        break;
      case 3: *node = notable(fdp.ConsumeIntegral<uint8_t>()); break;
      case 4:
        if (node->is_object()) {
          node->as_object().set(word(fdp), generate(fdp, 2));
        } else if (node->is_array()) {
          node->as_array().push_back(generate(fdp, 2));
        } else {
          *node = generate(fdp, 1);
        }
        break;
      case 5:
        if (node->is_string()) {
          *node = fdp.ConsumeBool() ? Value(word(fdp)) : Value(std::string(node->as_string()) + text(fdp));
        } else {
          *node = Value(text(fdp));
        }
        break;
      case 6:
        if (node->is_number()) {
          const double d = node->number_as_double();
          switch (fdp.ConsumeIntegralInRange<int>(0, 4)) {
            case 0: *node = Value::from_double(d + 1); break;
            case 1: *node = Value::from_double(-d); break;
            case 2: *node = Value::from_double(d * 1e10); break;
            case 3: *node = Value::from_double(d / 3); break;
            default: *node = Value::from_i64(fdp.ConsumeIntegral<int32_t>()); break;
          }
        } else {
          *node = notable(fdp.ConsumeIntegral<uint8_t>());
        }
        break;
      default:
        // Nest a copy of the enclosing value: deep and repeated structure.
        if (parent) {
          Value copy = *parent;
          *node = std::move(copy);
        }
        break;
    }
  }
  return false;
}

// A request that changes the registry touches only the scratch id.
void confine(Value& request) {
  const std::string_view op = op_of(request);
  if (op == "install_rules" || op == "remove_rules") request.member("rules_id") = Value(kScratchId);
}

uint64_t open_driver(const Value& open) {
  const std::string text = kesvo::to_json(open);
  show(text);
  const Value reply = eval_checked(text);
  const Value& handle = reply["value"]["handle"];
  return handle.is_uint() ? handle.as_uint() : 0;
}

void close_driver(uint64_t handle) {
  if (handle != 0) eval_checked("{\"op\":\"close\",\"handle\":" + std::to_string(handle) + "}");
}

bool is_live(std::string_view op) {
  return op == "drive" || op == "view" || op == "snapshot" || op == "carry_handle" || op == "close";
}

std::vector<std::filesystem::path> case_files(const std::string& root) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->path().extension() == ".jsonl") files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

void load_templates() {
  templates = new std::vector<Template>();
  const char* env = std::getenv("KESVO_FUZZ_CASES");
  const std::string root = env && *env ? env : KESVO_FUZZ_CASES;
  const std::vector<std::filesystem::path> files = case_files(root);
  std::vector<Template> inline_variants;
  for (size_t f = 0; f < files.size(); ++f) {
    std::ifstream in(files[f]);
    const std::string prefix = "t" + std::to_string(f) + ":";
    std::vector<std::pair<std::string, Value>> packs;  // renamed id -> pack
    Value last_open;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line.rfind("//", 0) == 0) continue;
      auto parsed = kesvo::read_json(line);
      if (!parsed.ok()) continue;
      const Value* request = parsed.value().find("request");
      if (!request || !request->is_object()) continue;
      Template t;
      t.request = *request;
      const std::string op(op_of(t.request));
      if (Value* id = t.request.find("rules_id"); id && id->is_string()) *id = Value(prefix + std::string(id->as_string()));
      if (op == "install_rules") {
        eval_checked(kesvo::to_json(t.request));
        const std::string id(t.request["rules_id"].string_or_empty());
        std::erase_if(packs, [&](const auto& p) { return p.first == id; });
        packs.emplace_back(id, t.request["rules"]);
      }
      if (op == "install_rules" || op == "remove_rules") {
        t.registry = true;
        confine(t.request);
      }
      if (is_live(op)) {
        if (last_open.is_null()) continue;
        t.open = last_open;
      }
      if (op == "open") last_open = t.request;
      // The same request with its pack inline.
      if (!t.registry && t.request.find("rules") == nullptr) {
        const std::string_view id = t.request["rules_id"].string_or_empty();
        for (const auto& [name, pack] : packs) {
          if (name != id) continue;
          Template v = t;
          v.request.as_object().erase("rules_id");
          v.request.as_object().set("rules", pack);
          inline_variants.push_back(std::move(v));
        }
      }
      templates->push_back(std::move(t));
    }
  }
  for (Template& t : inline_variants) templates->push_back(std::move(t));
  if (templates->empty()) {
    std::fprintf(stderr, "no request templates under %s\n", root.c_str());
    std::abort();
  }
  std::fprintf(stderr, "kesvo_fuzz_requests: %zu templates from %zu tables\n", templates->size(), files.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  const char* print = std::getenv("KESVO_FUZZ_PRINT");
  print_requests = print && *print && std::string_view(print) != "0";
  load_templates();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t pick = (static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8) % templates->size();
  const Template& t = (*templates)[pick];
  FuzzedDataProvider fdp(data + 2, size - 2);

  Value request = t.request;
  std::string splice;
  const bool spliced = fdp.remaining_bytes() > 0 && mutate(request, fdp, !t.registry, splice);
  confine(request);

  // A live operation runs on drivers opened for this input alone.
  uint64_t handle = 0;
  uint64_t old = 0;
  if (!t.open.is_null()) {
    handle = open_driver(t.open);
    if (Value* h = request.find("handle"); h && h->is_uint()) *h = Value::from_u64(handle);
    if (Value* o = request.find("old"); o && o->is_uint()) {
      old = open_driver(t.open);
      *o = Value::from_u64(old);
    }
  }

  std::string text = kesvo::to_json(request);
  if (spliced) {
    const size_t at = text.find(kSpliceMark);
    if (at != std::string::npos) text.replace(at, kSpliceMark.size(), splice);
  }
  // A spliced request that now reads as a registry change is confined too.
  auto reread = kesvo::read_json(text.c_str());
  if (reread.ok() && spliced) {
    Value& r = reread.value();
    const std::string_view op = op_of(r);
    if (op == "install_rules" || op == "remove_rules") {
      confine(r);
      text = kesvo::to_json(r);
    }
  }

  show(text);
  char* reply = kesvo_engine_eval(text.c_str());
  const Value parsed = kesvo::fuzz::check_envelope(reply);
  kesvo_engine_free(reply);
  if (reread.ok()) kesvo::fuzz::undo_effects(reread.value(), parsed);

  close_driver(handle);
  close_driver(old);
  eval_checked("{\"op\":\"remove_rules\",\"rules_id\":\"fz\"}");
  return 0;
}
