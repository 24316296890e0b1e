/*
 * Makes the default engine once, on first call, as a function-local static.
 */
#include "api/engine.h"

namespace kesvo {

Engine& Engine::default_engine() {
  static Engine engine;
  return engine;
}

}  // namespace kesvo
