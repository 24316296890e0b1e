// Contract checks. KESVO_DCHECK(cond, "message") stops the process at once,
// with the file, the line and the message on stderr, when `cond` is false:
// a wrong-type access, a missing result read as a value, a change to a
// value held by an arena. The sanitizer, fuzz and debug builds define
// KESVO_DCHECKS (see the top CMakeLists.txt), so the fuzzers find misuse
// where it happens instead of as memory corrupted later. Other builds
// compile the checks to nothing: the condition is not evaluated.
//
// No exceptions are involved (the engine is built without them) and the
// same code compiles to WebAssembly, where abort() traps.
#pragma once

#if defined(KESVO_DCHECKS) && KESVO_DCHECKS
#define KESVO_DCHECKS_ON 1
#else
#define KESVO_DCHECKS_ON 0
#endif

namespace kesvo {

// Prints "FILE:LINE: check failed: MESSAGE" to stderr and aborts.
[[noreturn]] void dcheck_failed(const char* file, int line, const char* message) noexcept;

}  // namespace kesvo

#if KESVO_DCHECKS_ON
#define KESVO_DCHECK(cond, message) \
  (__builtin_expect(static_cast<bool>(cond), 1) ? static_cast<void>(0) : ::kesvo::dcheck_failed(__FILE__, __LINE__, message))
#else
// The condition stays compiled (so it cannot rot) but is never evaluated.
#define KESVO_DCHECK(cond, message) static_cast<void>(sizeof(!(cond)))
#endif

// On a function returning a view (a reference, a pointer or a string_view
// into an argument or into *this): clang warns when the view outlives what
// it points into, for example a view of a temporary document. GCC has no
// such attribute.
#if defined(__clang__) && defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::lifetimebound)
#define KESVO_LIFETIMEBOUND [[clang::lifetimebound]]
#endif
#endif
#ifndef KESVO_LIFETIMEBOUND
#define KESVO_LIFETIMEBOUND
#endif
