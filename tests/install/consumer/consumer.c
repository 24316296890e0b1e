/* A host of the installed engine: one request, its reply checked, the reply
 * given back. Built against the installed header and library, once through
 * pkg-config and once through find_package(Kesvo). */
#include <stdio.h>
#include <string.h>

#include <kesvo_engine.h>

int main(void) {
  const char* expected = "{\"ok\":true,\"value\":{\"a\":1,\"b\":2}}";
  char* reply = kesvo_engine_eval("{\"op\":\"merge\",\"mappings\":[{\"a\":1},{\"b\":2}]}");
  int ok = strcmp(reply, expected) == 0;
  printf("%s\n", reply);
  kesvo_engine_free(reply);

  /* A request built in a block of the engine's. */
  const char* text = "{\"op\":\"frobnicate\"}";
  int32_t size = (int32_t)strlen(text) + 1;
  uint8_t* block = kesvo_engine_alloc(size);
  if (block == NULL) return 1;
  memcpy(block, text, (size_t)size);
  reply = kesvo_engine_eval((const char*)block);
  kesvo_engine_dealloc(block, size);
  ok = ok && strcmp(reply, "{\"ok\":false,\"error\":\"unknown engine operation\"}") == 0;
  printf("%s\n", reply);
  kesvo_engine_free(reply);
  return ok ? 0 : 1;
}
