/*
 * Holds the run's inputs and the scripts' results in static members, so the Lua binding and the
 * C++ side share one set of values that outlives a Lua state. Bind publishes the inputs as
 * getters, with a setter for AwaitingNetwork alone, and the reporting calls as static functions.
 * Between isn't bound: the summary calls it from C++.
 */
#include "run/run_host.h"

#include "lua/bind/class.h"

namespace korvel_run {

void RunHost::Report(const std::string& name, const std::string& value) { reports_[name] = value; }

void RunHost::Mark(const std::string& name) { marks_[name] = std::chrono::steady_clock::now(); }

void RunHost::Fail(const std::string& message) {
  // Keeps the first failure and drops later ones, so a follow-on error can't hide it.
  if (!failure_) failure_ = message;
}

std::string RunHost::Reported(const std::string& name) {
  const std::string* value = reports_.Find(name);
  return value ? *value : std::string();
}

std::optional<double> RunHost::Between(const std::string& from, const std::string& to) {
  const auto* start = marks_.Find(from);
  const auto* end = marks_.Find(to);
  // A missing mark gives no value, which differs from 0 seconds.
  if (start == nullptr || end == nullptr) return std::nullopt;
  return std::chrono::duration<double>(*end - *start).count();
}

void RunHost::Bind(lua_State* L) {
  Korvel::LuaBind::Class<RunHost>(L, "RunHost")
      .StaticProperty("Server", [] { return Server; })
      .StaticProperty("Chapter", [] { return Chapter; })
      .StaticProperty("Seed", [] { return Seed; })
      .StaticProperty("Plan", [] { return Plan; })
      .StaticProperty("Auto", [] { return Auto; })
      .StaticProperty("Tamper", [] { return Tamper; })
      .StaticProperty("RestartAfterLogin", [] { return RestartAfterLogin; })
      .StaticProperty("AwaitingNetwork", [] { return AwaitingNetwork; }, [](bool waiting) { AwaitingNetwork = waiting; })
      .Static("Report", &RunHost::Report)
      .Static("Mark", &RunHost::Mark)
      .Static("Fail", &RunHost::Fail)
      .Static("Reported", &RunHost::Reported);
}

}  // namespace korvel_run
