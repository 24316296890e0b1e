// The driver's main job against the cost of the JSON it reads and writes.
// The device is tests/fixtures/driver_device.json: a dimmer (switch,
// brightness, mode and countdown DPs) with a curtain whose motion is
// inferred, classified by tests/fixtures/driver_rules.json.
//
//   BM_Drive / BM_DriveFloor     a live "drive" of a report that changes one
//                                DP, against reading that request and writing
//                                that reply (goal: at most 2x)
//   BM_Handle / BM_HandleFloor   "handle" of the same report on a carried
//                                state, against reading that request and
//                                writing that reply (goal: at most 3x)
//   BM_LiveDriverMemory          10,000 live drivers of the device: the
//                                bytes each extra driver costs, next to the
//                                bytes of its own state (goal: at most 1 KB
//                                more)
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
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
#endif

}  // namespace
