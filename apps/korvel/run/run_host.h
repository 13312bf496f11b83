// RunHost: what korvel run hands the game's scripts and what they hand back, as an engine's
// host application would: the game server to log in to, the chapter, seed and plan of the
// battle, and the switches the tests use (a tampered result, a restart after login); the
// scripts report their milestones (the player, the battle's report, the server's verdict) and
// failures, which make the summary. In Lua, the global table `RunHost`. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <lua.hpp>

#include "base/ordered_map.h"

namespace korvel_run {

class RunHost {
 public:
  // For the scripts (read-only in Lua).
  static inline std::string Server;     // "host:port" of the game server; "" for none
  static inline std::int32_t Chapter = 0;  // 0: the first chapter the server lists
  static inline std::uint32_t Seed = 0;
  static inline std::string Plan;       // the plan's JSON text; "" for none
  static inline bool Auto = false;      // the automatic player instead of a plan
  static inline std::string Tamper;     // "", "gold" or "digest": what the script falsifies
  static inline bool RestartAfterLogin = false;  // restart once, after the first login
  // Set by the scripts while they wait on the game server (requests in flight, connecting).
  static inline bool AwaitingNetwork = false;

  // From the scripts: a milestone's value under its name (the latest stands), the wall-clock
  // time of a mark, and a failure that ends the run.
  static void Report(const std::string& name, const std::string& value);
  static void Mark(const std::string& name);
  static void Fail(const std::string& message);
  // The value reported under `name`, or "".
  static std::string Reported(const std::string& name);

  static const Korvel::OrderedMap<std::string, std::string>& Reports() { return reports_; }
  static const Korvel::OrderedMap<std::string, std::chrono::steady_clock::time_point>& Marks() { return marks_; }
  // Seconds from `from` to `to` (marks), or none when either is missing.
  static std::optional<double> Between(const std::string& from, const std::string& to);
  static const std::optional<std::string>& Failure() { return failure_; }

  // Declares `RunHost` in a Lua state.
  static void Bind(lua_State* L);

 private:
  static inline Korvel::OrderedMap<std::string, std::string> reports_;
  static inline Korvel::OrderedMap<std::string, std::chrono::steady_clock::time_point> marks_;
  static inline std::optional<std::string> failure_;
};

}  // namespace korvel_run
