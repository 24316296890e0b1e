// The driver's main job against the cost of the JSON it reads and writes.
// The device is tests/fixtures/driver_device.json: a dimmer (switch,
// brightness, mode and countdown DPs) with a curtain whose motion is
// inferred, classified by tests/fixtures/driver_rules.json; the lamp, the
// curtain and the switch below are its parts on their own.
//
//   BM_Drive / BM_DriveFloor     a live "drive" of a report that changes one
//                                DP, against reading that request and writing
//                                that reply
//   BM_DriveSwitch / ...Floor    the same on a device with one switch DP,
//                                against half the engine's own "merge" of
//                                that request and that reply (it reads both
//                                and writes both)
//   BM_Handle / BM_HandleFloor   "handle" of the same report on a carried
//                                state, against reading that request and
//                                writing that reply
//   BM_StepRatios                the three ratios measured side by side, in
//                                turns, best batch of each (goals: drive and
//                                switch at most 2x, handle at most 1.5x)
//   BM_LiveDriverMemory          10,000 live drivers of the device: the
//                                bytes each extra driver costs, next to the
//                                bytes of its own state
//   BM_ActiveDriverMemory        10,000 live lamps (curtains) after
//                                "connected" and a few reports: the bytes
//                                each costs (goal for the lamp: at most 1 KB)
//
//   scripts/bench.sh driver_bench --benchmark_filter='Ratios|Memory'
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "driver/build.h"
#include "json/json_reader.h"
#include "json/json_writer.h"
#include "kesvo_engine.h"

namespace {

std::string fixture(const char* name) {
  std::ifstream in(std::string(KESVO_TEST_FIXTURES) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return kesvo::to_json(kesvo::read_json(text.str()).value());  // compact
}

std::string eval(const std::string& request) {
  char* reply = kesvo_engine_eval(request.c_str());
  std::string text(reply);
  kesvo_engine_free(reply);
  return text;
}

// The pack installed once as "bench"; the device; the report that brings it
// up to date and the two reports the benchmarks alternate between.
struct Setup {
  std::string device = fixture("driver_device.json");
  std::string status = R"({"20":true,"22":500,"21":"white","26":0,"101":"stop","102":40,"103":40})";
  std::string reports[2] = {R"({"22":501})", R"({"22":500})"};

  Setup() {
    const std::string installed = eval(R"({"op":"install_rules","rules_id":"bench","rules":)" +
                                       fixture("driver_rules.json") + "}");
    if (installed != R"({"ok":true,"value":true})") std::abort();
  }

  std::string open() const {
    return R"({"op":"open","rules_id":"bench","device":)" + device + R"(,"options":{"device_settings":true}})";
  }
  static std::string message(const std::string& json) {
    return R"({"type":"message","channel":"passive","json":)" + json + "}";
  }
};

const Setup& setup() {
  static const Setup s;
  return s;
}

// The device with only the DPs of `codes`, as a device of `category`.
std::string part_of_device(std::initializer_list<const char*> codes, const char* category) {
  kesvo::Value device = kesvo::read_json(setup().device).value();
  auto keep = [&](std::string_view code) {
    return std::find_if(codes.begin(), codes.end(), [&](const char* c) { return code == c; }) != codes.end();
  };
  device.as_object().set("category", kesvo::Value(category));
  for (const char* table : {"function", "status_range", "status"}) {
    kesvo::Object kept;
    for (const kesvo::Member& m : device[table].as_object()) {
      if (keep(m.key)) kept.append_new(m.key, m.value);
    }
    device.as_object().set(table, kesvo::Value(std::move(kept)));
  }
  kesvo::Object strategies;
  for (const kesvo::Member& m : device["local_strategy"].as_object()) {
    if (keep(m.value["status_code"].string_or_empty())) strategies.append_new(m.key, m.value);
  }
  device.as_object().set("local_strategy", kesvo::Value(std::move(strategies)));
  return kesvo::to_json(device);
}

// The parts, with the inputs that bring a live driver of them up to date
// and the reports it then takes.
struct Part {
  std::string device;
  std::vector<std::string> inputs;
};

Part lamp() {
  return {part_of_device({"switch_led", "bright_value_v2", "work_mode", "countdown_1"}, "dj"),
          {R"({"type":"connected"})", Setup::message(R"({"20":true,"22":500,"21":"white","26":0})"),
           Setup::message(R"({"22":501})"), Setup::message(R"({"20":false})"), Setup::message(R"({"26":60})")}};
}

Part curtain() {
  return {part_of_device({"control", "percent_control", "percent_state"}, "cl"),
          {R"({"type":"connected"})", Setup::message(R"({"101":"stop","102":40,"103":40})"),
           R"({"type":"message","channel":"active","json":{"101":"open"}})", Setup::message(R"({"103":60})"),
           Setup::message(R"({"103":80})")}};
}

std::string open_request(const std::string& device) {
  return R"({"op":"open","rules_id":"bench","device":)" + device + R"(,"options":{"device_settings":true}})";
}

std::string drive_request(const std::string& handle, const std::string& input) {
  return R"({"op":"drive","handle":)" + handle + R"(,"now":1700000000,"input":)" + input + "}";
}

// Opens a live driver of `device`: its handle.
std::string open_driver(const std::string& device) {
  const kesvo::Value opened = kesvo::read_json(eval(open_request(device))).value();
  return std::to_string(opened["value"]["handle"].as_uint());
}

// A live driver brought up to date; the two drive requests.
std::vector<std::string> live_requests() {
  const Setup& s = setup();
  const kesvo::Value opened = kesvo::read_json(eval(s.open())).value();
  const std::string handle = std::to_string(opened["value"]["handle"].as_uint());
  auto drive = [&](const std::string& input) {
    return R"({"op":"drive","handle":)" + handle + R"(,"now":1700000000,"input":)" + input + "}";
  };
  eval(drive(R"({"type":"connected"})"));
  eval(drive(Setup::message(s.status)));
  return {drive(Setup::message(s.reports[0])), drive(Setup::message(s.reports[1]))};
}

void BM_Drive(benchmark::State& state) {
  const std::vector<std::string> requests = live_requests();
  size_t i = 0;
  for (auto _ : state) {
    char* reply = kesvo_engine_eval(requests[i++ & 1].c_str());
    benchmark::DoNotOptimize(reply);
    kesvo_engine_free(reply);
  }
}
BENCHMARK(BM_Drive);

// Reading the request and writing the reply of BM_Drive, nothing else.
void BM_DriveFloor(benchmark::State& state) {
  const std::vector<std::string> requests = live_requests();
  const kesvo::Value replies[2] = {kesvo::read_json(eval(requests[0])).value(),
                                   kesvo::read_json(eval(requests[1])).value()};
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ & 1;
    benchmark::DoNotOptimize(kesvo::read_json(requests[k]));
    std::string out = kesvo::to_json(replies[k]);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_DriveFloor);

// A live driver of a device with one switch DP, connected and reported; the
// two drive requests that turn it on and off.
std::vector<std::string> switch_requests() {
  const std::string handle = open_driver(part_of_device({"switch_led"}, "dj"));
  eval(drive_request(handle, R"({"type":"connected"})"));
  eval(drive_request(handle, Setup::message(R"({"20":true})")));
  return {drive_request(handle, Setup::message(R"({"20":false})")),
          drive_request(handle, Setup::message(R"({"20":true})"))};
}

// The engine's "merge" of a request and its reply envelope: it reads both
// and writes both, twice the floor of a call that reads the one and writes
// the other.
std::string merge_request(const std::string& request) {
  return R"({"op":"merge","mappings":[)" + request + "," + eval(request) + "]}";
}

void BM_DriveSwitch(benchmark::State& state) {
  const std::vector<std::string> requests = switch_requests();
  size_t i = 0;
  for (auto _ : state) {
    char* reply = kesvo_engine_eval(requests[i++ & 1].c_str());
    benchmark::DoNotOptimize(reply);
    kesvo_engine_free(reply);
  }
}
BENCHMARK(BM_DriveSwitch);

// Twice the floor of BM_DriveSwitch.
void BM_DriveSwitchMerge(benchmark::State& state) {
  const std::vector<std::string> requests = switch_requests();
  const std::string merges[2] = {merge_request(requests[0]), merge_request(requests[1])};
  size_t i = 0;
  for (auto _ : state) {
    char* reply = kesvo_engine_eval(merges[i++ & 1].c_str());
    benchmark::DoNotOptimize(reply);
    kesvo_engine_free(reply);
  }
}
BENCHMARK(BM_DriveSwitchMerge);

// A carried state brought up to date; the two handle requests on it.
std::vector<std::string> handle_requests() {
  const Setup& s = setup();
  auto handle = [](const std::string& driver, const std::string& input) {
    return R"({"op":"handle","rules_id":"bench","driver":)" + driver + R"(,"now":1700000000,"input":)" + input + "}";
  };
  const kesvo::Value created = kesvo::read_json(eval(
      R"({"op":"create","rules_id":"bench","device":)" + s.device + R"(,"options":{"device_settings":true}})")).value();
  std::string driver = kesvo::to_json(created["value"]["driver"]);
  for (const std::string& input : {std::string(R"({"type":"connected"})"), Setup::message(s.status)}) {
    const kesvo::Value stepped = kesvo::read_json(eval(handle(driver, input))).value();
    driver = kesvo::to_json(stepped["value"]["driver"]);
  }
  return {handle(driver, Setup::message(s.reports[0])), handle(driver, Setup::message(s.reports[1]))};
}

void BM_Handle(benchmark::State& state) {
  const std::vector<std::string> requests = handle_requests();
  size_t i = 0;
  for (auto _ : state) {
    char* reply = kesvo_engine_eval(requests[i++ & 1].c_str());
    benchmark::DoNotOptimize(reply);
    kesvo_engine_free(reply);
  }
  state.counters["request_bytes"] = static_cast<double>(requests[0].size());
}
BENCHMARK(BM_Handle);

void BM_HandleFloor(benchmark::State& state) {
  const std::vector<std::string> requests = handle_requests();
  const kesvo::Value replies[2] = {kesvo::read_json(eval(requests[0])).value(),
                                   kesvo::read_json(eval(requests[1])).value()};
  size_t i = 0;
  for (auto _ : state) {
    const size_t k = i++ & 1;
    benchmark::DoNotOptimize(kesvo::read_json(requests[k]));
    std::string out = kesvo::to_json(replies[k]);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_HandleFloor);

// The CPU time of this thread, in nanoseconds: what other work on a shared
// machine takes from it is not counted.
double thread_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Best CPU time per call of each of `fns`, in nanoseconds: batches of
// `calls` calls taken in turns for `rounds` rounds, so that both sides of a
// ratio meet the same spells of load (caches shared with other work), which
// only ever add time; the best batch is the least disturbed one.
template <size_t N, class Fn>
std::array<double, N> best_in_turns(const std::array<Fn, N>& fns, int calls, int rounds) {
  std::array<double, N> best;
  best.fill(std::numeric_limits<double>::infinity());
  for (int round = 0; round < rounds; ++round) {
    for (size_t k = 0; k < N; ++k) {
      const double start = thread_ns();
      for (int i = 0; i < calls; ++i) fns[k](i);
      best[k] = std::min(best[k], (thread_ns() - start) / calls);
    }
  }
  return best;
}

void call(const std::string& request) {
  char* reply = kesvo_engine_eval(request.c_str());
  benchmark::DoNotOptimize(reply);
  kesvo_engine_free(reply);
}

// The floor of a call: reading its request and writing its reply.
struct Floor {
  std::string requests[2];
  kesvo::Value replies[2];

  explicit Floor(const std::vector<std::string>& r)
      : requests{r[0], r[1]},
        replies{kesvo::read_json(eval(r[0])).value(), kesvo::read_json(eval(r[1])).value()} {}
  void operator()(int i) const {
    const int k = i & 1;
    benchmark::DoNotOptimize(kesvo::read_json(requests[k]));
    std::string out = kesvo::to_json(replies[k]);
    benchmark::DoNotOptimize(out);
  }
};

// The three ratios of the step to its floor, side by side in one run.
void BM_StepRatios(benchmark::State& state) {
  const std::vector<std::string> drive = live_requests();
  const std::vector<std::string> sw = switch_requests();
  const std::vector<std::string> handle = handle_requests();
  const std::string merges[2] = {merge_request(sw[0]), merge_request(sw[1])};
  const Floor drive_floor(drive);
  const Floor handle_floor(handle);
  using Fn = std::function<void(int)>;
  for (auto _ : state) {
    const std::array<double, 4> d = best_in_turns<4, Fn>(
        {[&](int i) { call(drive[i & 1]); }, [&](int i) { drive_floor(i); }, [&](int i) { call(sw[i & 1]); },
         [&](int i) { call(merges[i & 1]); }},
        2000, 15);
    const std::array<double, 2> h =
        best_in_turns<2, Fn>({[&](int i) { call(handle[i & 1]); }, [&](int i) { handle_floor(i); }}, 200, 15);
    state.counters["drive_ns"] = d[0];
    state.counters["drive_floor_ns"] = d[1];
    state.counters["drive_ratio"] = d[0] / d[1];
    state.counters["switch_ns"] = d[2];
    state.counters["switch_floor_ns"] = d[3] / 2;
    state.counters["switch_ratio"] = d[2] / (d[3] / 2);
    state.counters["handle_ns"] = h[0];
    state.counters["handle_floor_ns"] = h[1];
    state.counters["handle_ratio"] = h[0] / h[1];
  }
}
BENCHMARK(BM_StepRatios)->Iterations(1)->Unit(benchmark::kMillisecond);

#if defined(__GLIBC__)
size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Opens 10,000 live drivers of the device and reports what each costs
// ("bytes_per_driver") next to what its own state takes ("state_bytes": a
// copy of the state a new driver starts with, as the engine keeps it) and
// the immutable part it shares with the others ("core_bytes").
void BM_LiveDriverMemory(benchmark::State& state) {
  constexpr int kDrivers = 10'000;
  const Setup& s = setup();
  const std::string open = s.open();
  eval(open);  // the first driver builds the core the others share
  for (auto _ : state) {
    const size_t before = heap_in_use();
    for (int i = 0; i < kDrivers; ++i) {
      char* reply = kesvo_engine_eval(open.c_str());
      kesvo_engine_free(reply);
    }
    state.counters["bytes_per_driver"] = static_cast<double>(heap_in_use() - before) / kDrivers;
  }
  kesvo::DriverOptions options;
  options.device_settings = true;
  const kesvo::Value rules = kesvo::read_json(fixture("driver_rules.json")).value();
  const kesvo::Value device = kesvo::read_json(s.device).value();
  size_t before = heap_in_use();
  kesvo::Driver driver = kesvo::build_driver(device, options, rules).value();
  state.counters["core_bytes"] = static_cast<double>(heap_in_use() - before);
  driver.state.rules_fingerprint = std::string(64, 'f');
  std::vector<kesvo::DriverState> copies;
  copies.reserve(1000);
  before = heap_in_use();
  for (int i = 0; i < 1000; ++i) copies.push_back(driver.state);
  state.counters["state_bytes"] =
      static_cast<double>(heap_in_use() - before) / 1000 + static_cast<double>(sizeof(kesvo::DriverState));
}
BENCHMARK(BM_LiveDriverMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// Runs `work` on a thread of its own, which gives the blocks the value pool
// keeps for it back to the heap when it ends: what stays in use is what the
// work left behind.
template <class Work>
void on_own_thread(Work&& work) {
  std::thread(std::forward<Work>(work)).join();
}

// 10,000 live drivers of a part, each brought up to date with the part's
// inputs: the bytes each costs fresh ("fresh_bytes") and active
// ("bytes_per_driver"), its shared core left out. They are closed after.
void BM_ActiveDriverMemory(benchmark::State& state, Part (*part)()) {
  constexpr int kDrivers = 10'000;
  const Part p = part();
  std::vector<std::string> handles;
  handles.reserve(kDrivers + 1);
  handles.push_back(open_driver(p.device));  // builds the core the others share
  for (auto _ : state) {
    const size_t before = heap_in_use();
    on_own_thread([&] {
      for (int i = 0; i < kDrivers; ++i) handles.push_back(open_driver(p.device));
    });
    const size_t opened = heap_in_use();
    on_own_thread([&] {
      for (int i = 1; i <= kDrivers; ++i) {
        for (const std::string& input : p.inputs) eval(drive_request(handles[i], input));
      }
    });
    const size_t active = heap_in_use();
    state.counters["fresh_bytes"] = static_cast<double>(opened - before) / kDrivers;
    state.counters["bytes_per_driver"] = static_cast<double>(active - before) / kDrivers;
  }
  for (const std::string& handle : handles) eval(R"({"op":"close","handle":)" + handle + "}");
}
BENCHMARK_CAPTURE(BM_ActiveDriverMemory, lamp, lamp)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ActiveDriverMemory, curtain, curtain)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
