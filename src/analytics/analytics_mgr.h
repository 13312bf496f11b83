// AnalyticsMgr: starts the analytics tracker at the very beginning of the launch — it picks the
// analytics server with the fastest round trip, starts the tracker, records the login, sets the
// properties every event carries — and then hands the launch back. Scripts track events and
// user data through it with JSON payloads. The tracker failing to start never holds up the
// launch: the failure is logged and the launch goes on. Static; main thread only.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/analytics_tracker.h"
#include "engine/component.h"
#include "engine/ref.h"
#include "engine/routine.h"

namespace Korvel {

// What the analytics start-up hands the launch back to (the launch scene's launcher).
class LaunchTarget : public Engine::Component {
 public:
  // The tracker's account id.
  virtual void SetAccount(const std::string& account) = 0;
  // Goes on with the launch.
  virtual void Launch() = 0;
};

}  // namespace Korvel

class AnalyticsMgr {
 public:
  using Json = nlohmann::ordered_json;

  // The two analytics server addresses (IP[:port], no scheme), in a fixed order; the second is
  // the default choice. Build settings.
  static std::vector<std::string> serverList;
  // The tracker; set by Init, and by scripts.
  static inline Engine::Ref<Korvel::AnalyticsTracker> Instance;
  // Wall-clock seconds Init gives each server's ping.
  static inline float PingTimeoutSeconds = 1;

  // The start-up, a routine on the launcher (`api` may be a copy of the running tracker that
  // a reloaded launch scene brought: the running one is used): pings each server in order (the fastest answer
  // wins; without one the second stays), points the tracker at "http://" + that address,
  // starts it, logs in with its distinct id (also handed to launcher.SetAccount), clears the
  // super properties, enables the automatic events, RecordLogin, SetSuperProperties — and then
  // calls launcher.Launch(), whatever of that failed.
  static Engine::Routine Init(Engine::Ref<Korvel::AnalyticsTracker> api, Engine::Ref<Korvel::LaunchTarget> launcher);

  // Sets once "user_player_id" (the distinct id), "user_register_time" (now, local time
  // "yyyy-MM-dd HH:mm:ss") and "user_channel" ("测试"); sets "user_last_login_time" (now).
  static void RecordLogin();
  // Super properties "player_id" (the distinct id) and "version" (PackageConfig::Version), and
  // a new DynamicProp as the provider of "up_time".
  static void SetSuperProperties();
  // Sets the user property; for "card_list" the text form of `content` is read as a JSON array
  // of ints. Throws std::invalid_argument when it is not one (nothing is set).
  static void RefreshUserData(const std::string& properitesName, const Json& content);
  // Adds `content` to the numeric user property.
  static void AddUserData(const std::string& properitesName, double content);
  // Tracks the event with the members of the JSON object `jsonContent`; a member whose name
  // contains "list" must be a string, and one holding "[" is read as a JSON array of ints.
  // Throws std::invalid_argument for anything else, and nothing is tracked.
  static void TrackEvent(const std::string& eventName, const std::string& jsonContent);
  // Asks the tracker to send everything queued now.
  static void Flush();
};
