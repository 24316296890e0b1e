// The four exported C functions, all on the default engine. Replies are allocated with malloc and
// released by kesvo_engine_free (lib/reply.h); request blocks from
// kesvo_engine_alloc are plain malloc blocks too.
#include <cstdlib>
#include <cstring>

#include "api/engine.h"
#include "kesvo_engine.h"
#include "lib/envelope.h"
#include "lib/reply.h"

extern "C" {

uint8_t* kesvo_engine_alloc(int32_t size) {
  if (size <= 0) return nullptr;
  return static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
}

void kesvo_engine_dealloc(uint8_t* p, int32_t len) {
  if (p == nullptr || len == 0) return;
  std::free(p);
}

char* kesvo_engine_eval(const char* request) {
  if (request == nullptr) return kesvo::copy_reply(kesvo::error_envelope_text("null input"));
  return kesvo::eval_request_reply(kesvo::Engine::default_engine(), std::string_view(request, std::strlen(request)));
}

void kesvo_engine_free(char* reply) { kesvo::release_reply(reply); }

}  // extern "C"
