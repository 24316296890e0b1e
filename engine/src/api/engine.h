// The engine's state between calls: the installed rule packs and the open
// drivers, each table behind its own lock. Every request runs against one
// engine; the C interface uses the default one, which lives as long as the
// process. An engine made anywhere else starts empty and shares nothing with
// the default one or any other (its handles start at 1 again), so tests need
// no process of their own for a fresh engine.
//
//   Engine engine;
//   Result<SharedValue> r = dispatch(engine, request);
#pragma once

#include "api/driver_table.h"
#include "api/rule_registry.h"

namespace kesvo {

class Engine {
 public:
  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  RuleRegistry& rules() { return rules_; }
  DriverTable& drivers() { return drivers_; }

  // The engine behind the C interface, made on first use.
  static Engine& default_engine();

 private:
  RuleRegistry rules_;
  DriverTable drivers_;
};

}  // namespace kesvo
