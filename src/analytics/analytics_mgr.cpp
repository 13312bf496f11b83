/*
 * Chooses an analytics server by ping, starts the tracker on it and then lets the launch go on;
 * afterwards it turns game calls into tracker records. Init is a coroutine that sets the shared
 * Instance, and the other calls reach the tracker through it, throwing std::logic_error while it
 * is empty. Lists of ints arrive as JSON text and are checked and converted to arrays before they
 * are recorded.
 */
#include "analytics/analytics_mgr.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

#include "analytics/dynamic_prop.h"
#include "analytics/local_time.h"
#include "core/log.h"
#include "engine/json_reader.h"
#include "engine/ping.h"
#include "package/package_config.h"

#ifndef KORVEL_ANALYTICS_SERVER_1
#error "KORVEL_ANALYTICS_SERVER_1 must be defined by the build"
#endif
#ifndef KORVEL_ANALYTICS_SERVER_2
#error "KORVEL_ANALYTICS_SERVER_2 must be defined by the build"
#endif

// The order matters: Init falls back to the second entry when no server answers its ping.
std::vector<std::string> AnalyticsMgr::serverList = {KORVEL_ANALYTICS_SERVER_1, KORVEL_ANALYTICS_SERVER_2};

namespace {

using Json = AnalyticsMgr::Json;
using Korvel::Log;

// Looks Instance up on each call, so a tracker assigned later is used from the next call on.
Korvel::AnalyticsTracker& Tracker() {
  if (!AnalyticsMgr::Instance) throw std::logic_error("AnalyticsMgr has no tracker (AnalyticsMgr.Instance)");
  return *AnalyticsMgr::Instance;
}

// Turns a parser failure into std::invalid_argument, with `what` telling the caller which input
// was bad.
Json ParseText(const std::string& text, const char* what) {
  try {
    return Engine::ParseJson<Json>(text);
  } catch (const std::exception& error) {
    throw std::invalid_argument(std::string(what) + " is not valid JSON: " + error.what());
  }
}

// The JSON array of ints in `text`.
Json IntList(const std::string& text, const std::string& name) {
  const Json array = ParseText(text, name.c_str());
  if (!array.is_array()) throw std::invalid_argument(name + " must be a JSON array of ints, not " + text);
  Json ints = Json::array();
  for (const Json& element : array) {
    // The number test comes first because get<double>() throws its own error on a string or an
    // object. 3.0 passes and is stored as 3, while 2.5 is refused.
    const bool whole = element.is_number() && std::isfinite(element.get<double>()) &&
                       element.get<double>() == std::floor(element.get<double>());
    // Comparing as doubles is exact, since a double holds every 32-bit int. 2147483648 is refused
    // here, before the cast below could overflow.
    if (!whole || element.get<double>() < std::numeric_limits<std::int32_t>::min() ||
        element.get<double>() > std::numeric_limits<std::int32_t>::max()) {
      throw std::invalid_argument(name + " must hold ints only, not " + element.dump());
    }
    ints.push_back(static_cast<std::int32_t>(element.get<double>()));
  }
  return ints;
}

}  // namespace

Engine::Routine AnalyticsMgr::Init(Engine::Ref<Korvel::AnalyticsTracker> api, Engine::Ref<Korvel::LaunchTarget> launcher) {
  // A launch scene loaded again brings a copy of the tracker that gives way to the running one.
  if (api && !api->IsSingletonInstance()) api = Korvel::AnalyticsTracker::Instance();
  Instance = api;
  // A copy, because the loop suspends at each ping and scripts can reach serverList meanwhile;
  // changing the vector during the loop would invalidate its iterators.
  const std::vector<std::string> servers = serverList;
  std::string preferred = servers.size() > 1 ? servers[1] : servers.empty() ? "" : servers[0];
  int best = std::numeric_limits<std::int32_t>::max();
  for (const std::string& address : servers) {
    // Servers are pinged one after another, so their waits add up and delay the launch. The
    // predicate shares ownership of the ping, which keeps it alive while the routine is suspended.
    auto ping = std::make_shared<Engine::Ping>(address, PingTimeoutSeconds);
    Engine::WaitUntil answered{[ping] { return ping->IsDone(); }};
    co_await std::move(answered);
    // A negative time never wins, and the strict comparison keeps the earlier server on a tie:
    // times of -1, 35 and 35 choose the second.
    if (ping->Time() >= 0 && ping->Time() < best) {
      preferred = address;
      best = ping->Time();
    }
  }
  if (api) {
    // Replaces any ServerUrl set before, and has to come before Init so that the tracker starts
    // with the chosen address.
    api->ServerUrl = "http://" + preferred;
    try {
      api->Init();
    } catch (const std::exception& failure) {
      Log::Error("Analytics: the tracker keeps its records in memory:", failure.what());
    }
    // A separate try block, so that the account and the properties are still set up after Init has
    // failed.
    try {
      const std::string account = api->DistinctId();
      if (launcher) launcher->SetAccount(account);
      api->Identify(account);
      api->Login(account);
      // Must come before SetSuperProperties below, or it would clear what that call has just set.
      api->ClearSuperProperties();
      api->EnableAutoTrack();
      RecordLogin();
      SetSuperProperties();
    } catch (const std::exception& failure) {
      Log::Error("Analytics start-up failed:", failure.what());
    }
  } else {
    Log::Warn("Analytics: no tracker is set; nothing is tracked");
  }
  // Outside both try blocks and the tracker check, so the launch goes ahead without a tracker or
  // after a start-up failure caught above.
  if (launcher) launcher->Launch();
}

void AnalyticsMgr::RecordLogin() {
  auto& tracker = Tracker();
  // One clock reading serves both records, so a new user's register time and last login time are
  // identical.
  const auto now = Korvel::Analytics::Now();
  const std::string time = Korvel::Analytics::LocalTimeText(now);
  tracker.UserSetOnce({{"user_player_id", tracker.DistinctId()}, {"user_register_time", time}, {"user_channel", "测试"}}, now);
  tracker.UserSet({{"user_last_login_time", time}}, now);
}

void AnalyticsMgr::SetSuperProperties() {
  auto& tracker = Tracker();
  tracker.SetSuperProperties({{"player_id", tracker.DistinctId()}, {"version", Korvel::Package::PackageConfig::Version}});
  tracker.SetDynamicSuperProperties(std::make_shared<DynamicProp>());
}

void AnalyticsMgr::RefreshUserData(const std::string& properitesName, const Json& content) {
  auto& tracker = Tracker();
  if (properitesName == "card_list") {
    // Accepts the list as text or as a JSON array; the array is dumped to text so that both forms
    // pass the same int check.
    const std::string text = content.is_string() ? content.get<std::string>() : content.dump();
    tracker.UserSet({{properitesName, IntList(text, properitesName)}});
    return;
  }
  tracker.UserSet({{properitesName, content}});
}

void AnalyticsMgr::AddUserData(const std::string& properitesName, double content) {
  // Whole numbers stay integers in the user's properties.
  const bool whole = std::isfinite(content) && content == std::floor(content) && std::fabs(content) < 9.0e15;
  // Below 9.0e15, which is under 2^53, a double holds whole numbers exactly and the cast fits. 5.0
  // is sent as 5, while 2.5 and 1e16 stay doubles, as do NaN and infinity.
  Tracker().UserAdd({{properitesName, whole ? Json(static_cast<std::int64_t>(content)) : Json(content)}});
}

void AnalyticsMgr::TrackEvent(const std::string& eventName, const std::string& jsonContent) {
  auto& tracker = Tracker();
  Json properties = ParseText(jsonContent, "the event's content");
  if (!properties.is_object()) throw std::invalid_argument("the event's content must be a JSON object: " + jsonContent);
  for (auto& [name, value] : properties.items()) {
    // Only top-level members with lowercase "list" somewhere in their name are examined; the rest
    // pass through unchanged.
    if (name.find("list") == std::string::npos) continue;
    if (!value.is_string()) throw std::invalid_argument("event member " + name + " must be a string, not " + value.dump());
    const std::string text = value.get<std::string>();
    // `value` refers into `properties`, so the assignment replaces the member in place: "[1,2]"
    // becomes an array of two ints, while "1,2" has no bracket and stays text. A bad list throws
    // before anything is tracked.
    if (text.find('[') != std::string::npos) value = IntList(text, name);
  }
  tracker.Track(eventName, properties, Korvel::Analytics::Now());
}

void AnalyticsMgr::Flush() { Tracker().Flush(); }
