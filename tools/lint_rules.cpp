// The rules of kesvo lint beyond installation: a walk over the places of a
// rule pack where the engine evaluates expressions and runs programs, which
// knows at each place what the engine binds and reads there.
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "adapter/strategy.h"
#include "json/json.h"
#include "json/json_writer.h"
#include "expr/eval.h"
#include "expr/op_table.h"
#include "lint.h"

namespace kesvo::tool {

namespace {

using expr::Op;

// ---------------------------------------------------------------------------
// Tables of what the engine reads

struct Arity {
  std::string_view op;
  // The fewest arguments a call may have. args_of counts a missing "args" as zero, so an op with a
  // minimum above zero and no "args" member is reported too.
  int min;
  int max;  // -1: any number
};

// The argument counts of the built-in functions. Missing arguments read as
// null and extra ones are ignored, so a call outside these bounds always
// means something else than it says.
constexpr Arity kArities[] = {
    {"eq", 2, 2}, {"ne", 2, 2}, {"lt", 2, 2}, {"le", 2, 2}, {"gt", 2, 2}, {"ge", 2, 2}, {"same", 2, 2},
    {"not", 1, 1}, {"truthy", 1, 1}, {"is_null", 1, 1}, {"is_number", 1, 1}, {"is_integer", 1, 1},
    {"type_of", 1, 1}, {"some", 1, 1},
    {"add", 2, 2}, {"sub", 2, 2}, {"mul", 2, 2}, {"div", 2, 2}, {"min", 2, 2}, {"max", 2, 2},
    {"num", 1, 1}, {"floor", 1, 1}, {"round_half_even", 1, 1}, {"remap", 5, 5}, {"range", 1, 1},
    {"bit_test", 2, 2}, {"flag", 3, 3}, {"hex", 1, 2}, {"hex_ints", 3, 3},
    {"len", 1, 1}, {"lower", 1, 1}, {"capitalize", 1, 1}, {"trim_start", 1, 1}, {"trim_end", 1, 1},
    {"starts_with", 2, 2}, {"ends_with", 2, 2}, {"contains", 2, 2}, {"replace", 3, 3}, {"to_string", 1, 1},
    {"str_concat", 0, -1}, {"text", 1, 1}, {"parse_json", 1, 1},
    {"list", 0, -1}, {"zip", 2, 2}, {"concat", 0, -1}, {"flatten", 1, 1}, {"object", 1, 1}, {"keys", 1, 1},
    {"values", 1, 1}, {"entries", 1, 1}, {"without", 2, 2}, {"index_of", 2, 2}, {"lookup", 2, 2},
    {"sort", 1, 1}, {"codes", 1, 1},
    {"b64_utf8", 1, 1}, {"b64_utf16be", 1, 1}, {"electricity_b64", 1, 1}, {"electricity_hex", 1, 1},
    {"hs_to_rgb_hex", 1, 1}, {"rgb_hex_to_hs", 1, 1},
};
// The table must list exactly the ops from expr::kFirstFunction up to Op::Unknown. A built-in
// function added to the op table without an entry here stops the build instead of leaving its
// calls unchecked.
static_assert(std::size(kArities) == static_cast<size_t>(Op::Unknown) - static_cast<size_t>(expr::kFirstFunction),
              "every built-in function has its argument count");

// Linear search by name; it gives null for a name with no entry, and the arity check is skipped
// for it.
const Arity* arity_of(std::string_view op) {
  for (const Arity& a : kArities) {
    if (a.op == op) return &a;
  }
  return nullptr;
}

using Names = std::vector<std::string_view>;

// The members an operation reads besides "op".
Names operands_of(Op op) {
  // Fixed-form ops name their own members. Every other op, including every built-in function,
  // reads only "args". expression() warns of any member outside this list, so an op that reads
  // another member needs a case here.
  switch (op) {
    case Op::Literal: return {"value"};
    case Op::If: return {"condition", "then", "else"};
    case Op::And:
    case Op::Or:
    case Op::Coalesce: return {"args"};
    case Op::Get: return {"path", "default"};
    case Op::Let: return {"bind", "in"};
    case Op::Record: return {"fields"};
    case Op::Error: return {"message"};
    case Op::Call: return {"fn", "args"};
    case Op::Map:
    case Op::Filter:
    case Op::Find:
    case Op::Count:
    case Op::Any:
    case Op::All: return {"args", "as", "do"};
    case Op::Flags: return {"table", "when"};
    case Op::Lookup: return {"args", "default"};
    default: return {"args"};
  }
}

// The DP type names a role statement's "types" may give. dp_type compares exactly first, then
// without case, to tell a miscased name from an unknown one.
constexpr std::string_view kDpTypes[] = {"Integer", "Boolean", "Enum", "Bitmap", "Json", "Raw", "String"};

// What kind of program a statement list is, which decides its statements.
enum class ProgramKind { Spec, Action, Machine };

// One kind of statement: the keyword whose presence selects it, and every member such a statement
// may carry, keyword included.
struct StatementForm {
  std::string_view keyword;
  Names members;
};

// Built once per process. Order matters: statement() takes the first form whose keyword the object
// has, so a spec object with both "role" and "set" is a role statement, and its "set" is then
// reported as an unknown member.
const std::vector<StatementForm>& statement_forms(ProgramKind kind) {
  static const std::vector<StatementForm> spec = {
      {"role", {"role", "codes", "prefer", "types", "required"}},
      {"require", {"require"}},
      {"set", {"set", "value", "merge"}},
      {"assert", {"assert", "error"}},
  };
  static const std::vector<StatementForm> action = {
      {"command", {"command"}}, {"send", {"send"}}, {"fail", {"fail"}}};
  static const std::vector<StatementForm> machine = {
      {"set", {"set", "value"}}, {"emit", {"emit", "value"}}, {"timer", {"timer", "after"}}, {"send", {"send"}}};
  switch (kind) {
    case ProgramKind::Spec: return spec;
    case ProgramKind::Action: return action;
    default: return machine;
  }
}

// The start of every unknown-statement message, so the finding tells which kind of program held
// the statement.
std::string_view unknown_statement_text(ProgramKind kind) {
  switch (kind) {
    case ProgramKind::Spec: return "unknown spec statement";
    case ProgramKind::Action: return "unknown action statement";
    default: return "unknown rule statement";
  }
}

// Variables every context of a kind binds.
const Names kClassifyWhen = {"rules", "entity", "device", "status", "env", "desc", "key"};
// Finish programs see the classify variables plus those the steps write; variant() builds the same
// additions for each variant's steps on top of its outer scope.
const Names kClassifySteps = {"rules", "entity", "device", "status", "env", "desc", "key", "identity",
                              "config", "roles", "values", "plan", "role", "value"};
// The when of an unused-DP variant sees the DP's own code, kind and rw instead of the entity, env,
// desc and key of a classify when.
const Names kUnusedWhen = {"rules", "device", "status", "code", "kind", "rw"};
// Unused-DP steps add the same spec outputs as variant steps.
const Names kUnusedSteps = {"rules", "device", "status", "code", "kind", "rw", "identity",
                            "config", "roles", "values", "plan", "role", "value"};
// The base of every entity-level scope (hazard, state, layout, actions, layout_common); each place
// adds its own names on a copy.
const Names kPlan = {"rules", "entity", "status", "key", "identity", "config", "roles", "values"};

// The edit distance of two short words (insertions, deletions, changes and
// swaps of neighbours), for "did you mean".
size_t distance(std::string_view a, std::string_view b) {
  // Only distances below 3 matter to closest(), so 3 serves as "far" in both early returns.
  const size_t n = a.size(), m = b.size();
  // Only small distances matter: words of very different lengths, or too
  // long to be typed, are far apart without a table.
  constexpr size_t kLongest = 48;
  // A length difference above 2 already needs at least 3 insertions or deletions, so no table is
  // built.
  if (n > m + 2 || m > n + 2) return 3;
  if (n > kLongest || m > kLongest) return 3;
  // Three rolling rows, indexed by i modulo 3, because a swap of neighbours looks back two rows.
  size_t rows[3][kLongest + 1];  // two rows back, one row back, this row
  // The row of the empty prefix of `a` goes into rows[1], since for i = 1 the previous row is
  // rows[1 % 3].
  for (size_t j = 0; j <= m; ++j) rows[1][j] = j;
  for (size_t i = 1; i <= n; ++i) {
    // For i = 1: cur is rows[2], prev rows[1], prev2 rows[0], which is never read because the swap
    // needs i > 1.
    size_t* cur = rows[(i + 1) % 3];
    const size_t* prev = rows[i % 3];
    const size_t* prev2 = rows[(i + 2) % 3];
    cur[0] = i;
    for (size_t j = 1; j <= m; ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      // Deletion, insertion, or change (free when the characters match).
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      // A swap of two neighbours costs 1: "ab" against "ba" reaches prev2[0] = 0 at i = j = 2,
      // giving 1 instead of 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) cur[j] = std::min(cur[j], prev2[j - 2] + 1);
    }
  }
  // The last row written is row n, stored at (n + 1) % 3; for an empty `a` that is rows[1], whose
  // entry m is m.
  return rows[(n + 1) % 3][m];
}

// The candidate closest to `word`, when it is close enough to be a typo.
template <class Range>
std::string_view closest(std::string_view word, const Range& candidates) {
  std::string_view best;
  // Only candidates at distance 0 to 2 can win; ties keep the earlier one, since the test is
  // strict.
  size_t best_d = 3;
  for (const auto& c : candidates) {
    const std::string_view cand(c);
    // An exact spelling is no typo, so it never becomes the suggestion.
    if (cand == word) continue;
    const size_t d = distance(word, cand);
    // The allowed distance grows with the candidate: up to 5 characters only 1, from 6 to 8
    // characters 2. "lenght" against "length" is one swap and is suggested; "eq" against "ne" is 2
    // changes and is not.
    if (d < best_d && d <= std::max<size_t>(1, cand.size() / 3)) {
      best = cand;
      best_d = d;
    }
  }
  return best;
}

std::string did_you_mean(std::string_view suggestion) {
  // No candidate was close enough: the message gets no hint.
  if (suggestion.empty()) return {};
  return " (did you mean \"" + std::string(suggestion) + "\"?)";
}

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// ---------------------------------------------------------------------------
// The walk

struct Scope {
  // A stack of bound names; later entries are inner bindings, and binds() searches from the back.
  Names names;
  // False where the variables cannot be known (function bodies, machines,
  // templates without a use site): no variable is reported there.
  bool known = true;
  // The entity whose state and roles "state." and "values." paths read, when
  // that is decidable.
  const std::set<std::string>* state_fields = nullptr;
  // Null where the entity's roles or state fields are not known; the matching path checks are then
  // skipped.
  const std::set<std::string>* role_names = nullptr;

  bool binds(std::string_view name) const {
    return std::find(names.rbegin(), names.rend(), name) != names.rend();
  }
};

// Walks a pack once, keeping the RFC 6901 pointer of the place it is at in ptr_, so every finding
// is reported at the value being checked. It also records which templates and functions are
// reached, for the unused checks at the end.
class Linter {
 public:
  explicit Linter(const Value& pack) : pack_(pack) {}

  // unused_definitions runs last because used_templates_ and used_functions_ are filled by every
  // earlier walk, including function bodies, whose calls mark other functions used.
  std::vector<Finding> run() {
    check_strategies();
    check_platforms();
    // Each entity is walked under /entities/<name>.
    if (const Value* entities = pack_.find("entities"); entities && entities->is_object()) {
      Token t(*this, "entities");
      for (const Member& m : entities->as_object()) {
        Token e(*this, m.key);
        entity(m.key, m.value);
      }
    }
    unused_rules();
    layout_common();
    functions();
    overrides();
    unused_definitions();
    // The findings are moved out, so a Linter gives its findings only once.
    return std::move(out_);
  }

 private:
  // Pushes a reference token on the current pointer for the life of a block.
  class Token {
   public:
    // Remembers the pointer's length and appends the escaped token; the destructor cuts back to
    // that length, so Tokens must end in reverse order of creation, which block scope gives.
    Token(Linter& l, std::string_view token) : l_(l), mark_(l.ptr_.size()) { append_pointer_token(l.ptr_, token); }
    // An array index needs no escaping: it is appended as its decimal digits.
    Token(Linter& l, size_t index) : l_(l), mark_(l.ptr_.size()) {
      l.ptr_ += '/';
      l.ptr_ += std::to_string(index);
    }
    ~Token() { l_.ptr_.resize(mark_); }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

   private:
    Linter& l_;
    size_t mark_;
  };

  // A pointer somewhere else (a template's) for the life of a block.
  class Elsewhere {
   public:
    // Replaces the whole pointer and restores it at the end of the block; Tokens made inside end
    // first, being in inner blocks.
    Elsewhere(Linter& l, std::string pointer) : l_(l), saved_(std::move(l.ptr_)) { l.ptr_ = std::move(pointer); }
    ~Elsewhere() { l_.ptr_ = std::move(saved_); }
    Elsewhere(const Elsewhere&) = delete;
    Elsewhere& operator=(const Elsewhere&) = delete;

   private:
    Linter& l_;
    std::string saved_;
  };

  // The pointer is copied at the call. A non-empty `member` is appended as one more token and
  // marks the finding as at that member's name; `at_name` alone puts it at the name of the member
  // the pointer already ends at.
  void report(Severity s, std::string_view rule, std::string message, bool at_name = false,
              std::string_view member = {}) {
    Finding f;
    f.pointer = ptr_;
    if (!member.empty() || at_name) {
      if (!member.empty()) append_pointer_token(f.pointer, member);
      f.at_name = true;
    }
    f.severity = s;
    f.rule = std::string(rule);
    f.message = std::move(message);
    out_.push_back(std::move(f));
  }
  void error(std::string_view rule, std::string message) { report(Severity::Error, rule, std::move(message)); }
  void warning(std::string_view rule, std::string message) { report(Severity::Warning, rule, std::move(message)); }

  // "/templates/<name>", with the name escaped as a pointer token.
  std::string template_pointer(std::string_view name) {
    std::string p = "/templates";
    append_pointer_token(p, name);
    return p;
  }

  // A value the engine passes through resolve_use: a "$use" object is
  // replaced by its template. Calls `then` with the value it ends at, with
  // the pointer moved into the template; reports a missing template.
  template <class F>
  void resolved(const Value& value, F&& then) {
    // Follows at most 8 chained "$use" references; if the value is still a "$use" object after
    // that, `then` gets it as it stands.
    const Value* cur = &value;
    std::string at = ptr_;
    for (int i = 0; i < 8; ++i) {
      const Value* use = cur->find("$use");
      if (!use || !use->is_string()) break;
      const std::string_view name = use->as_string();
      // Every name reached counts as used, even one with no template, so a missing template is
      // reported once here and not also as unused.
      used_templates_.insert(std::string(name));
      const Value* t = pack_["templates"].find(name);
      if (!t) {
        // The error points at the "$use" member of the object that named the missing template,
        // which may itself lie inside an earlier template.
        Elsewhere e(*this, at);
        Token u(*this, "$use");
        error("unknown-template", "unknown template " + std::string(name) + did_you_mean(closest(name, template_names())));
        return;
      }
      cur = t;
      // Later findings point into the template, so a mistake in a shared template is reported
      // where it is written, each time it is reached.
      at = template_pointer(name);
    }
    Elsewhere e(*this, at);
    then(*cur);
  }

  // Built afresh on each call; called only while reporting an unknown name.
  std::vector<std::string> template_names() const {
    std::vector<std::string> names;
    if (const Value* t = pack_.find("templates"); t && t->is_object()) {
      for (const Member& m : t->as_object()) names.emplace_back(m.key.view());
    }
    return names;
  }
  std::vector<std::string> function_names() const {
    std::vector<std::string> names;
    if (const Value* t = pack_.find("functions"); t && t->is_object()) {
      for (const Member& m : t->as_object()) names.emplace_back(m.key.view());
    }
    return names;
  }

  // -------------------------------------------------------------------------
  // Expressions

  void expression(const Value& e, Scope& scope) {
    // Anything without a text "op" is taken as a literal and not walked.
    const Value* opv = e.is_object() ? e.find("op") : nullptr;
    if (!opv || !opv->is_string()) {
      // A literal: its content is not evaluated, so nothing in it runs. A
      // "$use" object as an expression is a literal too, but it is almost
      // certainly meant as a template reference.
      return;
    }
    const std::string_view name = opv->as_string();
    const Op op = expr::lookup_op(name);
    const Object& o = e.as_object();
    if (op == Op::Unknown) {
      std::vector<std::string_view> all;
      // The candidates are every op name, by enum value up to Op::Unknown.
      for (size_t i = 0; i < static_cast<size_t>(Op::Unknown); ++i) all.push_back(expr::op_name(static_cast<Op>(i)));
      {
        Token t(*this, "op");
        error("unknown-op", "unknown expression op " + std::string(name) + did_you_mean(closest(name, all)));
      }
      // Its arguments are evaluated all the same.
      args_of(o, scope, name);
      return;
    }
    const Names operands = operands_of(op);
    // Each member the op does not read is reported at its name, with a hint from the op's own
    // members.
    for (const Member& m : o) {
      if (m.key.view() == "op") continue;
      if (std::find(operands.begin(), operands.end(), m.key.view()) == operands.end()) {
        const std::string_view hint = closest(m.key.view(), operands);
        report(Severity::Warning, "unknown-member",
               "op " + std::string(name) + " does not read member " + quoted(m.key.view()) + did_you_mean(hint), true,
               m.key.view());
      }
    }
    switch (op) {
      case Op::Literal: return;
      case Op::If:
        member_expression(o, "condition", scope);
        member_expression(o, "then", scope);
        member_expression(o, "else", scope);
        return;
      case Op::And:
      case Op::Or:
      case Op::Coalesce: args_of(o, scope, name); return;
      case Op::Get: get(o, scope); return;
      case Op::Let: {
        // Each binding is walked before its name is pushed, so it sees earlier bindings but not
        // itself: in {"a": ..., "b": get a}, b may read a, but a reading a is unbound unless an
        // outer scope binds it.
        const size_t mark = scope.names.size();
        if (const Value* bind = o.find("bind"); bind && bind->is_object()) {
          Token t(*this, "bind");
          for (const Member& m : bind->as_object()) {
            Token b(*this, m.key);
            expression(m.value, scope);
            scope.names.push_back(m.key.view());
          }
        }
        member_expression(o, "in", scope);
        // Drops the bindings again, so they do not leak past "in".
        scope.names.resize(mark);
        return;
      }
      case Op::Record:
        if (const Value* fields = o.find("fields"); fields && fields->is_object()) {
          Token t(*this, "fields");
          for (const Member& m : fields->as_object()) {
            Token f(*this, m.key);
            expression(m.value, scope);
          }
        }
        return;
      case Op::Error: member_expression(o, "message", scope); return;
      case Op::Call: call(o, scope); return;
      case Op::Map:
      case Op::Filter:
      case Op::Find:
      case Op::Count:
      case Op::Any:
      case Op::All: {
        args_of(o, scope, name);
        // Without "as" the loop variable is named item.
        std::string_view as = "item";
        if (const Value* a = o.find("as")) as = a->string_or_empty();
        // "args" was walked before the name is pushed, so the loop variable is visible only in
        // "do".
        scope.names.push_back(as);
        member_expression(o, "do", scope);
        scope.names.pop_back();
        return;
      }
      case Op::Flags:
        member_expression(o, "table", scope);
        if (const Value* when = o.find("when"); when && when->is_object()) {
          Token t(*this, "when");
          for (const Member& m : when->as_object()) {
            Token f(*this, m.key);
            expression(m.value, scope);
          }
        }
        return;
      default: break;
    }
    // Reached for the built-in functions, the ops without a case above.
    const std::optional<size_t> counted = args_of(o, scope, name);
    // "args" that is no array has already been reported, and its count would mean nothing.
    if (!counted) return;
    const int count = static_cast<int>(*counted);
    if (const Arity* a = arity_of(name); a && (count < a->min || (a->max >= 0 && count > a->max))) {
      // E.g. hex (1 to 2) reads "1 to 2", list (0, any) "at least 0", remap "5".
      std::string wanted = a->min == a->max ? std::to_string(a->min)
                           : a->max < 0     ? "at least " + std::to_string(a->min)
                                            : std::to_string(a->min) + " to " + std::to_string(a->max);
      Token t(*this, "op");
      // E.g. add with three arguments: "op add takes 2 arguments, got 3"; only a count of exactly
      // one takes the singular.
      error("arity", "op " + std::string(name) + " takes " + wanted + (wanted == "1" ? " argument" : " arguments") +
                         ", got " + std::to_string(count));
    }
  }

  // An absent member is not checked; a present one is walked under its own token.
  void member_expression(const Object& o, std::string_view member, Scope& scope) {
    if (const Value* v = o.find(member)) {
      Token t(*this, member);
      expression(*v, scope);
    }
  }

  // Walks "args"; returns how many there are, or nothing when "args" is
  // no array (which is reported).
  std::optional<size_t> args_of(const Object& o, Scope& scope, std::string_view op) {
    const Value* args = o.find("args");
    // No "args" counts as zero arguments, not as an error.
    if (!args) return 0;
    Token t(*this, "args");
    if (!args->is_array()) {
      // The error points at /args itself.
      error("args", "args of " + std::string(op) + " must be an array: the op gets no arguments");
      return std::nullopt;
    }
    size_t i = 0;
    for (const Value& a : args->as_array()) {
      Token item(*this, i++);
      expression(a, scope);
    }
    return i;
  }

  // "default" is walked first; "path" may be an array of expressions or a dotted text.
  void get(const Object& o, Scope& scope) {
    const Value* path = o.find("path");
    member_expression(o, "default", scope);
    if (!path) return;
    Token t(*this, "path");
    if (path->is_array()) {
      size_t i = 0;
      for (const Value& seg : path->as_array()) {
        Token item(*this, i++);
        expression(seg, scope);
      }
      // The variable checks need a literal first segment; later non-text segments become empty
      // views.
      if (!path->as_array().empty() && path->as_array()[0].is_string()) {
        std::vector<std::string_view> segs;
        for (const Value& seg : path->as_array()) segs.push_back(seg.is_string() ? seg.as_string() : std::string_view());
        // Whether a default exists changes only the wording of an unbound-variable warning.
        variable_path(segs, scope, o.find("default") != nullptr);
      }
      return;
    }
    if (!path->is_string()) return;
    std::vector<std::string_view> segs;
    std::string_view p = path->as_string();
    // Splits at every dot: "state.power" gives ["state", "power"], "x" gives ["x"], and "a..b"
    // gives an empty middle segment.
    while (true) {
      const size_t dot = p.find('.');
      segs.push_back(p.substr(0, dot));
      if (dot == std::string_view::npos) break;
      p.remove_prefix(dot + 1);
    }
    variable_path(segs, scope, o.find("default") != nullptr);
  }

  // The checks of a variable path; the pointer is at the path.
  void variable_path(const std::vector<std::string_view>& segs, const Scope& scope, bool has_default) {
    // Both callers pass at least one segment.
    const std::string_view var = segs[0];
    // A path reading rules.templates.<name> counts that template as used, even where variables are
    // unknown, since this comes before the scope check.
    if (var == "rules" && segs.size() > 2 && segs[1] == "templates") used_templates_.insert(std::string(segs[2]));
    // Function bodies, machines and unused templates have unknown scopes: no variable finding
    // there.
    if (!scope.known) return;
    if (!scope.binds(var)) {
      warning("unbound-variable", "no variable " + std::string(var) + " is bound here" +
                                      did_you_mean(closest(var, scope.names)) +
                                      (has_default ? ": the get always gives its default" : ": the get always gives null"));
      return;
    }
    if (segs.size() < 2) return;
    // Only the variables the engine binds itself have a known shape; a "let"
    // may shadow them, which the scope shows as a later entry.
    const bool shadowed = std::count(scope.names.begin(), scope.names.end(), var) > 1;
    if (shadowed) return;
    // Only after the entity's state fields are known; a missing state field is an error, a missing
    // role name a warning.
    if (var == "state" && scope.state_fields && !scope.state_fields->count(std::string(segs[1]))) {
      error("state-field", "the entity state has no field " + std::string(segs[1]) +
                               did_you_mean(closest(segs[1], *scope.state_fields)) + ": this path never has a value");
    } else if ((var == "values" || var == "roles") && scope.role_names &&
               !scope.role_names->count(std::string(segs[1]))) {
      warning("role-name", "no role binding names a role " + std::string(segs[1]) +
                               did_you_mean(closest(segs[1], *scope.role_names)) + ": this path never has a value");
    }
  }

  void call(const Object& o, Scope& scope) {
    // A missing or non-text "fn" gives an empty name, which is reported as an unknown function.
    const std::string_view fn = o.find("fn") ? o.find("fn")->string_or_empty() : std::string_view();
    // Arguments are walked before the function is looked up, so their findings come even when the
    // function is unknown.
    const size_t count = args_of(o, scope, "call").value_or(0);
    // Marked used even when unknown, keeping the unused check to defined names.
    used_functions_.insert(std::string(fn));
    const Value* def = pack_["functions"].find(fn);
    if (!def || !def->is_object()) {
      Token t(*this, "fn");
      error("unknown-function", "unknown function " + std::string(fn) + did_you_mean(closest(fn, function_names())));
      return;
    }
    const Value& params = (*def)["params"];
    // Only more arguments than parameters are reported; fewer are not.
    if (params.is_array() && count > params.as_array().size()) {
      Token t(*this, "args");
      const size_t n = params.as_array().size();
      warning("function-arity", "function " + std::string(fn) + " takes " + std::to_string(n) +
                                    (n == 1 ? " argument" : " arguments") + ", got " + std::to_string(count) +
                                    ": the others are ignored");
    }
  }

  // -------------------------------------------------------------------------
  // Programs

  void program(const Value& p, ProgramKind kind, Scope& scope) {
    // A null program is allowed and has nothing to check.
    if (p.is_null()) return;
    if (!p.is_array()) {
      // A "$use" object here is no template reference: programs are not
      // resolved, only "$use" statements are.
      error("program", "rule program must be an array");
      return;
    }
    // Every statement is walked under its index with the same scope object, so a let statement
    // stays visible to the statements after it.
    size_t i = 0;
    for (const Value& s : p.as_array()) {
      Token t(*this, i++);
      statement(s, kind, scope);
    }
  }

  // Warns of the members of `o` not in `allowed`; `what` and `what_more`
  // name the holder ("a " "role" " statement"), joined only for a finding.
  void unknown_members(const Object& o, const Names& allowed, std::string_view what, std::string_view what_more = {},
                       std::string_view what_end = {}) {
    for (const Member& m : o) {
      if (std::find(allowed.begin(), allowed.end(), m.key.view()) != allowed.end()) continue;
      // E.g. "a " + "role" + " statement" gives "a role statement".
      std::string holder = std::string(what) + std::string(what_more) + std::string(what_end);
      // The same misspelling tends to repeat across a pack: its hint is
      // worked out once per kind of holder.
      std::string key = holder + '\0' + m.key.str();
      auto hint = hints_.find(key);
      // Cached per holder and member; the stored view points into `allowed`.
      if (hint == hints_.end()) hint = hints_.emplace(std::move(key), closest(m.key.view(), allowed)).first;
      report(Severity::Warning, "unknown-member",
             holder + " does not read member " + quoted(m.key.view()) + did_you_mean(hint->second), true, m.key.view());
    }
  }

  void statement(const Value& s, ProgramKind kind, Scope& scope) {
    // A non-object statement is quoted whole as JSON in the message.
    if (!s.is_object()) {
      error("unknown-statement", std::string(unknown_statement_text(kind)) + " " + to_json(s));
      return;
    }
    const Object& o = s.as_object();
    // "if" is tested first, so an object with both "if" and "set" is an if statement and its "set"
    // is reported as unknown.
    if (o.find("if")) {
      unknown_members(o, {"if", "then", "else"}, "an if statement");
      member_expression(o, "if", scope);
      for (std::string_view branch : {"then", "else"}) {
        if (const Value* b = o.find(branch)) {
          Token t(*this, branch);
          // Both branches share the caller's scope, so a let inside a branch stays bound after the
          // if.
          program(*b, kind, scope);
        }
      }
      return;
    }
    if (const Value* use = o.find("$use")) {
      unknown_members(o, {"$use"}, "a $use statement");
      // A non-text "$use" gives an empty name, reported as an unknown template.
      const std::string_view name = use->string_or_empty();
      used_templates_.insert(std::string(name));
      const Value* t = pack_["templates"].find(name);
      if (!t) {
        Token u(*this, "$use");
        error("unknown-template", "unknown template " + std::string(name) + did_you_mean(closest(name, template_names())));
        return;
      }
      // Each template is walked once per program kind, with the scope of its first use; this also
      // ends cycles where a template uses itself.
      if (!visited_.insert({std::string(name), static_cast<int>(kind)}).second) return;
      // Findings inside point at /templates/<name>, not at the "$use".
      Elsewhere e(*this, template_pointer(name));
      program(*t, kind, scope);
      return;
    }
    if (const Value* let = o.find("let")) {
      unknown_members(o, {"let", "value"}, "a let statement");
      member_expression(o, "value", scope);
      // The variable stays for the rest of the run.
      scope.names.push_back(let->string_or_empty());
      return;
    }
    const auto& forms = statement_forms(kind);
    const StatementForm* form = nullptr;
    for (const StatementForm& f : forms) {
      if (o.find(f.keyword)) {
        form = &f;
        break;
      }
    }
    if (!form) {
      Names keywords = {"if", "$use", "let"};
      for (const StatementForm& f : forms) keywords.push_back(f.keyword);
      // The first member whose name is close to a keyword is reported at that name: in a spec
      // program {"rol": ...} gets "did you mean \"role\"".
      for (const Member& m : o) {
        const std::string_view hint = closest(m.key.view(), keywords);
        if (hint.empty()) continue;
        report(Severity::Error, "unknown-statement",
               std::string(unknown_statement_text(kind)) + ": " + quoted(m.key.view()) + " is no statement" +
                   did_you_mean(hint),
               true, m.key.view());
        return;
      }
      // No member resembles a keyword: the whole statement is quoted as JSON.
      error("unknown-statement", std::string(unknown_statement_text(kind)) + " " + to_json(s));
      return;
    }
    // Members outside the form are warned of before the form's own walk.
    unknown_members(o, form->members, "a ", form->keyword, " statement");
    if (kind == ProgramKind::Spec) {
      spec_statement(o, *form, scope);
    } else if (kind == ProgramKind::Action) {
      action_statement(o, *form, scope);
    } else {
      for (const Member& m : o) {
        // The values of set, emit and timer name a target, not an expression, so they are not
        // walked.
        if (m.key.view() == "set" || m.key.view() == "emit" || m.key.view() == "timer") continue;
        // A send body's "code" and "value" are expressions; its other members are not walked.
        if (m.key.view() == "send" && m.value.is_object()) {
          Token t(*this, "send");
          member_expression(m.value.as_object(), "code", scope);
          member_expression(m.value.as_object(), "value", scope);
          continue;
        }
        Token t(*this, m.key);
        expression(m.value, scope);
      }
    }
  }

  void spec_statement(const Object& o, const StatementForm& form, Scope& scope) {
    const std::string_view k = form.keyword;
    if (k == "role") {
      member_expression(o, "role", scope);
      member_expression(o, "codes", scope);
      member_expression(o, "prefer", scope);
      member_expression(o, "required", scope);
      // Only a text prefer other than "function" is warned of; other shapes were walked as an
      // expression above.
      if (const Value* prefer = o.find("prefer"); prefer && prefer->is_string() && prefer->as_string() != "function") {
        Token t(*this, "prefer");
        warning("prefer", "prefer " + quoted(prefer->as_string()) + " has no effect: only \"function\" is read" +
                              did_you_mean(closest(prefer->as_string(), Names{"function"})));
      }
      if (const Value* types = o.find("types")) {
        Token t(*this, "types");
        // A text or an array of texts is checked as DP type names, with non-text items skipped;
        // any other shape is walked as an expression.
        if (types->is_string()) {
          dp_type(types->as_string());
        } else if (types->is_array()) {
          size_t i = 0;
          for (const Value& ty : types->as_array()) {
            Token item(*this, i++);
            if (ty.is_string()) dp_type(ty.as_string());
          }
        } else {
          expression(*types, scope);
        }
      }
      return;
    }
    if (k == "set") {
      // The form was chosen because "set" exists, so the member is there.
      const Value& path = *o.find("set");
      std::string_view first;
      // The first segment before the first dot: "config.brightness" gives "config"; with no dot,
      // find gives npos and the whole text is kept.
      if (path.is_string()) first = path.as_string().substr(0, path.as_string().find('.'));
      // A non-text first element gives an empty name, which fails the check below.
      if (path.is_array() && !path.as_array().empty()) first = path.as_array()[0].string_or_empty();
      // A target that is neither text nor array is not checked here.
      if ((path.is_string() || path.is_array()) && first != "identity" && first != "config" && first != "plan") {
        Token t(*this, "set");
        error("set-target", "a variant can assign only [\"identity\", \"config\", \"plan\"], not " + std::string(first) +
                                did_you_mean(closest(first, Names{"identity", "config", "plan"})));
      }
      member_expression(o, "value", scope);
      member_expression(o, "merge", scope);
      return;
    }
    // require and assert: every member is walked as an expression.
    for (const Member& m : o) {
      Token t(*this, m.key);
      expression(m.value, scope);
    }
  }

  void action_statement(const Object& o, const StatementForm& form, Scope& scope) {
    // The form was chosen by this keyword, so the member exists.
    const Value& body = *o.find(form.keyword);
    Token t(*this, form.keyword);
    // A fail body is itself an expression.
    if (form.keyword == "fail") {
      expression(body, scope);
      return;
    }
    // A command or send body that is no object is not checked further.
    if (!body.is_object()) return;
    const Names members = form.keyword == "command" ? Names{"role", "value"} : Names{"code", "value"};
    unknown_members(body.as_object(), members, "a ", form.keyword, " statement");
    // Members are walked in the listed order, so their findings come in that order.
    for (std::string_view m : members) member_expression(body.as_object(), m, scope);
    // Only a literal role name is checked, and only when the entity's roles are known.
    if (form.keyword == "command" && scope.role_names) {
      if (const Value* role = body.find("role"); role && role->is_string() && !scope.role_names->count(std::string(role->as_string()))) {
        Token r(*this, "role");
        warning("role-name", "no role binding names a role " + std::string(role->as_string()) +
                                 did_you_mean(closest(role->as_string(), *scope.role_names)));
      }
    }
  }

  void dp_type(std::string_view t) {
    for (std::string_view known : kDpTypes) {
      if (known == t) return;
    }
    // Same length and same letters ignoring case, e.g. "integer", is reported as a miscased
    // Integer instead of an unknown type.
    for (std::string_view known : kDpTypes) {
      if (known.size() == t.size() &&
          std::equal(known.begin(), known.end(), t.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
        error("dp-type", "DP type " + std::string(t) + " is spelled " + std::string(known) + ": no DP matches it");
        return;
      }
    }
    error("dp-type", "unknown DP type " + std::string(t) + did_you_mean(closest(t, kDpTypes)) + ": no DP matches it");
  }

  // -------------------------------------------------------------------------
  // The sections of a pack

  void check_strategies() {
    const Value* s = pack_.find("strategies");
    if (!s || !s->is_array()) return;
    std::vector<std::string_view> names;
    // The candidates for hints are the registry's names; find_strategy alone decides whether a
    // name is known.
    for (const StrategyDef& d : strategy_registry()) names.push_back(d.name);
    Token t(*this, "strategies");
    size_t i = 0;
    for (const Value& name : s->as_array()) {
      Token item(*this, i++);
      // Non-text entries are skipped.
      if (name.is_string() && !find_strategy(name.as_string())) {
        error("unknown-strategy", "unknown strategy " + std::string(name.as_string()) +
                                      did_you_mean(closest(name.as_string(), names)));
      }
    }
  }

  void check_platforms() {
    const Value* platforms = pack_.find("platforms");
    if (!platforms || !platforms->is_object()) return;
    Token t(*this, "platforms");
    // Each platform whose key names no entity is warned of at its key.
    for (const Member& m : platforms->as_object()) {
      if (pack_["entities"].find(m.key.view())) continue;
      report(Severity::Warning, "no-entity",
             "platform " + std::string(m.key.view()) + " has no entity definition: its devices yield nothing", true,
             m.key.view());
    }
  }

  // The role names an entity binds, when every role binding names its role
  // with a text; and the fields of its state, when they are written out.
  struct EntityShape {
    std::set<std::string> roles;
    // Cleared by any role given as no text, or by a program that is neither null nor an array.
    bool roles_known = true;
    std::set<std::string> fields;
    // Set only once def["state"] shows its fields.
    bool fields_known = false;
  };

  void collect_roles(const Value& program, EntityShape& shape, int depth) {
    // The depth cap ends template cycles; past depth 16 the walk stops without clearing
    // roles_known.
    if (depth > 16 || !program.is_array()) {
      if (!program.is_null() && !program.is_array()) shape.roles_known = false;
      return;
    }
    for (const Value& s : program.as_array()) {
      if (!s.is_object()) continue;
      if (s.find("if")) {
        // Both branches can bind roles, so both are collected.
        collect_roles(s["then"], shape, depth + 1);
        collect_roles(s["else"], shape, depth + 1);
      } else if (const Value* use = s.find("$use")) {
        collect_roles(pack_["templates"][use->string_or_empty()], shape, depth + 1);
      } else if (s.find("let")) {
        // A let statement binds no role.
        continue;
      } else if (const Value* role = s.find("role")) {
        if (role->is_string()) {
          shape.roles.insert(std::string(role->as_string()));
        } else {
          shape.roles_known = false;
        }
      }
    }
  }

  void collect_variant_roles(const Value& variants, EntityShape& shape, int depth) {
    // Resolved with the engine's resolve_use, so it needs no pointer bookkeeping.
    const Value& list = resolve_use(variants);
    if (!list.is_array() || depth > 16) return;
    for (const Value& raw : list.as_array()) {
      const Value& v = resolve_use(raw);
      // A variant with nested variants has its roles collected from those; a leaf variant's come
      // from its steps.
      if (const Value* nested = v.find("variants")) {
        collect_variant_roles(*nested, shape, depth + 1);
      } else {
        collect_roles(resolve_use(v["steps"]), shape, 0);
      }
    }
  }

  // The engine's resolution, with this pack's templates.
  const Value& resolve_use(const Value& v) const { return kesvo::resolve_use(pack_, v); }

  void entity(std::string_view name, const Value& def) {
    if (!def.is_object()) return;
    EntityShape shape;
    // The shape is collected before anything is walked, so every check sees the roles of all
    // variants, the finish program and matching unused variants.
    collect_variant_roles(def["variants"], shape, 0);
    collect_roles(resolve_use(def["finish"]), shape, 0);
    // Plans for unused DPs name their platform: their entity also sees the
    // unused role and what their steps bind.
    if (const Value& unused = pack_["unused"]["variants"]; unused.is_array()) {
      for (const Value& item : unused.as_array()) {
        if (item["platform"].string_or_empty() != name) continue;
        const Value& role = pack_["unused"]["role"];
        if (role.is_string()) {
          shape.roles.insert(std::string(role.as_string()));
        } else {
          shape.roles_known = false;
        }
        collect_roles(resolve_use(item["steps"]), shape, 0);
      }
    }
    const Value& state = def["state"];
    if (state.is_object()) {
      if (const Value* fields = state.find("fields"); fields && fields->is_object()) {
        // A "fields" object lists the fields; an absent "fields" means none; any other shape
        // leaves them unknown.
        shape.fields_known = true;
        for (const Member& m : fields->as_object()) shape.fields.insert(std::string(m.key.view()));
      } else if (!state.find("fields")) {
        shape.fields_known = true;  // no fields: the state is an empty object
      }
    }

    Scope classify{kClassifySteps};
    if (const Value* v = def.find("variants")) {
      Token t(*this, "variants");
      Scope when{kClassifyWhen};
      variants(*v, when, 0);
    }
    if (const Value* f = def.find("finish")) {
      Token t(*this, "finish");
      resolved(*f, [&](const Value& p) { program(p, ProgramKind::Spec, classify); });
    }

    Scope plan{kPlan};
    // Null when any role name could not be read as text, which turns the role-name checks off.
    plan.role_names = shape.roles_known ? &shape.roles : nullptr;
    if (const Value* h = def.find("hazard")) {
      Token t(*this, "hazard");
      Scope s = plan;
      // Only the hazard expression gets allow_hazardous on top of the plan scope.
      s.names.push_back("allow_hazardous");
      resolved(*h, [&](const Value& e) { expression(e, s); });
    }
    for (std::string_view member : {"composite", "kind", "expose", "update_all", "role_order", "cover"}) {
      if (const Value* v = def.find(member)) {
        Token t(*this, member);
        // Nothing is walked: resolving only marks the templates used and reports missing ones.
        resolved(*v, [](const Value&) {});
      }
    }
    if (state.is_object()) {
      Token t(*this, "state");
      unknown_members(state.as_object(), {"bind", "fields"}, "an entity state");
      Scope s = plan;
      s.names.push_back("total");
      if (const Value* bind = state.find("bind"); bind && bind->is_object()) {
        Token b(*this, "bind");
        for (const Member& m : bind->as_object()) {
          // State bindings are sequential, like a let: each sees "total" and the bindings before
          // it.
          Token item(*this, m.key);
          expression(m.value, s);
          s.names.push_back(m.key.view());
        }
      }
      if (const Value* fields = state.find("fields"); fields && fields->is_object()) {
        Token f(*this, "fields");
        for (const Member& m : fields->as_object()) {
          Token item(*this, m.key);
          expression(m.value, s);
        }
      }
    }
    // Set after the state walk, so the state's own expressions are not field-checked, while layout
    // rows and actions, whose scopes copy plan from here on, are.
    plan.state_fields = shape.fields_known ? &shape.fields : nullptr;
    if (const Value* layout = def.find("layout")) {
      Token t(*this, "layout");
      resolved(*layout, [&](const Value& rows) {
        if (!rows.is_array()) return;
        size_t i = 0;
        for (const Value& row : rows.as_array()) {
          Token r(*this, i++);
          // Each row may be a "$use" of its own and is resolved separately.
          resolved(row, [&](const Value& rv) { layout_row(rv, plan); });
        }
      });
    }
    if (const Value* actions = def.find("actions"); actions && actions->is_object()) {
      Token t(*this, "actions");
      for (const Member& m : actions->as_object()) {
        Token a(*this, m.key);
        Scope s = plan;
        // Each action gets a fresh copy, so one action's lets never reach another.
        for (std::string_view n : {"action", "args", "state"}) s.names.push_back(n);
        program(m.value, ProgramKind::Action, s);
      }
    }
  }

  void variants(const Value& list, const Scope& outer, int depth) {
    resolved(list, [&](const Value& vs) {
      if (!vs.is_array()) return;
      size_t i = 0;
      for (const Value& raw : vs.as_array()) {
        Token t(*this, i++);
        // Each list item may be a "$use" and is resolved before variant() sees it.
        resolved(raw, [&](const Value& v) { variant(v, outer, depth); });
      }
    });
  }

  void variant(const Value& v, const Scope& outer, int depth) {
    // The depth cap ends cycles of variant templates.
    if (!v.is_object() || depth > 16) return;
    const Object& o = v.as_object();
    unknown_members(o, {"when", "variants", "each", "as", "steps", "finish"}, "a variant");
    // The when is walked in a copy, so nothing it binds reaches the steps.
    Scope when = outer;
    member_expression(o, "when", when);
    if (const Value* nested = o.find("variants")) {
      Scope inner = outer;
      // "each" is walked before its loop variable is pushed; only the nested variants see that
      // variable.
      if (o.find("each")) {
        member_expression(o, "each", inner);
        std::string_view as = "item";
        if (const Value* a = o.find("as")) as = a->string_or_empty();
        inner.names.push_back(as);
      }
      Token t(*this, "variants");
      variants(*nested, inner, depth + 1);
      // A variant with nested variants has its steps skipped.
      return;
    }
    Scope steps = outer;
    // Steps see the outer names plus the spec outputs, including any "each" variable from
    // enclosing variants.
    for (std::string_view n : {"identity", "config", "roles", "values", "plan", "role", "value"}) steps.names.push_back(n);
    if (const Value* s = o.find("steps")) {
      Token t(*this, "steps");
      resolved(*s, [&](const Value& p) { program(p, ProgramKind::Spec, steps); });
    }
  }

  void layout_row(const Value& row, const Scope& plan) {
    if (!row.is_object()) return;
    const Object& o = row.as_object();
    unknown_members(o, {"when", "name", "grouped", "definition", "read", "write", "writable", "assume"}, "a layout row");
    // when, name, writable and definition see the hazard names on top of the plan scope.
    Scope assembly = plan;
    assembly.names.push_back("allow_hazardous");
    assembly.names.push_back("hazard");
    member_expression(o, "when", assembly);
    member_expression(o, "name", assembly);
    member_expression(o, "writable", assembly);
    if (const Value* d = o.find("definition")) {
      Token t(*this, "definition");
      resolved(*d, [&](const Value& dv) {
        if (!dv.is_object()) return;
        for (const Member& m : dv.as_object()) {
          Token item(*this, m.key);
          expression(m.value, assembly);
        }
      });
    }
    // read sees state and definition; only write adds value, so a read reading value is reported
    // unbound.
    Scope read = plan;
    read.names.push_back("state");
    read.names.push_back("definition");
    member_expression(o, "read", read);
    read.names.push_back("value");
    member_expression(o, "write", read);
  }

  void unused_rules() {
    const Value* unused = pack_.find("unused");
    if (!unused || !unused->is_object()) return;
    Token t(*this, "unused");
    const Value* vs = unused->find("variants");
    if (!vs || !vs->is_array()) return;
    Token v(*this, "variants");
    size_t i = 0;
    for (const Value& item : vs->as_array()) {
      Token it(*this, i++);
      if (!item.is_object()) continue;
      // Each item gets fresh scopes from the fixed lists.
      Scope when{kUnusedWhen};
      member_expression(item.as_object(), "when", when);
      if (const Value* steps = item.find("steps")) {
        Token s(*this, "steps");
        Scope sc{kUnusedSteps};
        resolved(*steps, [&](const Value& p) { program(p, ProgramKind::Spec, sc); });
      }
    }
  }

  void layout_common() {
    const Value* common = pack_.find("layout_common");
    if (!common) return;
    Token t(*this, "layout_common");
    // A plain kPlan scope with no role or state information, so those path checks are skipped
    // here.
    Scope s{kPlan};
    s.names.push_back("allow_hazardous");
    s.names.push_back("hazard");
    resolved(*common, [&](const Value& c) {
      if (!c.is_object()) return;
      for (const Member& m : c.as_object()) {
        Token item(*this, m.key);
        expression(m.value, s);
      }
    });
  }

  void functions() {
    const Value* fns = pack_.find("functions");
    if (!fns || !fns->is_object()) return;
    Token t(*this, "functions");
    for (const Member& m : fns->as_object()) {
      Token f(*this, m.key);
      // The body also sees its caller's variables: they cannot be known.
      Scope s;
      // Variables go unchecked, but calls inside are still checked and mark their functions used.
      s.known = false;
      member_expression(m.value.as_object(), "body", s);
    }
  }

  void overrides() {
    const Value* overrides = pack_.find("overrides");
    if (!overrides || !overrides->is_object()) return;
    Token t(*this, "overrides");
    for (const Member& block : overrides->as_object()) {
      Token b(*this, block.key);
      // Only the converters.declarative block of each override is checked.
      const Value& conv = block.value["converters"]["declarative"];
      if (!conv.is_object()) continue;
      Token c(*this, "converters");
      Token d(*this, "declarative");
      Scope s;
      s.known = false;
      // Each of the three hooks, when present, is a machine program.
      for (std::string_view name : {"update", "timer", "reset"}) {
        if (const Value* p = conv.find(name)) {
          Token pt(*this, name);
          program(*p, ProgramKind::Machine, s);
        }
      }
      if (const Value* write = conv.find("write"); write && write->is_object()) {
        Token w(*this, "write");
        for (const Member& m : write->as_object()) {
          Token pt(*this, m.key);
          program(m.value, ProgramKind::Machine, s);
        }
      }
    }
  }

  // The operations anywhere in a value of unknown use.
  void operations_in(const Value& v, Scope& scope) {
    if (v.is_object()) {
      if (const Value* op = v.find("op"); op && op->is_string()) {
        // The expression walk covers the op's own members, so the search does not go on inside it.
        expression(v, scope);
        return;
      }
      for (const Member& m : v.as_object()) {
        Token t(*this, m.key);
        operations_in(m.value, scope);
      }
    } else if (v.is_array()) {
      size_t i = 0;
      for (const Value& item : v.as_array()) {
        Token t(*this, i++);
        operations_in(item, scope);
      }
    }
  }

  void unused_definitions() {
    if (const Value* t = pack_.find("templates"); t && t->is_object()) {
      Token tt(*this, "templates");
      for (const Member& m : t->as_object()) {
        if (used_templates_.count(std::string(m.key.view()))) continue;
        report(Severity::Warning, "unused-template", "template " + std::string(m.key.view()) + " is never used", true,
               m.key.view());
        // Not knowing what it would be used for, only its operations are
        // checked.
        Token item(*this, m.key);
        Scope unknown;
        unknown.known = false;
        // Calls found here mark functions used before the function check below, so a function
        // called only from an unused template is not reported.
        operations_in(m.value, unknown);
      }
    }
    if (const Value* f = pack_.find("functions"); f && f->is_object()) {
      Token ft(*this, "functions");
      for (const Member& m : f->as_object()) {
        if (used_functions_.count(std::string(m.key.view()))) continue;
        report(Severity::Warning, "unused-function", "function " + std::string(m.key.view()) + " is never called",
               true, m.key.view());
      }
    }
  }

  // A reference: the pack must outlive the Linter.
  const Value& pack_;
  std::string ptr_;
  std::vector<Finding> out_;
  std::set<std::string> used_templates_;
  std::set<std::string> used_functions_;
  // Templates already walked as statements, keyed by name and program kind.
  std::set<std::pair<std::string, int>> visited_;
  // Hints from unknown_members, keyed by holder and member name.
  std::unordered_map<std::string, std::string_view> hints_;
};

}  // namespace

// A fresh Linter per call.
std::vector<Finding> lint_rules(const Value& pack) { return Linter(pack).run(); }

}  // namespace kesvo::tool
