// AnalyticsMgr: the start-up (server choice by ping, the order of its steps, a launch that is
// never held up), the login and the properties, and the JSON payloads of the scripts.
#include "analytics/analytics_mgr.h"

#include <regex>

#include "analytics/dynamic_prop.h"
#include "analytics/local_time.h"
#include "analytics_test_support.h"
#include "package/package_config.h"
#include "support/loopback_listener.h"

namespace Korvel::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What the start-up hands back to: notes each call and what the tracker had done by then.
class RecordingLauncher : public LaunchTarget {
 public:
  // Holds the calls in order of arrival with the account in the text, so one comparison checks
  // both sequence and argument.
  std::vector<std::string> calls;
  // Recorded inside Launch, since a check made after the routine ends could not tell whether the
  // tracker was ready in time.
  bool trackerReadyAtLaunch = false;
  Engine::Ref<AnalyticsTracker> tracker;

  void SetAccount(const std::string& account) override { calls.push_back("SetAccount " + account); }
  void Launch() override {
    calls.push_back("Launch");
    // RecordLogin sets user_last_login_time, so its presence shows that the login had already run.
    // An empty tracker reference gives false.
    trackerReadyAtLaunch = tracker && tracker->Initialized() && tracker->UserProperties().contains("user_last_login_time");
  }
};

// Fixture around AnalyticsMgr's static state: it saves the server list and puts it back, and
// resets the clock, so a test may change either. StartUp drives the Init routine to its end on a
// fresh launcher, while the other helpers supply a tracker that has not been initialised and read
// back the last queued event.
class AnalyticsMgrTest : public AnalyticsTest {
 protected:
  AnalyticsMgrTest() { saved = AnalyticsMgr::serverList; }
  ~AnalyticsMgrTest() override {
    AnalyticsMgr::serverList = saved;
    Analytics::SetClock({});
  }
  // Runs the start-up to its end on a launcher.
  Engine::Ref<RecordingLauncher> StartUp(Engine::Ref<AnalyticsTracker> tracker) {
    auto launcher = Engine::SceneObject::Create("Launcher")->AddComponent<RecordingLauncher>();
    launcher->tracker = tracker;
    // The launcher both hosts the routine and is the target that Init hands the launch to.
    const auto handle = launcher->StartRoutine(AnalyticsMgr::Init(tracker, launcher));
    // Waits for the whole routine and not just for Launch, so any step after the launch has run
    // too.
    StepUntil([&] { return !handle.IsRunning(); });
    return launcher;
  }
  Engine::Ref<AnalyticsTracker> UnstartedTracker() {
    return Engine::SceneObject::Create("Analytics")->AddComponent<AnalyticsTracker>();
  }
  // The properties of the last event queued.
  Json LastEvent() {
    const auto records = Queued(*AnalyticsMgr::Instance);
    // An empty queue gives a null Json, so a comparison fails cleanly where back() would be
    // undefined.
    return records.empty() ? Json() : records.back()["properties"];
  }

  std::vector<std::string> saved;
  LoopbackListener listening;
  // Nothing is expected to listen on this loopback port, so a ping to it gets no answer.
  const std::string dead = "127.0.0.1:1";
};

TEST_F(AnalyticsMgrTest, TheStartUpLogsInAndSetsThePropertiesBeforeHandingTheLaunchBack) {
  // The live server is put first because the second one is kept when none answers; ending on the
  // first shows that the ping decided.
  AnalyticsMgr::serverList = {listening.Address(), dead};
  auto tracker = UnstartedTracker();
  auto launcher = StartUp(tracker);

  EXPECT_EQ(AnalyticsMgr::Instance, tracker);
  EXPECT_EQ(tracker->ServerUrl, "http://" + listening.Address()) << "the server that answered";
  const std::string id = Engine::Platform::DeviceId();
  EXPECT_THAT(launcher->calls, ElementsAre("SetAccount " + id, "Launch"));
  EXPECT_TRUE(launcher->trackerReadyAtLaunch);
  EXPECT_EQ(tracker->AccountId(), id);
  // Compared as a whole, so an unexpected extra property fails as well.
  EXPECT_EQ(tracker->SuperProperties(), Json({{"player_id", id}, {"version", Package::PackageConfig::Version}}));
  const Json& user = tracker->UserProperties();
  EXPECT_EQ(user["user_player_id"], id);
  EXPECT_EQ(user["user_channel"], "测试");
  EXPECT_TRUE(std::regex_match(user["user_register_time"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
  // The automatic start event came first, then the login's two user records.
  std::vector<std::string> kinds;
  // User records carry no event name, so their type stands in. The fallback argument is evaluated
  // for each record, which means each needs a string `type`.
  for (const Json& record : Queued(*tracker)) kinds.push_back(record.value("event", record["type"].get<std::string>()));
  EXPECT_THAT(kinds, ElementsAre("app_start", "user_setOnce", "user_set"));
}

TEST_F(AnalyticsMgrTest, WithoutAnAnswerTheSecondServerStays) {
  // The two entries differ, so the resulting URL shows which one was kept.
  AnalyticsMgr::serverList = {dead, "analytics.korvel.example"};
  auto tracker = UnstartedTracker();
  StartUp(tracker);
  EXPECT_EQ(tracker->ServerUrl, "http://analytics.korvel.example");
}

TEST_F(AnalyticsMgrTest, ATrackerThatFailsOrIsMissingNeverHoldsUpTheLaunch) {
  AnalyticsMgr::serverList = {dead, dead};
  // Without a tracker no account is set either; Launch is the only call.
  EXPECT_THAT(StartUp({})->calls, ElementsAre("Launch"));

  // A regular file cannot contain entries, so the tracker cannot store anything under this data
  // directory.
  std::ofstream(scratch / "not-a-folder") << "x";
  Engine::Platform::SetDataDirectory(scratch / "not-a-folder");
  auto launcher = StartUp(UnstartedTracker());
  // Only the last call is checked, leaving open whether an account was set before the failure.
  EXPECT_EQ(launcher->calls.back(), "Launch");
}

TEST_F(AnalyticsMgrTest, ASecondLoginUpdatesTheLastLoginAndKeepsTheRegistration) {
  AnalyticsMgr::Instance = MakeTracker("");
  // A fixed instant makes the gap between the logins exactly 26 hours; being more than a day, it
  // changes the date as well as the time.
  const auto monday = std::chrono::system_clock::from_time_t(1767600000);
  Analytics::SetClock([monday] { return monday; });
  AnalyticsMgr::RecordLogin();
  // Copied and not bound by reference, so the second login cannot alter the values compared
  // against.
  const Json first = AnalyticsMgr::Instance->UserProperties();
  Analytics::SetClock([monday] { return monday + std::chrono::hours(26); });
  AnalyticsMgr::RecordLogin();
  const Json& now = AnalyticsMgr::Instance->UserProperties();
  EXPECT_EQ(now["user_register_time"], first["user_register_time"]);
  EXPECT_NE(now["user_last_login_time"], first["user_last_login_time"]);
  EXPECT_EQ(now["user_last_login_time"], Analytics::LocalTimeText(monday + std::chrono::hours(26)));
}

// An empty object in `tracked` is not the same as nullptr: the event is queued, only without
// properties of its own.
struct EventCase {
  const char* json;
  const char* tracked;  // the event's own properties as tracked; nullptr: refused
};

TEST_F(AnalyticsMgrTest, EventPayloadsAreJsonObjectsWhoseListsBecomeInts) {
  AnalyticsMgr::Instance = MakeTracker("");
  // In these cases a bracketed string becomes an int list when its key contains "list", as
  // blacklist_hits does; under another key, or without brackets, it stays text. 2.0 passes as 2,
  // while 2.5, a quoted element, an unclosed bracket, a ready-made array and 3000000000, above the
  // 32-bit maximum of 2147483647, are refused. So are a payload that is not an object and one that
  // is cut short.
  const EventCase cases[] = {
      {R"({"level": 3, "card_list": "[1, 2, 5]"})", R"({"level": 3, "card_list": [1, 2, 5]})"},
      {R"({"card_list": "1,2"})", R"({"card_list": "1,2"})"},
      {R"({"blacklist_hits": "[4]", "name": "[x]"})", R"({"blacklist_hits": [4], "name": "[x]"})"},
      {R"({"card_list": "[2.0]"})", R"({"card_list": [2]})"},
      {R"({})", R"({})"},
      {R"({"card_list": [1, 2]})", nullptr},
      {R"({"card_list": "[1, 2.5]"})", nullptr},
      {R"({"card_list": "[\"a\"]"})", nullptr},
      {R"({"card_list": "[3000000000]"})", nullptr},
      {R"({"card_list": "[1, 2"})", nullptr},
      {R"([1, 2])", nullptr},
      {R"({"level": )", nullptr},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.json);
    // Taken anew for each case, because accepted cases leave their events in the queue.
    const std::size_t before = AnalyticsMgr::Instance->QueuedCount();
    if (!c.tracked) {
      EXPECT_THROW(AnalyticsMgr::TrackEvent("battle_end", c.json), std::invalid_argument);
      EXPECT_EQ(AnalyticsMgr::Instance->QueuedCount(), before) << "nothing is tracked";
      continue;
    }
    AnalyticsMgr::TrackEvent("battle_end", c.json);
    // The whole object can be compared because SetSuperProperties was not called here; once it has
    // been, player_id, version and up_time appear too, as the next test shows.
    EXPECT_EQ(LastEvent(), Json::parse(c.tracked));
  }
}

TEST_F(AnalyticsMgrTest, TheSuperPropertiesAndUpTimeGoWithEveryEvent) {
  AnalyticsMgr::Instance = MakeTracker("");
  AnalyticsMgr::SetSuperProperties();
  AnalyticsMgr::TrackEvent("battle_end", R"({"level": 3})");
  const Json properties = LastEvent();
  EXPECT_EQ(properties["player_id"], Engine::Platform::DeviceId());
  EXPECT_EQ(properties["version"], Package::PackageConfig::Version);
  // Unlike the registration time, up_time carries milliseconds.
  EXPECT_TRUE(std::regex_match(properties["up_time"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})")));
  EXPECT_EQ(properties["level"], 3);
}

TEST_F(AnalyticsMgrTest, UserDataForCardListIsAnIntListAndOtherwiseAsGiven) {
  AnalyticsMgr::Instance = MakeTracker("");
  AnalyticsMgr::RefreshUserData("card_list", "[4, 7]");
  AnalyticsMgr::RefreshUserData("gold", 120);
  AnalyticsMgr::RefreshUserData("nickname", "[not a list]");
  // Adding 5 to the 120 set above gives 125; ratio was never set, so adding 0.5 starts it at 0.5.
  AnalyticsMgr::AddUserData("gold", 5);
  AnalyticsMgr::AddUserData("ratio", 0.5);
  // Here an unbracketed string is refused, whereas an event payload keeps it as text. The earlier
  // [4, 7] survives, which the comparison below confirms.
  EXPECT_THROW(AnalyticsMgr::RefreshUserData("card_list", "four, seven"), std::invalid_argument);
  EXPECT_EQ(AnalyticsMgr::Instance->UserProperties(),
            Json({{"card_list", {4, 7}}, {"gold", 125}, {"nickname", "[not a list]"}, {"ratio", 0.5}}));
  // With no instance, Flush throws instead of silently doing nothing.
  AnalyticsMgr::Instance = {};
  EXPECT_THROW(AnalyticsMgr::Flush(), std::logic_error);
}

}  // namespace
}  // namespace Korvel::Testing
