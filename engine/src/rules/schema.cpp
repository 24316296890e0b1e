/*
 * Compiles a JSON Schema document into a graph of SchemaNode records and validates JSON values
 * against it. CompiledSchema owns the schema document, and compile follows "$ref" chains.
 * compile_resolved memoises one node per schema object, so shared and recursive definitions are
 * built once. Validator walks the value and the node graph together, keeping the path as segments;
 * it either stops at the first problem or, in collecting mode, records each problem with its JSON
 * pointer. embedded_schema compiles the built-in rule-pack schema once and offers a full root and
 * a relaxed root without its top-level "required".
 */
#include "rules/schema.h"

#include <functional>
#include <optional>

#include "core/platform.h"
#include "core/utf8.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "json/value_rules.h"
#include "rule_pack_schema_json.h"

namespace kesvo {

namespace {

// Only these five type names are understood. compile_resolved reads "type" only when it is a
// string, so an array of types is not read at all.
SchemaNode::Type parse_type(std::string_view t) {
  using T = SchemaNode::Type;
  if (t == "object") return T::Object;
  if (t == "array") return T::Array;
  if (t == "string") return T::String;
  if (t == "number") return T::Number;
  if (t == "boolean") return T::Boolean;
  return T::Never;  // any other type name never matches
}

bool has_type(const Value& v, SchemaNode::Type t) {
  using T = SchemaNode::Type;
  switch (t) {
    case T::Any: return true;
    case T::Object: return v.is_object();
    case T::Array: return v.is_array();
    case T::String: return v.is_string();
    case T::Number: return v.is_number();
    case T::Boolean: return v.is_bool();
    case T::Never: return false;
  }
  return false;
}

// A hash consistent with strict_equal: integers by value, floats by value
// (so -0.0 and 0.0 agree), objects regardless of member order. Computed in
// 64 bits whatever the width of size_t: the mix shifts by 33 bits, which a
// 32-bit size_t (WebAssembly) could not hold.
uint64_t value_hash(const Value& v) {
  auto mix = [](uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
  };
  switch (v.type()) {
    case Value::Type::Null: return 0x9e37;
    case Value::Type::Bool: return v.as_bool() ? 0x51 : 0x50;
    case Value::Type::UInt: return mix(v.as_uint() ^ 0x1111);
    // An int and a uint of the same non-negative value give the same bits and so the same hash.
    case Value::Type::Int: return mix(static_cast<uint64_t>(v.as_int()) ^ 0x1111);
    case Value::Type::Double: {
      // Example: -0.0 compares equal to 0 and is turned into 0.0, so both signs hash alike.
      const double d = v.as_double() == 0 ? 0.0 : v.as_double();
      return mix(std::hash<double>{}(d) ^ 0x2222);
    }
    case Value::Type::String: return std::hash<std::string_view>{}(v.as_string());
    case Value::Type::Array: {
      uint64_t h = 0x3333;
      // Items are mixed in sequence, so [1,2] and [2,1] hash differently, as they are not equal.
      for (const Value& item : v.as_array()) h = mix(h * 31 + value_hash(item));
      return h;
    }
    case Value::Type::Object: {
      uint64_t h = 0x4444;
      // Member hashes are summed, and the sum does not depend on order, so {"a":1,"b":2} and
      // {"b":2,"a":1} hash alike.
      for (const Member& m : v.as_object())
        h += mix(uint64_t{std::hash<std::string_view>{}(m.key)} * 7 + value_hash(m.value));
      return h;
    }
  }
  return 0;
}

// Arrays up to this size are checked for duplicates pairwise.
constexpr size_t kPairwiseUniqueLimit = 16;

class Validator {
 public:
  // With `problems`, the walk goes on after a problem and appends every one
  // it finds; without, the first problem ends it.
  Validator(std::string_view base, std::vector<SchemaProblem>* problems) : base_(base), problems_(problems) {
    segments_.reserve(16);
  }

  Result<void, std::string> run(const Value& v, const SchemaNode* n) {
    // Checks run in this order: bad reference, type, const, enum, then the per-kind checks. Each
    // of the first four returns at once, even when collecting, so a value gets at most one of
    // these problems and its members or items are not visited.
    if (n->bad_ref) return schema_fault("invalid schema reference");
    if (!has_type(v, n->type)) return failure(": expected " + to_json(*n->type_value));
    if (n->const_value && !strict_equal(v, *n->const_value)) return failure(": expected " + to_json(*n->const_value));
    if (n->enum_items) {
      bool found = false;
      for (const Value& item : *n->enum_items) {
        if (strict_equal(v, item)) {
          found = true;
          break;
        }
      }
      if (!found) return failure(": unsupported value " + to_json(v));
    }
    switch (v.type()) {
      case Value::Type::String:
        if (n->has_min_length && utf8_length(v.as_string()) < n->min_length) return failure(": string too short");
        return {};
      case Value::Type::Object: return run_object(v.as_object(), n);
      case Value::Type::Array: return run_array(v.as_array(), n);
      default: return {};
    }
  }

 private:
  struct Segment {
    const Key* key;  // null for an array index
    size_t index;
  };

  Result<void, std::string> run_object(const Object& o, const SchemaNode* n) {
    if (n->required) {
      // In collecting mode every missing required name is recorded and the walk goes on. A
      // required entry that is not a string is a schema fault and ends the walk even then.
      for (const Value& name : *n->required) {
        if (!name.is_string()) return schema_fault("invalid schema required field");
        if (!o.contains(name.as_string())) {
          auto missing = failure(": missing " + to_json(name));
          if (!problems_) return missing;
        }
      }
    }
    for (const Member& m : o) {
      const SchemaNode* child = nullptr;
      if (n->properties) {
        // property_nodes is built in the same order as properties, so a member's index in the one
        // gives its node in the other.
        const size_t i = n->properties->index_of(m.key);
        if (i != Object::npos) child = n->property_nodes[i];
      }
      if (!child) {
        if (n->additional == SchemaNode::Additional::Check) {
          child = n->additional_node;
        } else if (n->additional == SchemaNode::Additional::Reject) {
          auto unknown = failure(": unknown field " + m.key, Segment{&m.key, 0});
          if (!problems_) return unknown;
          continue;
        } else {
          // Members that are neither declared nor restricted by "additionalProperties" are not
          // checked at all.
          continue;
        }
      }
      // The segment is popped after a successful or collected child, which keeps the path stack
      // balanced for the next member. On an early return the walk is over anyway.
      segments_.push_back({&m.key, 0});
      auto r = run(m.value, child);
      if (!r.ok() && !problems_) return r;
      segments_.pop_back();
    }
    return {};
  }

  Result<void, std::string> run_array(const Array& a, const SchemaNode* n) {
    if (a.empty()) return {};
    // Pairwise comparison costs about n²/2 checks. Past 16 items, candidates are found by hash and
    // confirmed by strict_equal; for example, 20 items use the multimap and 16 do not.
    const bool hashed = n->unique_items && a.size() > kPairwiseUniqueLimit;
    std::unordered_multimap<uint64_t, size_t> seen;  // item hash to index, for long arrays
    if (hashed) seen.reserve(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
      if (n->items) {
        segments_.push_back({nullptr, i});
        auto r = run(a[i], n->items);
        if (!r.ok() && !problems_) return r;
        segments_.pop_back();
      }
      if (!n->unique_items) continue;
      bool duplicate = false;
      if (!hashed) {
        // Each item is compared only with earlier ones, so in [1,2,1] the duplicate is reported at
        // index 2, not 0.
        for (size_t j = 0; j < i && !duplicate; ++j) duplicate = strict_equal(a[i], a[j]);
      } else {
        const uint64_t h = value_hash(a[i]);
        auto [lo, hi] = seen.equal_range(h);
        for (auto it = lo; it != hi && !duplicate; ++it) duplicate = strict_equal(a[i], a[it->second]);
        seen.emplace(h, i);
      }
      if (duplicate) {
        auto dup = failure(": duplicate item", Segment{nullptr, i});
        if (!problems_) return dup;
      }
    }
    return {};
  }

  // A defect of the schema itself: nothing after it can be trusted.
  Failure<std::string> schema_fault(std::string_view message) const {
    if (problems_) problems_->push_back(SchemaProblem{pointer({}), std::string(message)});
    return fail_msg(std::string(message));
  }

  // The RFC 6901 pointer of the current value, or of its member or item
  // `extra` (the one a problem is about).
  std::string pointer(std::optional<Segment> extra) const {
    std::string out;
    // Keys are escaped character by character, so the key a/b~c becomes /a~1b~0c; array items add
    // their decimal index.
    auto add = [&out](const Segment& s) {
      out += '/';
      if (!s.key) {
        out += std::to_string(s.index);
        return;
      }
      for (char c : s.key->view()) {
        if (c == '~') {
          out += "~0";
        } else if (c == '/') {
          out += "~1";
        } else {
          out += c;
        }
      }
    };
    for (const Segment& s : segments_) add(s);
    if (extra) add(*extra);
    return out;
  }

  // "rules " + path + suffix; the path is built only now. When collecting,
  // the problem is recorded with its pointer, at `extra` when given.
  Failure<std::string> failure(std::string_view suffix, std::optional<Segment> extra = std::nullopt) const {
    // Unlike pointer, the message path is written unescaped and leaves out `extra`. For example,
    // an unknown field x inside member a, with an empty base, gives "rules /a: unknown field x"
    // with the pointer /a/x.
    std::string msg = "rules ";
    msg += base_;
    for (const Segment& s : segments_) {
      msg += '/';
      if (s.key) {
        msg += s.key->view();
      } else {
        msg += std::to_string(s.index);
      }
    }
    msg += suffix;
    if (problems_) problems_->push_back(SchemaProblem{pointer(extra), msg});
    return fail_msg(std::move(msg));
  }

  std::string_view base_;
  std::vector<SchemaProblem>* problems_;
  std::vector<Segment> segments_;
};

}  // namespace

CompiledSchema::CompiledSchema(Value root) : root_(std::move(root)) {
  // The node is marked before compiling, so any unresolvable reference met during compile can
  // return it.
  bad_ref_node_.bad_ref = true;
  root_node_ = compile(root_);
}

const Value* CompiledSchema::resolve_pointer(std::string_view pointer) const {
  const Value* cur = &root_;
  if (pointer.empty()) return cur;
  if (pointer.front() != '/') return nullptr;
  size_t pos = 1;
  while (true) {
    const size_t end = pointer.find('/', pos);
    const std::string_view raw = pointer.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    // Unescape "~1" to "/" and "~0" to "~"; any other "~" is malformed.
    std::string token;
    token.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '~') {
        token += raw[i];
        continue;
      }
      // Example: "a~1b" gives the token "a/b" and "~0" gives "~". "~2" or a trailing "~" makes the
      // pointer unresolvable.
      if (i + 1 >= raw.size() || (raw[i + 1] != '0' && raw[i + 1] != '1')) return nullptr;
      token += raw[i + 1] == '0' ? '~' : '/';
      ++i;
    }
    if (cur->is_object()) {
      cur = cur->find(token);
    } else if (cur->is_array()) {
      // Array indices: decimal without leading zeros.
      if (token.empty() || token[0] < '0' || token[0] > '9' || (token.size() > 1 && token[0] == '0')) return nullptr;
      const std::optional<uint64_t> index = parse_decimal_u64(token);
      if (!index || *index >= cur->as_array().size()) return nullptr;
      cur = &cur->as_array()[*index];
    } else {
      return nullptr;
    }
    if (!cur) return nullptr;
    if (end == std::string_view::npos) return cur;
    pos = end + 1;
  }
}

const SchemaNode* CompiledSchema::compile(const Value& node) {
  // Follow "$ref" chains to the node they end at. A chain that comes back to
  // a node it already passed would never end: it counts as unresolvable.
  const Value* cur = &node;
  std::vector<const Value*> passed;
  while (true) {
    const Value* ref = cur->find("$ref");
    if (!ref || !ref->is_string()) break;
    for (const Value* p : passed) {
      // Cycles are detected by node address. For example, A referring to B and B referring back to
      // A ends at bad_ref_node_ instead of looping.
      if (p == cur) return &bad_ref_node_;
    }
    passed.push_back(cur);
    std::string_view pointer = ref->as_string();
    while (!pointer.empty() && pointer.front() == '#') pointer.remove_prefix(1);
    cur = resolve_pointer(pointer);
    if (!cur) return &bad_ref_node_;
  }
  return compile_resolved(*cur);
}

const SchemaNode* CompiledSchema::compile_resolved(const Value& node) {
  // Nodes are memoised by the address of the resolved schema object, so two references to one
  // definition share a node.
  if (auto it = memo_.find(&node); it != memo_.end()) return it->second;
  SchemaNode& n = nodes_.emplace_back();
  memo_.emplace(&node, &n);  // before the children: schemas may be recursive
  // A schema that is not an object, such as true, gets a node with none of the checks below set.
  if (!node.is_object()) return &n;

  if (const Value* t = node.find("type"); t && t->is_string()) {
    n.type = parse_type(t->as_string());
    n.type_value = t;
  }
  n.const_value = node.find("const");
  if (const Value* e = node.find("enum"); e && e->is_array()) n.enum_items = &e->as_array();
  // minLength counts only as an unsigned integer; 2.0 or a negative value is ignored.
  if (const Value* m = node.find("minLength"); m && m->is_uint()) {
    n.has_min_length = true;
    n.min_length = m->as_uint();
  }
  if (const Value* r = node.find("required"); r && r->is_array()) n.required = &r->as_array();
  if (const Value* p = node.find("properties"); p && p->is_object()) {
    n.properties = &p->as_object();
    n.property_nodes.reserve(n.properties->size());
    for (const Member& m : *n.properties) n.property_nodes.push_back(compile(m.value));
  }
  if (const Value* a = node.find("additionalProperties")) {
    if (a->is_object()) {
      n.additional = SchemaNode::Additional::Check;
      n.additional_node = compile(*a);
    } else if (a->is_bool() && !a->as_bool()) {
      n.additional = SchemaNode::Additional::Reject;
    }
  }
  if (const Value* i = node.find("items")) n.items = compile(*i);
  if (const Value* u = node.find("uniqueItems"); u && u->is_bool() && u->as_bool()) n.unique_items = true;
  return &n;
}

const SchemaNode* CompiledSchema::without_required(const SchemaNode* node) {
  if (node->bad_ref || !node->required) return node;
  // Only this node is copied. Its property and item children are shared, so nested "required"
  // lists still apply in the relaxed schema.
  SchemaNode& n = nodes_.emplace_back(*node);
  n.required = nullptr;
  return &n;
}

Result<void, std::string> validate(const Value& value, const SchemaNode* node, std::string_view path) {
  Validator v(path, nullptr);
  return v.run(value, node);
}

void validate_all(const Value& value, const SchemaNode* node, std::vector<SchemaProblem>& problems) {
  // The base is empty, so messages hold "rules " and the path alone. The Result is dropped because
  // the problems list holds everything.
  Validator v({}, &problems);
  (void)v.run(value, node);
}

Result<void, std::string> validate(const Value& value, const Value& node, const Value& root, std::string_view path) {
  CompiledSchema schema(root);
  // The compiled graph points into `node` itself; references lead into the
  // schema's copy of `root`.
  return validate(value, schema.compile(node), path);
}

std::string_view embedded_schema_text() { return kRulePackSchemaJson; }

const EmbeddedSchema& embedded_schema() {
  // The schema is parsed and compiled on first use only. Later calls, including calls after a
  // parse error, return the same stored result.
  static OnceFlag once;
  static EmbeddedSchema embedded;
  once.call([] {
    auto parsed = read_json(kRulePackSchemaJson);
    if (!parsed.ok()) {
      embedded.parse_error = parsed.error();
      return;
    }
    embedded.schema = std::make_unique<CompiledSchema>(std::move(parsed).value());
    embedded.full = embedded.schema->root();
    const Value& doc = embedded.schema->document();
    // A root that is itself a reference is replaced as a whole; removing
    // its "required" member would change nothing.
    const Value* root_ref = doc.find("$ref");
    embedded.relaxed = root_ref && root_ref->is_string() ? embedded.full : embedded.schema->without_required(embedded.full);
    if (const Value* required = doc.find("required"); required && required->is_array()) {
      for (const Value& name : required->as_array()) {
        // These top-level required names let merge_rules decide whether the accumulated rules are
        // complete enough for the full schema. Names that are not strings are skipped.
        if (name.is_string()) embedded.required_names.push_back(name.as_string());
      }
    }
  });
  return embedded;
}

}  // namespace kesvo
