// Three ways in:
//   kesvo trace PACK.json --expr EXPR [--context VARS]
//     evaluates one expression: JSON text, or a JSON Pointer into the pack
//     ("/entities/light/state/fields/brightness"); VARS binds variables
//     besides "rules".
//   kesvo trace PACK.json --program PROG [--context VARS]
//     runs one program the same way (a template, an action, a machine's
//     program): each statement is shown before it runs, and its effects
//     after the run.
//   kesvo trace PACK.json --device DEVICE.json [--options OPTIONS]
//                         [--input INPUT [--now N]]...
//     builds a driver (classification and assembly are traced when no input
//     is given), steps it with the inputs and traces the last one.
// Each operation is printed with its operands, nested, then "=> result",
// with the pack pointer and FILE:LINE:COLUMN of the operation.
#include "trace.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "json/json.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "driver/build.h"
#include "driver/live.h"
#include "driver/options.h"
#include "expr/eval.h"
#include "expr/op_table.h"
#include "lint.h"
#include "locate.h"
#include "machine/machine.h"
#include "machine/messages.h"
#include "rules/rule_pack.h"
#include "tool_io.h"

namespace kesvo::tool {

namespace {

// Printed for -h or --help, which returns 0 before any other argument is checked.
constexpr const char* kTraceUsage =
    "usage: kesvo trace PACK.json --expr EXPR [--context VARS]\n"
    "       kesvo trace PACK.json --program PROG [--context VARS]\n"
    "       kesvo trace PACK.json --device DEVICE.json [--options OPTIONS]\n"
    "                             [[--now N] --input INPUT]...\n"
    "\n"
    "Explains an evaluation: every operation with its operands, nested, then\n"
    "its result (=>), with where the pack holds it (pointer and FILE:LINE:COLUMN).\n"
    "Classification also tells which variant or role binding did not match, and\n"
    "why (#).\n"
    "\n"
    "  --expr EXPR      an expression (JSON) or a JSON Pointer into the pack\n"
    "  --program PROG   a program (JSON) or a JSON Pointer into the pack; besides\n"
    "                   \"if\", \"$use\" and \"let\" it runs the statements of\n"
    "                   machine programs (\"set\" into \"state\", \"emit\", \"timer\",\n"
    "                   \"send\") and of actions (\"command\", shown unencoded, and\n"
    "                   \"fail\"); the effects are printed after the run\n"
    "  --context VARS   an object of variables for --expr or --program (\"rules\"\n"
    "                   is the pack; for a program, \"state\" starts as {} when\n"
    "                   it is not given)\n"
    "  --device FILE    a device description: build a driver for it; without\n"
    "                   --input its classification and assembly are traced\n"
    "  --options JSON   the driver options (as \"open\" takes them)\n"
    "  --now N          the host time of the inputs that follow (default 0)\n"
    "  --input JSON     an input to step the driver with; only the last one is\n"
    "                   traced, the earlier ones bring the driver to its state\n"
    "  --max-lines N    stop printing after N lines (default 400; 0: no limit)\n"
    "  -h, --help       show this text\n"
    "\n"
    "A JSON argument starting with @ names a file that holds it.\n"
    "exit status: 0 traced; 1 the evaluation or a step failed; 2 a file could\n"
    "not be read or a wrong command line\n";

// Where the pack holds a value, by the value's address.
class PackIndex {
 public:
  // Indexes the whole pack by address at construction, building each JSON Pointer in one string
  // that add extends and trims as it recurses.
  PackIndex(const Value& pack, std::string_view file, std::string_view text) : file_(file), locator_(text) {
    std::string pointer;
    add(pack, pointer);
  }

  // "POINTER (FILE:LINE:COLUMN)", or empty for a value outside the pack.
  std::string where(const Value& v) {
    // Lookup is by address, so `v` must be the very value inside the indexed pack; a copy, or a
    // scalar (add records only objects and arrays), gives an empty string.
    auto it = pointers_.find(&v);
    if (it == pointers_.end()) return {};
    const TextPosition p = locator_.locate(it->second);
    // The root's pointer is the empty string, so it is printed as "(root)".
    return (it->second.empty() ? std::string("(root)") : it->second) + " (" + file_ + ":" + std::to_string(p.line) +
           ":" + std::to_string(p.column) + ")";
  }

  // Walks a JSON Pointer one "/"-token at a time, e.g. "/entities/a~1b/0" visits "entities", then
  // "a/b", then element 0; an empty pointer gives the pack itself, and text not starting with "/"
  // or a missing step gives nullptr.
  const Value* find(const Value& pack, std::string_view pointer) {
    const Value* cur = &pack;
    // The loop ends either when every token is used or as soon as a step finds nothing.
    while (!pointer.empty() && cur) {
      if (pointer[0] != '/') return nullptr;
      pointer.remove_prefix(1);
      const size_t end = pointer.find('/');
      std::string token(pointer.substr(0, end));
      // The rest keeps its leading "/", which the next round checks and strips.
      pointer = end == std::string_view::npos ? std::string_view() : pointer.substr(end);
      std::string unescaped;
      for (size_t i = 0; i < token.size(); ++i) {
        // "~1" becomes "/", and "~" followed by any other character becomes "~"; a "~" at the end
        // of the token is kept as it is.
        if (token[i] == '~' && i + 1 < token.size()) {
          unescaped += token[i + 1] == '1' ? '/' : '~';
          ++i;
        } else {
          unescaped += token[i];
        }
      }
      if (cur->is_object()) {
        cur = cur->find(unescaped);
      } else if (cur->is_array()) {
        char* endp = nullptr;
        // An array token must be decimal text that strtoull consumes to its end, and it must be
        // below the array's size; otherwise the walk yields nullptr.
        const unsigned long long i = std::strtoull(unescaped.c_str(), &endp, 10);
        cur = (endp && *endp == 0 && i < cur->as_array().size()) ? &cur->as_array()[i] : nullptr;
      } else {
        // A scalar has no children, so any token after it finds nothing.
        cur = nullptr;
      }
    }
    return cur;
  }

 private:
  // Records only objects and arrays. Truncating to `mark` after each child keeps siblings from
  // piling up: for {"a":[{"b":1}]} it records "", "/a" and "/a/0".
  void add(const Value& v, std::string& pointer) {
    if (!v.is_object() && !v.is_array()) return;
    pointers_.emplace(&v, pointer);
    const size_t mark = pointer.size();
    if (v.is_object()) {
      for (const Member& m : v.as_object()) {
        append_pointer_token(pointer, m.key);
        add(m.value, pointer);
        pointer.resize(mark);
      }
    } else {
      size_t i = 0;
      for (const Value& item : v.as_array()) {
        pointer += "/" + std::to_string(i++);
        add(item, pointer);
        pointer.resize(mark);
      }
    }
  }

  std::string file_;
  TextLocator locator_;
  // Keyed by address, so the indexed pack must not be moved or destroyed while the index is used.
  std::unordered_map<const Value*, std::string> pointers_;
};

// Cuts a long string to `limit` characters, the last three being "...": 200 characters with the
// default limit become 117 plus "...".
std::string clipped(std::string s, size_t limit = 120) {
  if (s.size() > limit) s = s.substr(0, limit - 3) + "...";
  return s;
}

// The operation's name and the operands that are not expressions.
std::string summary(const Value& op) {
  // Only path, fn, as, table, and value for a literal are shown, each cut at 60 characters; e.g.
  // {"op":"get","path":["a"]} gives `get path=["a"]`. Nested operands get their own trace lines
  // instead.
  std::string out(op["op"].string_or_empty());
  for (const Member& m : op.as_object()) {
    const std::string_view k = m.key.view();
    if (k == "op") continue;
    if (k == "path" || k == "fn" || k == "as" || k == "table" || (k == "value" && out == "literal")) {
      out += " " + std::string(k) + "=" + clipped(to_json(m.value), 60);
    }
  }
  return out;
}

// The evaluator calls enter and leave around each operation. A leaf prints as one line "summary =>
// result"; an operation with children first gets a header line from open_parent, then its children
// one level deeper, then "=> result" at its own indent.
class Printer final : public EvalTracer {
 public:
  Printer(PackIndex& index, size_t max_lines) : index_(index), max_lines_(max_lines) {}

  void enter(const Value& op) override {
    // Runs before the push, so the enclosing operation gets its header as soon as its first child
    // starts.
    open_parent();
    frames_.push_back(Frame{&op, false});
  }

  void leave(const Value& op, const Result<Value, std::string>& result) override {
    const std::string got = result.ok() ? clipped(to_json(result.value())) : "error: " + result.error();
    // Assumes the evaluator pairs each leave with an earlier enter.
    Frame f = frames_.back();
    frames_.pop_back();
    // After the pop, the frame count equals the depth open_parent used for this operation's
    // header, so "=> result" lines up under it.
    const std::string pad(frames_.size() * 2, ' ');
    if (!f.printed) {
      line(pad + summary(op) + " => " + got + located(op));
    } else {
      line(pad + "=> " + got);
    }
  }

  // Notes (executed statements, reasons a variant or role did not match) also open the current
  // operation's header and sit one level under it.
  void note(const Value& where, std::string_view what) override {
    open_parent();
    line(std::string(frames_.size() * 2, ' ') + "# " + std::string(what) + located(where));
  }

  void heading(const std::string& text) { line(text); }

  void finish() {
    if (suppressed_ > 0) {
      // Written with printf, not line(), so the count appears even when the limit is reached.
      std::printf("... %zu more lines (--max-lines)\n", suppressed_);
    }
  }

 private:
  struct Frame {
    const Value* op;
    bool printed;
  };

  std::string located(const Value& v) {
    const std::string w = index_.where(v);
    return w.empty() ? std::string() : "   @ " + w;
  }

  // An operation with operations inside gets a line of its own first.
  void open_parent() {
    if (frames_.empty() || frames_.back().printed) return;
    frames_.back().printed = true;
    line(std::string((frames_.size() - 1) * 2, ' ') + summary(*frames_.back().op) + located(*frames_.back().op));
  }

  void line(const std::string& text) {
    // A max_lines_ of 0 means no limit; lines past the limit are only counted, for finish.
    if (max_lines_ != 0 && printed_ >= max_lines_) {
      ++suppressed_;
      return;
    }
    ++printed_;
    std::printf("%s\n", text.c_str());
  }

  // A reference: the PackIndex must outlive the printer.
  PackIndex& index_;
  size_t max_lines_;
  size_t printed_ = 0;
  size_t suppressed_ = 0;
  std::vector<Frame> frames_;
};

// A JSON argument, or "@FILE".
bool json_argument(std::string_view arg, Value& out, std::string& error) {
  std::string text;
  if (!arg.empty() && arg[0] == '@') {
    if (!read_file(arg.substr(1), text)) {
      error = "cannot read " + std::string(arg.substr(1));
      return false;
    }
  } else {
    text = std::string(arg);
  }
  auto parsed = read_json(text);
  if (!parsed.ok()) {
    error = "not JSON: " + parsed.error();
    return false;
  }
  out = std::move(parsed).value();
  return true;
}

// `now` is the --now value in force when this --input appeared: "--now 5 --input A --input B --now
// 9 --input C" gives 5, 5 and 9.
struct Step {
  double now;
  std::string input;
};

// Runs `program` with the pack's functions, "rules" and the variables of
// `context` ("state" held, so that "set" changes it), printing each
// statement other than "if", "$use" and "let" before it runs and the
// effects after the run. 0 when the run succeeded, 1 when it failed.
int trace_program(const Value& rules, const Value& program, const Value& context, Printer& printer) {
  // The tracer is set before the run and cleared after it, so evaluations later in the process are
  // not printed.
  set_eval_tracer(&printer);
  // The pack's "functions" member supplies the functions the program can call.
  EvalContext ctx(&rules["functions"]);
  ctx.bind_ref("rules", rules);
  for (const Member& m : context.as_object()) {
    // "state" is skipped here because it is bound below as a held variable, which "set" statements
    // can change and take returns; other variables are bound by reference, so `context` must
    // outlive `ctx`.
    if (m.key.view() != "state") ctx.bind_ref(m.key, m.value);
  }
  HeldVariables held;
  const Value* state = context.find("state");
  // Without a "state" in the context, the program starts from an empty object.
  held.bind(ctx, "state", state ? *state : Value::object());
  MachineEffects fx;
  Array commands;
  std::optional<std::string> refused;
  // The callback gets the statements run_program leaves to it; each is noted, cut to 120
  // characters, before it runs.
  const FlowResult r = run_program(ctx, program, [&](EvalContext& c, const Value& statement) -> FlowResult {
    printer.note(statement, clipped(to_json(statement)));
    // An action's command is not sent: its role and value are evaluated and recorded, then printed
    // under "commands".
    if (const Value* command = statement.find("command")) {
      Value role = KESVO_TRY(evaluate_member(c, *command, "role"));
      Value value = KESVO_TRY(evaluate_member(c, *command, "value"));
      Value record = Value::object();
      record.as_object().set("role", std::move(role));
      record.as_object().set("value", std::move(value));
      commands.push_back(std::move(record));
      return ProgramFlow::Continue;
    }
    // "fail" evaluates its reason into text, stops the program and is reported as "refused", while
    // the run itself still counts as a success.
    if (const Value* reason = statement.find("fail")) {
      Value v = KESVO_TRY(evaluate(c, *reason));
      refused = text_of(c, std::move(v));
      return ProgramFlow::Stop;
    }
    // Other statements, the machine ones, change the held state and collect events, timers and
    // sends in `fx`.
    return rule_statement(c, statement, held, fx);
  });
  set_eval_tracer(nullptr);
  printer.finish();
  // A failed run prints only its error, not the state or effects it had reached.
  if (!r.ok()) {
    std::printf("error: %s\n", r.error().c_str());
    return 1;
  }
  std::printf("state: %s\n", to_json(held.take(ctx, "state")).c_str());
  if (!fx.events.empty()) std::printf("events: %s\n", to_json(Value(std::move(fx.events))).c_str());
  if (!fx.timers.empty()) std::printf("timers: %s\n", to_json(Value(std::move(fx.timers))).c_str());
  if (!fx.sends.empty()) std::printf("sends: %s\n", to_json(Value(std::move(fx.sends))).c_str());
  if (!commands.empty()) std::printf("commands: %s\n", to_json(Value(std::move(commands))).c_str());
  if (refused) std::printf("refused: %s\n", refused->c_str());
  return 0;
}

}  // namespace

// Parses the command line, loads the pack as the engine would, then runs exactly one of the three
// modes: expression, program or device.
int run_trace(const std::vector<std::string_view>& args) {
  std::string_view pack_file;
  std::string_view expr_arg, program_arg, context_arg, device_arg, options_arg;
  std::vector<Step> steps;
  double now = 0;
  size_t max_lines = 400;
  // The pack name and options may come in any order; for a repeated option the last value wins,
  // except --input, which adds a step each time.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kTraceUsage, stdout);
      return 0;
    }
    const bool takes_value = a == "--expr" || a == "--program" || a == "--context" || a == "--device" || a == "--options" ||
                             a == "--input" || a == "--now" || a == "--max-lines";
    if (takes_value) {
      if (i + 1 >= args.size()) return usage_error("trace", std::string(a) + " needs a value");
      const std::string_view v = args[++i];
      if (a == "--expr") expr_arg = v;
      if (a == "--program") program_arg = v;
      if (a == "--context") context_arg = v;
      if (a == "--device") device_arg = v;
      if (a == "--options") options_arg = v;
      if (a == "--input") steps.push_back(Step{now, std::string(v)});
      if (a == "--now" || a == "--max-lines") {
        char* end = nullptr;
        const std::string text(v);
        const double n = std::strtod(text.c_str(), &end);
        // The whole value must parse as a number, so "5s" or "" is rejected. A negative
        // --max-lines becomes 0, meaning no limit, and a fraction is truncated: 2.7 gives 2.
        if (!end || *end != 0 || text.empty()) return usage_error("trace", std::string(a) + " needs a number");
        if (a == "--now") now = n;
        if (a == "--max-lines") max_lines = n < 0 ? 0 : static_cast<size_t>(n);
      }
    } else if (a.size() > 1 && a[0] == '-') {
      return usage_error("trace", "unknown option " + std::string(a));
    } else if (pack_file.empty()) {
      pack_file = a;
    } else {
      return usage_error("trace", "one pack at a time: " + std::string(a));
    }
  }
  if (pack_file.empty()) return usage_error("trace", "no pack named");
  // A mode given an empty value, such as --expr "", counts as not given.
  const int ways = !expr_arg.empty() + !program_arg.empty() + !device_arg.empty();
  if (ways != 1) return usage_error("trace", "give one of --expr, --program or --device");

  std::string text;
  if (!read_file(pack_file, text)) {
    std::fprintf(stderr, "kesvo trace: cannot read %.*s\n", static_cast<int>(pack_file.size()), pack_file.data());
    return 2;
  }
  auto parsed = read_json(text);
  if (!parsed.ok()) {
    // Parse errors are turned into messages that locate the problem in the pack file.
    std::fprintf(stderr, "%s\n", located_reader_message(pack_file, parsed.error()).c_str());
    return 2;
  }
  // The pack is loaded as the engine loads it, so that a pack that does not
  // install is not traced as if it did.
  if (auto loaded = load_rule_pack(parsed.value()); !loaded.ok()) {
    std::fprintf(stderr, "%.*s: %s (kesvo lint locates it)\n", static_cast<int>(pack_file.size()), pack_file.data(),
                 rendered_message(loaded.error()).c_str());
    return 1;
  }
  // The fingerprint is taken before the document is moved into the RulePack; it is stamped on the
  // driver state further down.
  std::string fingerprint = rule_pack_fingerprint(parsed.value());
  const Shared<const RulePack> pack =
      make_shared<const RulePack>(RulePack{std::move(parsed).value(), std::move(fingerprint), nullptr});
  const Value& rules = pack->document;
  // The index is built over pack->document, the same value the evaluator walks, so where() finds
  // the addresses the tracer reports.
  PackIndex index(rules, pack_file, text);
  Printer printer(index, max_lines);
  std::string error;
  int status = 0;

  if (!expr_arg.empty() || !program_arg.empty()) {
    const std::string_view arg = expr_arg.empty() ? program_arg : expr_arg;
    const std::string option = expr_arg.empty() ? "--program" : "--expr";
    const Value* expr = nullptr;
    Value own;
    // `arg` is not empty here because the mode check counted it; a leading "/" makes it a pointer
    // into the pack, anything else JSON or "@FILE".
    if (arg[0] == '/') {
      expr = index.find(rules, arg);
      if (!expr) return usage_error("trace", "the pack holds nothing at " + std::string(arg));
    } else {
      if (!json_argument(arg, own, error)) return usage_error("trace", option + ": " + error);
      expr = &own;
    }
    Value context = Value::object();
    if (!context_arg.empty() && !json_argument(context_arg, context, error)) {
      return usage_error("trace", "--context: " + error);
    }
    if (!context.is_object()) return usage_error("trace", "--context must be an object of variables");
    if (!program_arg.empty()) {
      status = trace_program(rules, *expr, context, printer);
      // A failed flush of standard output turns any status into 2.
      return std::fflush(stdout) == 0 ? status : 2;
    }
    // Unlike a program, an expression gets every context variable bound by reference, "state"
    // included.
    set_eval_tracer(&printer);
    EvalContext ctx(&rules["functions"]);
    ctx.bind_ref("rules", rules);
    for (const Member& m : context.as_object()) ctx.bind_ref(m.key, m.value);
    const ExprResult r = evaluate(ctx, *expr);
    set_eval_tracer(nullptr);
    printer.finish();
    if (r.ok()) {
      std::printf("result: %s\n", to_json(r.value()).c_str());
    } else {
      std::printf("error: %s\n", r.error().c_str());
      status = 1;
    }
    return std::fflush(stdout) == 0 ? status : 2;
  }

  Value device, options_json;
  // A value starting with "{" is inline JSON; anything else is a file name, read without needing
  // "@".
  const std::string device_source = device_arg[0] == '{' ? std::string(device_arg) : "@" + std::string(device_arg);
  if (!json_argument(device_source, device, error)) {
    return usage_error("trace", "--device: " + error);
  }
  if (!options_arg.empty() && !json_argument(options_arg, options_json, error)) {
    return usage_error("trace", "--options: " + error);
  }
  // Without --options, the default-constructed options_json is passed as it is.
  auto options = driver_options_from_json(options_json);
  if (!options.ok()) return usage_error("trace", "--options: " + options.error());
  // Every input is parsed before the driver is built, so a bad input is a usage error (2) before
  // anything is traced.
  std::vector<Input> inputs;
  for (const Step& s : steps) {
    Value json;
    if (!json_argument(s.input, json, error)) return usage_error("trace", "--input: " + error);
    auto input = input_from_json(json);
    if (!input.ok()) return usage_error("trace", "--input: " + input.error());
    inputs.push_back(std::move(input).value());
  }

  if (inputs.empty()) printer.heading("build: classification and assembly");
  // The build is traced only when there are no inputs; otherwise only the last step is.
  set_eval_tracer(inputs.empty() ? &printer : nullptr);
  auto built = build_driver(device, options.value(), rules);
  set_eval_tracer(nullptr);
  if (!built.ok()) {
    printer.finish();
    std::printf("error: %s\n", rendered_message(built.error()).c_str());
    return 1;
  }
  Driver driver = std::move(built).value();
  driver.state.rules_fingerprint = pack->fingerprint;
  // The live driver shares ownership of the pack with this function.
  LiveDriver live(std::move(driver), pack);
  if (inputs.empty()) {
    printer.finish();
    std::printf("descriptor: %s\n", to_json(live.view()["descriptor"]).c_str());
    return std::fflush(stdout) == 0 ? 0 : 2;
  }
  // Earlier steps run untraced, only to bring the driver to its state; steps[i] matches inputs[i]
  // because each step yields one input, in order.
  for (size_t i = 0; i < inputs.size(); ++i) {
    const bool last = i + 1 == inputs.size();
    if (last) printer.heading("step " + std::to_string(i + 1) + ": " + to_json(input_to_json(inputs[i])));
    set_eval_tracer(last ? &printer : nullptr);
    auto r = live.drive(steps[i].now, inputs[i]);
    set_eval_tracer(nullptr);
    // A failure in any step, traced or not, ends the run with status 1.
    if (!r.ok()) {
      printer.finish();
      std::printf("error in step %zu: %s\n", i + 1, rendered_message(r.error()).c_str());
      return 1;
    }
    if (last) {
      printer.finish();
      std::printf("outputs: %s\n", to_json(r.value()["outputs"]).c_str());
    }
  }
  // `status` is still 0 here, so only a failed flush changes the result.
  return std::fflush(stdout) == 0 ? status : 2;
}

}  // namespace kesvo::tool
