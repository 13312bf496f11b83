/*
 * Describes the analytics classes to the component registry and to Lua. The tracker is declared by
 * one function that takes its target as an argument, so both sides get the same members. The Lua
 * side adds the launcher, the static calls of AnalyticsMgr and the dynamic properties, with small
 * lambdas where a C++ signature needs adapting for scripts.
 */
#include "analytics/analytics_bind.h"

#include <cstdint>
#include <memory>
#include <string>

#include "analytics/analytics_mgr.h"
#include "analytics/analytics_tracker.h"
#include "analytics/dynamic_prop.h"
#include "lua/bind/component_class.h"
#include "lua/bind/function.h"

namespace Korvel {
namespace {

using LuaBind::Class;
using LuaBind::ComponentClass;
using LuaBind::ComponentTarget;
using Json = nlohmann::ordered_json;

// A member added or renamed here changes for catalogs and scripts alike. The Instance getter asks
// for the tracker when it is called, so nothing here holds on to one from the time of binding.
void DeclareAnalyticsTracker(ComponentTarget target) {
  ComponentClass<AnalyticsTracker>(target, "Korvel.AnalyticsTracker")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return AnalyticsTracker::Instance(); })
      .Authored("AppId", &AnalyticsTracker::AppId)
      .Authored("ServerUrl", &AnalyticsTracker::ServerUrl)
      .Authored("FlushInterval", &AnalyticsTracker::FlushInterval)
      .Authored("BatchSize", &AnalyticsTracker::BatchSize)
      .Method("Init", &AnalyticsTracker::Init)
      .Property("Initialized", &AnalyticsTracker::Initialized)
      .Property("DistinctId", &AnalyticsTracker::DistinctId)
      .Property("AccountId", [](const AnalyticsTracker& t) { return t.AccountId(); })
      .Property("QueuedCount", &AnalyticsTracker::QueuedCount)
      .Property("AcknowledgedCount", &AnalyticsTracker::AcknowledgedCount)
      // The user's properties as a JSON object text (cjson.decode reads it).
      .Property("UserProperties", [](const AnalyticsTracker& t) { return t.UserProperties().dump(); })
      .Method("Flush", &AnalyticsTracker::Flush);
}

}  // namespace

void RegisterAnalyticsComponents() { DeclareAnalyticsTracker(ComponentTarget::Registry()); }

void BindAnalytics(lua_State* L) {
  DeclareAnalyticsTracker(ComponentTarget::Lua(L));
  // Declared without members of its own: scripts need the type to hand a launcher to
  // AnalyticsMgr.Init.
  Class<LaunchTarget>(L, "Korvel.LaunchTarget").Base<Engine::Component>();
  // RefreshUserData has one overload for each kind of script value, and each converts its argument
  // to JSON with the type kept: an integer 3 is stored as 3, not as 3.0 or "3".
  Class<AnalyticsMgr>(L, "AnalyticsMgr")
      .StaticList("serverList", &AnalyticsMgr::serverList)
      .StaticProperty("Instance", [] { return AnalyticsMgr::Instance; },
                      [](Engine::Ref<AnalyticsTracker> tracker) { AnalyticsMgr::Instance = tracker; })
      .StaticField("PingTimeoutSeconds", &AnalyticsMgr::PingTimeoutSeconds)
      // A routine on the launcher, as the launch starts it.
      .Static("Init", [](Engine::Ref<AnalyticsTracker> api, LaunchTarget& launcher) {
        // The launcher has two parts here: it runs the routine, and the routine calls its Launch
        // at the end. Init suspends while it waits for pings, so it is given a Ref of its own
        // instead of the reference, which belongs to this call.
        return launcher.StartRoutine(AnalyticsMgr::Init(api, Engine::Ref<LaunchTarget>(&launcher)));
      })
      .Static("RecordLogin", &AnalyticsMgr::RecordLogin)
      .Static("SetSuperProperties", &AnalyticsMgr::SetSuperProperties)
      .Static("RefreshUserData",
              [](const std::string& name, std::int64_t content) { AnalyticsMgr::RefreshUserData(name, content); },
              [](const std::string& name, double content) { AnalyticsMgr::RefreshUserData(name, content); },
              [](const std::string& name, bool content) { AnalyticsMgr::RefreshUserData(name, content); },
              [](const std::string& name, const std::string& content) { AnalyticsMgr::RefreshUserData(name, content); })
      .Static("AddUserData", &AnalyticsMgr::AddUserData)
      .Static("TrackEvent", &AnalyticsMgr::TrackEvent)
      .Static("Flush", &AnalyticsMgr::Flush);
  Class<DynamicProp>(L, "DynamicProp")
      .Constructor<>()
      .Method("GetDynamicSuperProperties", [L](DynamicProp& provider) {
        auto table = LuaBind::LuaTable::New(L);
        // Kept in a named variable because items() only refers to the object; looping over the
        // items of a temporary would read a destroyed one.
        const Json properties = provider.GetDynamicSuperProperties();
        for (const auto& [name, value] : properties.items()) {
          // Every value reaches Lua as a string. Text is taken as it is, since dump() would put
          // quotes round it, and other values become their JSON text: 5 gives "5" and true gives
          // "true".
          table.Set(name, value.is_string() ? value.get<std::string>() : value.dump());
        }
        return table;
      });
}

}  // namespace Korvel
