/*
 * Builds analytics records, queues them and posts them in batches from one endless routine. The
 * user and event methods end in Record, which stamps a record and appends it to queue_; Sending
 * copies the front of that queue, posts it and drops what the answer acknowledges. Flush,
 * ReadyToSend and Sending share nextSendTime_ and flushRequested_, which together with retryDelay_
 * decide when the next batch goes out. Init swaps the memory queue for one backed by a file.
 */
#include "analytics/analytics_tracker.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "analytics/local_time.h"
#include "base/url.h"
#include "core/log.h"
#include "engine/file_writer.h"
#include "engine/json_reader.h"
#include "engine/platform.h"
#include "engine/time.h"
#include "engine/web_request.h"

namespace Korvel {
namespace {

constexpr float kSendTimeoutSeconds = 10;
constexpr double kLongestRetryDelay = 60;
constexpr const char* kEventsPath = "analytics/events";

std::string Dump(const nlohmann::ordered_json& json) {
  // Invalid UTF-8 is replaced, because dump would otherwise throw and one bad string would stop a
  // whole batch.
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

double Now() { return Engine::Time::UnscaledTimeAsDouble(); }

// The ids an answer of the analytics server acknowledges; none when it is not such an answer.
std::vector<std::int64_t> AcknowledgedIds(const std::string& body) {
  std::vector<std::int64_t> ids;
  try {
    const auto answer = Engine::ParseJson<nlohmann::ordered_json>(body);
    if (!answer.is_object() || !answer.contains("acknowledged") || !answer["acknowledged"].is_array()) return {};
    for (const auto& id : answer["acknowledged"]) {
      // Elements that are not integers are passed over one by one: [3, "x", 5] yields 3 and 5.
      if (id.is_number_integer()) ids.push_back(id.get<std::int64_t>());
    }
  } catch (const std::exception&) {
    return {};
  }
  return ids;
}

}  // namespace

void AnalyticsTracker::Init() {
  if (initialized_) return;
  // Set before anything below can throw, so a second call after a failure does not start a second
  // Sending routine.
  initialized_ = true;
  // Started ahead of the file work, so that records in memory are still sent when opening the
  // queue throws.
  if (!StartRoutine(Sending())) Log::Warn("analytics: the tracker is inactive and sends nothing");
  const auto folder = Engine::Platform::DataDirectory() / "Analytics";
  // Throws when the files cannot be opened; what was recorded stays in memory.
  AnalyticsQueue stored(folder / (AppId + ".queue"));
  // Append overwrites the old ids: if the file's next id is 41, memory records 1 and 2 become 41
  // and 42, behind the stored ones.
  for (const Json& record : queue_.Front(queue_.Size())) stored.Append(record);
  queue_ = std::move(stored);
  // Assigned only once the queue is open. While it is empty, SaveProfile returns early and the
  // properties live in memory.
  profileFile_ = folder / (AppId + ".profile");
  std::error_code error;
  if (std::filesystem::exists(profileFile_, error)) {
    std::ifstream in(profileFile_, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    try {
      auto profile = Engine::ParseJson<Json>(text.str());
      if (profile.is_object()) userProperties_ = std::move(profile);
    } catch (const std::exception& failure) {
      Log::Warn("analytics: the user profile", profileFile_.string(), "is damaged and starts afresh:", failure.what());
    }
  }
}

std::string AnalyticsTracker::DistinctId() const {
  return distinctId_.empty() ? Engine::Platform::DeviceId() : distinctId_;
}

void AnalyticsTracker::SetSuperProperties(const Json& properties) {
  for (const auto& [name, value] : properties.items()) superProperties_[name] = value;
}

void AnalyticsTracker::EnableAutoTrack() {
  if (autoTrack_) return;
  autoTrack_ = true;
  Track("app_start", Json::object(), Analytics::Now());
}

void AnalyticsTracker::UserSetOnce(const Json& properties, TimePoint time) {
  for (const auto& [name, value] : properties.items()) {
    if (!userProperties_.contains(name)) userProperties_[name] = value;
  }
  SaveProfile();
  // The record carries all the given properties, including those the local copy already had and
  // kept.
  Record("user_setOnce", {{"properties", properties}}, time);
}

void AnalyticsTracker::UserSet(const Json& properties, std::optional<TimePoint> time) {
  for (const auto& [name, value] : properties.items()) userProperties_[name] = value;
  SaveProfile();
  Record("user_set", {{"properties", properties}}, time.value_or(Analytics::Now()));
}

void AnalyticsTracker::UserAdd(const Json& properties) {
  // Checked in a loop of its own, so that a bad value throws before any property has changed.
  for (const auto& [name, value] : properties.items()) {
    if (!value.is_number()) throw std::invalid_argument("user property " + name + " can only be added a number");
  }
  for (const auto& [name, value] : properties.items()) {
    // A missing property is created here as null, which is not a number and so takes the value
    // itself. Integers stay integers, 5 and 2 giving 7, while 5 and 0.5 give 5.5.
    Json& current = userProperties_[name];
    if (!current.is_number()) current = value;
    else if (current.is_number_integer() && value.is_number_integer()) current = current.get<std::int64_t>() + value.get<std::int64_t>();
    else current = current.get<double>() + value.get<double>();
  }
  SaveProfile();
  Record("user_add", {{"properties", properties}}, Analytics::Now());
}

void AnalyticsTracker::Track(const std::string& eventName, const Json& properties, TimePoint time) {
  // Later writes win: super {"a":1,"b":1}, dynamic {"b":2} and event {"b":3} end as a = 1, b = 3.
  Json all = superProperties_;
  if (dynamicProvider_) {
    const Json dynamic = dynamicProvider_->GetDynamicSuperProperties();
    for (const auto& [name, value] : dynamic.items()) all[name] = value;
  }
  for (const auto& [name, value] : properties.items()) all[name] = value;
  Record("track", {{"event", eventName}, {"properties", std::move(all)}}, time);
}

void AnalyticsTracker::Flush() {
  // Stays set until Sending finds the queue empty, so that each further batch follows without the
  // usual interval.
  flushRequested_ = true;
  // This also cuts a retry pause short, but retryDelay_ keeps its value, so another failure goes
  // on doubling from there.
  nextSendTime_ = Now();
}

void AnalyticsTracker::OnApplicationQuit() {
  // The queue is in the file: what is not sent now goes at the next start.
  if (autoTrack_) Track("app_end", Json::object(), Analytics::Now());
}

void AnalyticsTracker::Record(std::string type, Json fields, TimePoint time) {
  Json record = Json::object();
  record["type"] = std::move(type);
  record["time"] = Analytics::LocalTimeText(time, true);
  // Fixed when the record is made: a later Identify or Login does not change records already
  // queued.
  record["distinct_id"] = DistinctId();
  if (!accountId_.empty()) record["account_id"] = accountId_;
  for (auto& [name, value] : fields.items()) record[name] = std::move(value);
  queue_.Append(std::move(record));
}

void AnalyticsTracker::SaveProfile() {
  if (profileFile_.empty()) return;
  try {
    Engine::WriteFileAtomically(profileFile_, Dump(userProperties_));
  } catch (const std::system_error& error) {
    Log::Error("analytics: cannot save the user profile:", error.what());
  }
}

bool AnalyticsTracker::ReadyToSend() const {
  if (queue_.Empty() || ServerUrl.empty()) return false;
  // retryDelay_ is 1 after a success and at least 2 after a failure. While backing off, a full
  // batch does not trigger a send; otherwise a long queue would post again right after each
  // failure.
  const bool backingOff = retryDelay_ > 1;
  return Now() >= nextSendTime_ || (!backingOff && queue_.Size() >= static_cast<std::size_t>(std::max(1, BatchSize)));
}

Engine::Routine AnalyticsTracker::Sending() {
  // The predicate tests this reference before it uses the tracker, and the wait cannot end while
  // that test fails.
  const Engine::Ref<AnalyticsTracker> self(this);
  for (;;) {
    Engine::WaitUntil ready{[self] { return self && self->ReadyToSend(); }};
    co_await std::move(ready);
    // A copy, so records appended while the request is under way do not disturb it. A BatchSize of
    // 0 or less counts as 1.
    const auto batch = queue_.Front(static_cast<std::size_t>(std::max(1, BatchSize)));
    Json body = Json::object();
    body["client"] = DistinctId();
    body["events"] = Json(batch);
    Engine::WebRequestOptions options;
    options.timeoutSeconds = kSendTimeoutSeconds;
    const std::string url = JoinUrl(ServerUrl, kEventsPath);
    const auto request = Engine::WebRequest::Post(url, Dump(body), "application/json", options);
    co_await request;
    const auto ids = request->Succeeded() ? AcknowledgedIds(request->Text()) : std::vector<std::int64_t>{};
    // A failed request and an answer without usable ids are treated alike: the records stay queued
    // and go out again.
    if (ids.empty()) {
      Log::Warnf("analytics: sending {0} records to {1} failed: {2}; retrying in {3} s", batch.size(), url,
                 request->Succeeded() ? "the answer acknowledges none" : request->Error(), retryDelay_);
      // Uses the delay before doubling it, so the pauses run 1, 2, 4, 8, 16, 32, 60 and then stay
      // at 60 seconds.
      nextSendTime_ = Now() + retryDelay_;
      retryDelay_ = std::min(retryDelay_ * 2, kLongestRetryDelay);
      continue;
    }
    std::vector<std::int64_t> sent;
    for (const Json& record : batch) {
      const auto id = record["id"].get<std::int64_t>();
      // Only ids from this batch count: an answer of [3, 9] to a batch holding 1 to 5 drops just
      // record 3.
      if (std::find(ids.begin(), ids.end(), id) != ids.end()) sent.push_back(id);
    }
    try {
      queue_.Acknowledge(sent);
    } catch (const std::exception& failure) {
      // The records have already left the memory queue when the file write fails, so the loop
      // carries on as after a success.
      Log::Error("analytics:", failure.what());
    }
    acknowledged_ += sent.size();
    retryDelay_ = 1;
    if (queue_.Empty()) flushRequested_ = false;
    nextSendTime_ = flushRequested_ ? Now() : Now() + FlushInterval;
  }
}

}  // namespace Korvel
