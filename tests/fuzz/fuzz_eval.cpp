// Raw bytes as a request: kesvo_engine_eval must answer any text, up to its
// first NUL byte, with a well-formed envelope, and leave nothing behind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string request(reinterpret_cast<const char*>(data), size);
  char* reply = kesvo_engine_eval(request.c_str());
  const kesvo::Value parsed = kesvo::fuzz::check_envelope(reply);
  kesvo_engine_free(reply);
  if (parsed["ok"].as_bool()) {
    auto req = kesvo::read_json(request.c_str());
    if (req.ok()) kesvo::fuzz::undo_effects(req.value(), parsed);
  }
  return 0;
}
