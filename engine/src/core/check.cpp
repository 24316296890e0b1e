/*
 * Reports a failed contract check and aborts; flushing first keeps the message from being lost
 * when abort ends the process.
 */
#include "core/check.h"

#include <cstdio>
#include <cstdlib>

namespace kesvo {

void dcheck_failed(const char* file, int line, const char* message) noexcept {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, message);
  std::fflush(stderr);
  std::abort();
}

}  // namespace kesvo
