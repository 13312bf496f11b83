// Analytics as catalogs and scripts see it. RegisterAnalyticsComponents registers the tracker
// component "Korvel.AnalyticsTracker" (AppId, ServerUrl, FlushInterval, BatchSize); safe to
// call more than once. BindAnalytics declares AnalyticsMgr and DynamicProp (globals), the
// tracker and Korvel.LaunchTarget in a Lua state. Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel {

void RegisterAnalyticsComponents();
void BindAnalytics(lua_State* L);

}  // namespace Korvel
