// The JSON layer against a widely used peer (RapidJSON, reading with full
// precision so both sides round every number exactly): reading and writing
// four documents, the whole "merge" call against the peer's read and write
// of the same document, a request carrying a rule pack inline against the
// cost of reading its text, and SHA-256 throughput.
//
// All inputs are made here with fixed seeds. After the runs a summary table
// prints the ratios; with --benchmark_repetitions it uses the medians, and
// random interleaving spreads a busy machine's load over both sides:
//
//   scripts/bench.sh json_peers --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
//       --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/sha256.h"
#include "json/document.h"
#include "json/json.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "kesvo_engine.h"
#include "rules/rule_pack.h"
#include "sample_pack.h"

namespace {

using kesvo::Value;

// splitmix64: a small generator whose output is the same everywhere.
struct Rng {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) { return static_cast<uint32_t>(next() % n); }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

// About 1 MB: an array of strings of 4 to 63 characters, mostly ASCII, with
// short escapes, \u escapes (surrogate pairs among them) and raw UTF-8.
std::string strings_text() {
  static const char* kEscapes[] = {"\\n", "\\t", "\\\"", "\\\\", "\\/", "\\r"};
  static const char* kUnicodeEscapes[] = {"\\u00e9", "\\u4e2d", "\\ud83d\\ude00", "\\u00b0", "\\u0001"};
  static const char* kRaw[] = {"\xc3\xa9", "\xe4\xb8\xad", "\xf0\x9f\x98\x80", "\xc2\xb0", "\xd0\x96"};
  static const char kAscii[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 _-.:";
  Rng rng{0x5eed0001};
  std::string s = "[";
  while (s.size() < 1000000) {
    if (s.size() > 1) s += ',';
    s += '"';
    const uint32_t len = 4 + rng.below(60);
    for (uint32_t i = 0; i < len; ++i) {
      const uint32_t k = rng.below(100);
      if (k < 70) {
        s += kAscii[rng.below(sizeof kAscii - 1)];
      } else if (k < 78) {
        s += kEscapes[rng.below(6)];
      } else if (k < 84) {
        s += kUnicodeEscapes[rng.below(5)];
      } else {
        s += kRaw[rng.below(5)];
      }
    }
    s += '"';
  }
  return s + "]";
}

// About 1.6 MB: coordinate pairs with 1 to 16 decimals, so both short
// numbers and full 17-digit ones appear.
std::string doubles_text() {
  Rng rng{0x5eed0002};
  std::string s = "[";
  char buf[40];
  while (s.size() < 1600000) {
    if (s.size() > 1) s += ',';
    s += '[';
    for (int i = 0; i < 2; ++i) {
      if (i) s += ',';
      const double scale = std::pow(10.0, 1 + rng.below(16));
      const double d = std::round((rng.unit() * 360.0 - 180.0) * scale) / scale;
      auto r = std::to_chars(buf, buf + sizeof buf, d);
      s.append(buf, r.ptr);
      // A whole number still reads as a double on both sides.
      if (std::memchr(buf, '.', static_cast<size_t>(r.ptr - buf)) == nullptr &&
          std::memchr(buf, 'e', static_cast<size_t>(r.ptr - buf)) == nullptr)
        s += ".0";
    }
    s += ']';
  }
  return s + "]";
}

// A request as hosts send many of: one driver step with a DP report.
const char* kTinyRequest =
    R"({"op":"drive","handle":7,"now":1712345678.25,"inputs":[{"type":"message","channel":"active",)"
    R"("json":{"dps":{"1":true,"2":215,"3":"cold","4":-12,"101":"\u00b0C","102":[1,2,3]}}}]})";

const std::string& pack_text() {
  static const std::string text = kesvo::to_json(kesvo_bench::pack());
  return text;
}

const std::string& input(const std::string& name) {
  static const std::map<std::string, std::string> inputs = {
      {"pack", pack_text()}, {"strings", strings_text()}, {"doubles", doubles_text()}, {"tiny", kTinyRequest}};
  return inputs.at(name);
}

constexpr unsigned kPeerFlags = rapidjson::kParseFullPrecisionFlag;

// The engine reads a request into a document of its own storage, as the
// peer does with its pool allocator.
void parse_engine(benchmark::State& state, std::string name) {
  const std::string& text = input(name);
  if (!kesvo::read_json(text).ok()) state.SkipWithError("engine cannot read the input");
  for (auto _ : state) {
    kesvo::Document doc;
    if (!doc.read(text).ok()) state.SkipWithError("engine cannot read the input");
    benchmark::DoNotOptimize(doc.root());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Reading into values that own their blocks (rule packs loaded from files,
// stored states), each released on its own.
void parse_owned(benchmark::State& state, std::string name) {
  const std::string& text = input(name);
  for (auto _ : state) {
    auto doc = kesvo::read_json(text);
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void parse_peer(benchmark::State& state, std::string name) {
  const std::string& text = input(name);
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse<kPeerFlags>(text.data(), text.size());
    if (doc.HasParseError()) state.SkipWithError("peer cannot read the input");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void write_engine(benchmark::State& state, std::string name) {
  const Value doc = kesvo::read_json(input(name)).value();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out;
    kesvo::write_json(doc, out);
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void write_peer(benchmark::State& state, std::string name) {
  const std::string& text = input(name);
  rapidjson::Document doc;
  doc.Parse<kPeerFlags>(text.data(), text.size());
  size_t bytes = 0;
  for (auto _ : state) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    doc.Accept(writer);
    bytes += out.GetSize();
    benchmark::DoNotOptimize(out.GetString());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// The whole call through the C interface: UTF-8 check, reading, the merge
// (a copy of the one mapping), the envelope and the reply buffer.
void merge_engine(benchmark::State& state) {
  const std::string request = "{\"op\":\"merge\",\"mappings\":[" + pack_text() + "]}";
  char* first = kesvo_engine_eval(request.c_str());
  if (std::string(first) != "{\"ok\":true,\"value\":" + pack_text() + "}") state.SkipWithError("unexpected reply");
  kesvo_engine_free(first);
  for (auto _ : state) {
    char* reply = kesvo_engine_eval(request.c_str());
    benchmark::DoNotOptimize(reply);
    kesvo_engine_free(reply);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pack_text().size()));
}

void merge_peer(benchmark::State& state) {
  const std::string& text = pack_text();
  for (auto _ : state) {
    rapidjson::Document doc;
    doc.Parse<kPeerFlags>(text.data(), text.size());
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    doc.Accept(writer);
    benchmark::DoNotOptimize(out.GetString());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

const char* kDevice =
    R"("device":{"id":"dev1","product_id":"prod100037","category":"cat1","function":{},"status_range":{},"status":{}})";

const std::string& inline_request() {
  static const std::string text = "{\"op\":\"quirk_schema\",\"rules\":" + pack_text() + "," + kDevice + "}";
  return text;
}

void inline_call(benchmark::State& state) {
  const std::string& request = inline_request();
  char* first = kesvo_engine_eval(request.c_str());
  if (std::strncmp(first, "{\"ok\":true", 10) != 0) state.SkipWithError(first);
  kesvo_engine_free(first);
  for (auto _ : state) {
    char* reply = kesvo_engine_eval(request.c_str());
    benchmark::DoNotOptimize(reply);
    kesvo_engine_free(reply);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * request.size()));
}

void inline_read(benchmark::State& state) {
  const std::string& request = inline_request();
  for (auto _ : state) {
    kesvo::Document doc;
    if (!doc.read(request).ok()) state.SkipWithError("engine cannot read the request");
    benchmark::DoNotOptimize(doc.root());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * request.size()));
}

void inline_fingerprint(benchmark::State& state) {
  const Value& doc = kesvo_bench::pack();
  for (auto _ : state) benchmark::DoNotOptimize(kesvo::rule_pack_fingerprint(doc));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pack_text().size()));
}

void sha256(benchmark::State& state, kesvo::Sha256::Impl impl) {
  std::string data(1 << 20, '\0');
  Rng rng{0x5eed0003};
  for (char& c : data) c = static_cast<char>(rng.next());
  if (!kesvo::Sha256::available(impl)) state.SkipWithError("not available on this processor");
  for (auto _ : state) {
    kesvo::Sha256 h(impl);
    h.update(data);
    benchmark::DoNotOptimize(h.finish());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}

// Collects the CPU time per iteration of every benchmark (the median when
// repeated) and prints the ratios once all have run.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool plain = run.run_type == Run::RT_Iteration;
      if (!plain && run.aggregate_name != "median") continue;
      const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      // A plain run only counts when no median of the same benchmark came.
      const std::string name = run.run_name.function_name;
      if (plain && medians_.count(name)) continue;
      if (!plain) medians_.insert({name, true});
      seconds_[name] = seconds;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nRatios (CPU time; median of the repetitions when repeated)\n");
    std::printf("%-40s %12s %12s %8s  %s\n", "work", "engine", "peer", "ratio", "goal");
    const char* inputs[] = {"pack", "strings", "doubles", "tiny"};
    for (const char* op : {"parse", "write"}) {
      for (const char* in : inputs) {
        const std::string base = std::string(op) + "/" + in;
        speed_row(base + " (speed engine/peer)", base + "/engine", base + "/rapidjson", input(in).size());
      }
    }
    time_row("merge call vs peer parse+write (time)", "merge/engine", "merge/rapidjson", "<= 1.0");
    time_row("inline rule pack call vs reading it", "inline/call", "inline/read", "<= 2.0");
    rate_row("fingerprint of the pack", "inline/fingerprint", pack_text().size());
    rate_row("SHA-256", "sha256/best", 1 << 20);
    rate_row("SHA-256, portable code", "sha256/portable", 1 << 20);
  }

 private:
  bool have(const std::string& a) const { return seconds_.count(a) != 0; }

  static std::string human_time(double s) {
    char buf[32];
    if (s < 1e-6) std::snprintf(buf, sizeof buf, "%.1f ns", s * 1e9);
    else if (s < 1e-3) std::snprintf(buf, sizeof buf, "%.2f us", s * 1e6);
    else std::snprintf(buf, sizeof buf, "%.3f ms", s * 1e3);
    return buf;
  }

  void speed_row(const std::string& label, const std::string& mine, const std::string& peer, size_t bytes) {
    if (!have(mine) || !have(peer)) return;
    const double a = static_cast<double>(bytes) / seconds_[mine] / 1e6;
    const double b = static_cast<double>(bytes) / seconds_[peer] / 1e6;
    std::printf("%-40s %8.0f MB/s %7.0f MB/s %7.2fx  >= 1.0\n", label.c_str(), a, b, a / b);
  }

  void time_row(const std::string& label, const std::string& mine, const std::string& other, const char* goal) {
    if (!have(mine) || !have(other)) return;
    const double a = seconds_[mine];
    const double b = seconds_[other];
    std::printf("%-40s %12s %12s %7.2fx  %s\n", label.c_str(), human_time(a).c_str(), human_time(b).c_str(), a / b,
                goal);
  }

  void rate_row(const std::string& label, const std::string& name, size_t bytes) {
    if (!have(name)) return;
    std::printf("%-40s %8.0f MB/s\n", label.c_str(), static_cast<double>(bytes) / seconds_[name] / 1e6);
  }

  std::map<std::string, double> seconds_;
  std::map<std::string, bool> medians_;
};

void register_all() {
  for (const char* in : {"pack", "strings", "doubles", "tiny"}) {
    const std::string name = in;
    benchmark::RegisterBenchmark(("parse/" + name + "/engine").c_str(), parse_engine, name);
    benchmark::RegisterBenchmark(("parse/" + name + "/rapidjson").c_str(), parse_peer, name);
    benchmark::RegisterBenchmark(("parse/" + name + "/owned").c_str(), parse_owned, name);
    benchmark::RegisterBenchmark(("write/" + name + "/engine").c_str(), write_engine, name);
    benchmark::RegisterBenchmark(("write/" + name + "/rapidjson").c_str(), write_peer, name);
  }
  benchmark::RegisterBenchmark("merge/engine", merge_engine)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("merge/rapidjson", merge_peer)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("inline/call", inline_call)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("inline/read", inline_read)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("inline/fingerprint", inline_fingerprint)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("sha256/best", sha256, kesvo::Sha256::Impl::Best)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("sha256/portable", sha256, kesvo::Sha256::Impl::Portable)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  register_all();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
