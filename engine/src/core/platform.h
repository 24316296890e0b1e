// Platform facilities the engine needs from its host environment: mutual
// exclusion, shared ownership and one-time initialisation. Everything that
// depends on threads goes through this header, so a single-threaded build
// (for example WebAssembly without threads) can define KESVO_SINGLE_THREAD
// and get no-op locks instead.
#pragma once

#include <memory>
#include <utility>

#ifndef KESVO_SINGLE_THREAD
#include <mutex>
#endif

namespace kesvo {

// Shared, reference-counted ownership of immutable data (installed rule
// packs, live drivers). Released with the last holder.
template <class T>
using Shared = std::shared_ptr<T>;

template <class T, class... Args>
Shared<T> make_shared(Args&&... args) {
  return std::make_shared<T>(std::forward<Args>(args)...);
}

#ifndef KESVO_SINGLE_THREAD

// A mutual-exclusion lock. It cannot be left abandoned: the engine is built
// without exceptions, so no holder unwinds past its guard; taking it always
// succeeds, and no caller has a "poisoned" branch that could never run.
class Mutex {
 public:
  void lock() { m_.lock(); }
  void unlock() { m_.unlock(); }

 private:
  std::mutex m_;
};

class OnceFlag {
 public:
  template <class F>
  void call(F&& f) {
    std::call_once(flag_, std::forward<F>(f));
  }

 private:
  std::once_flag flag_;
};

#else

class Mutex {
 public:
  void lock() {}
  void unlock() {}
};

class OnceFlag {
 public:
  template <class F>
  void call(F&& f) {
    if (!done_) {
      done_ = true;
      std::forward<F>(f)();
    }
  }

 private:
  bool done_ = false;
};

#endif

// Storage that each thread has its own of (per-thread caches). A
// single-threaded build has one thread, so plain static storage does, and
// needs no per-thread destructor support from its runtime.
#ifndef KESVO_SINGLE_THREAD
#define KESVO_THREAD_LOCAL static thread_local
#else
#define KESVO_THREAD_LOCAL static
#endif

// Scoped holder of a Mutex.
class LockGuard {
 public:
  explicit LockGuard(Mutex& m) : m_(m) { m_.lock(); }
  ~LockGuard() { m_.unlock(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  Mutex& m_;
};

}  // namespace kesvo
