// The scroll helpers as catalogs and scripts see them. RegisterScrollComponents registers
// "Korvel.ScrollToChild" (ScrollRect, Duration) and "Korvel.OptimizedScrollView" (the
// recycling list's fields: scrollRect, itemTemplate, itemSize, spacing, padding, extraRows,
// horizontal); safe to call more than once. BindScroll declares both under "Korvel"; a script
// gives an OptimizedScrollView a table with a SetupNode(self, transform, itemIndex) function as
// its DataSource. Main thread only.
#pragma once

#include <lua.hpp>

namespace Korvel {

void RegisterScrollComponents();
void BindScroll(lua_State* L);

}  // namespace Korvel
