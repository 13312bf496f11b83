// AnalyticsTracker: the analytics tracker component. It records events and user-property
// changes, each stamped with its time, the distinct id and the account, and sends them in
// batches over HTTP (POST <ServerUrl>/analytics/events, {"client": ..., "events": [...]}) to
// the analytics server, which answers with the ids it stored. Records wait in a queue file in
// the data directory (Analytics/<AppId>.queue, see analytics_queue.h) until acknowledged, so a
// dead server or a killed process loses none, and an acknowledged record is never sent again.
// One batch is in flight at a time; a failed one is retried with a growing pause (1 s doubling
// to 60 s). The user's properties are also kept locally (Analytics/<AppId>.profile), so "set
// once" keeps the first value across launches.
//
// Before Init, and when Init could not open its files, records are kept in memory and still
// sent. The tracker is a single-instance component: it survives scene changes, and a copy
// that a reloaded launch scene brings gives way to the one already running (with the
// single-instance warning). Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "analytics/analytics_queue.h"
#include "core/singleton_behaviour.h"
#include "engine/routine.h"

namespace Korvel {

// Supplies properties computed anew for every event.
class DynamicSuperPropertiesProvider {
 public:
  virtual ~DynamicSuperPropertiesProvider() = default;
  virtual nlohmann::ordered_json GetDynamicSuperProperties() = 0;
};

class AnalyticsTracker : public SingletonBehaviour<AnalyticsTracker> {
 public:
  using Json = nlohmann::ordered_json;
  using TimePoint = std::chrono::system_clock::time_point;

  // Settings of the tracker's one project, authored in the scene.
  std::string AppId = "korvel";
  // The server's base URL ("http://10.0.0.7:8080"); nothing is sent while it is empty.
  std::string ServerUrl;
  // Seconds between sends of what has been recorded (unscaled time); Flush sends at once.
  float FlushInterval = 15;
  // Records per batch.
  int BatchSize = 100;

  // Opens the queue and profile files and starts sending. Throws std::runtime_error when they
  // cannot be opened; the tracker then goes on in memory. Later calls do nothing.
  void Init();
  bool Initialized() const { return initialized_; }

  // The distinct id: the one Identify set, else the device's identifier.
  std::string DistinctId() const;
  void Identify(const std::string& distinctId) { distinctId_ = distinctId; }
  void Login(const std::string& accountId) { accountId_ = accountId; }
  const std::string& AccountId() const { return accountId_; }

  void ClearSuperProperties() { superProperties_ = Json::object(); }
  // Adds (or replaces) properties attached to every event.
  void SetSuperProperties(const Json& properties);
  const Json& SuperProperties() const { return superProperties_; }
  void SetDynamicSuperProperties(std::shared_ptr<DynamicSuperPropertiesProvider> provider) {
    dynamicProvider_ = std::move(provider);
  }
  // Tracks "app_start" now and "app_end" when the application quits.
  void EnableAutoTrack();

  // Properties of the user: each kept unless the user has it already.
  void UserSetOnce(const Json& properties, TimePoint time);
  // Sets them, replacing what the user has; the record carries `time`, or the time now.
  void UserSet(const Json& properties, std::optional<TimePoint> time = std::nullopt);
  // Adds numbers to numeric properties (a missing one counts as 0).
  void UserAdd(const Json& properties);
  const Json& UserProperties() const { return userProperties_; }

  // Records the event with the super properties, the dynamic ones and `properties` (which
  // win), stamped with `time`.
  void Track(const std::string& eventName, const Json& properties, TimePoint time);
  // Sends everything queued now, batch after batch.
  void Flush();

  // Records waiting for the server's acknowledgement.
  std::size_t QueuedCount() const { return queue_.Size(); }
  // Records the server has acknowledged since this tracker was made.
  std::uint64_t AcknowledgedCount() const { return acknowledged_; }
  const std::filesystem::path& QueueFile() const { return queue_.File(); }

 protected:
  void OnApplicationQuit() override;

 private:
  void Record(std::string type, Json fields, TimePoint time);
  void SaveProfile();
  bool ReadyToSend() const;
  Engine::Routine Sending();

  AnalyticsQueue queue_;
  Json superProperties_ = Json::object();
  Json userProperties_ = Json::object();
  std::filesystem::path profileFile_;
  std::shared_ptr<DynamicSuperPropertiesProvider> dynamicProvider_;
  std::string distinctId_;
  std::string accountId_;
  bool initialized_ = false;
  bool autoTrack_ = false;
  bool flushRequested_ = false;
  double nextSendTime_ = 0;
  double retryDelay_ = 1;
  std::uint64_t acknowledged_ = 0;
};

}  // namespace Korvel
