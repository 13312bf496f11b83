// "korvel.wf.c": word filters as Lua objects.
#include <new>
#include <string>

#include "lua/modules/builtin_modules.h"
#include "lua/modules/word_filter.h"

namespace Korvel::Lua {

namespace {

// The registry key that ties creation, type check and metatable setup together; all three must use
// the same name.
constexpr const char* kFilterMetatable = "korvel.wf.filter";

// The userdata owns the filter and the scratch text of its last mask, so nothing a Lua error
// could skip owns memory.
struct FilterBox {
  WordFilter filter;
  std::string scratch;
};

// Raises a Lua error unless argument 1 is a userdata with this metatable. The reference is good
// while that argument stays on the stack.
FilterBox& CheckFilter(lua_State* L) { return *static_cast<FilterBox*>(luaL_checkudata(L, 1, kFilterMetatable)); }

std::string_view CheckText(lua_State* L, int index) {
  std::size_t size = 0;
  const char* data = luaL_checklstring(L, index, &size);
  return {data, size};
}

// Adds the words of the value at `index`: an array of strings, or one string of words one a
// line. Returns the number of new words, or -1 for an element that is not a string.
lua_Integer AddWords(lua_State* L, FilterBox& box, int index, lua_Integer& badElement) {
  lua_Integer added = 0;
  try {
    if (lua_type(L, index) == LUA_TSTRING) {
      std::size_t size = 0;
      const char* data = lua_tolstring(L, index, &size);
      std::string_view lines(data, size);
      while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        std::string_view line = lines.substr(0, end);
        // Without a further newline the rest of the text is the last line and the loop ends.
        // "a\r\n\nb" yields "a", an empty line that Add ignores, and "b".
        lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        added += box.filter.Add(line) ? 1 : 0;
      }
      return added;
    }
    // Raw access runs no metamethods, and lua_tolstring below sees only real strings, so no Lua
    // error can jump out of the try block.
    const auto count = static_cast<lua_Integer>(lua_rawlen(L, index));
    for (lua_Integer i = 1; i <= count; ++i) {
      lua_rawgeti(L, index, i);
      // Numbers are refused too, not converted. Words added before the bad element stay in the
      // filter.
      if (lua_type(L, -1) != LUA_TSTRING) {
        lua_pop(L, 1);
        badElement = i;
        return -1;
      }
      std::size_t size = 0;
      const char* data = lua_tolstring(L, -1, &size);
      added += box.filter.Add(std::string_view(data, size)) ? 1 : 0;
      lua_pop(L, 1);
    }
  } catch (const std::bad_alloc&) {
    // Elements count from 1, so 0 is free to tell the caller that memory ran out.
    badElement = 0;
    return -1;
  }
  return added;
}

// Turns the result codes of AddWords into Lua errors, once its try block has been left and no C++
// object that needs destroying is alive in this frame.
int CheckedAdd(lua_State* L, FilterBox& box, int index) {
  luaL_argexpected(L, lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TTABLE, index,
                   "table of words or string");
  lua_Integer bad = 0;
  const lua_Integer added = AddWords(L, box, index, bad);
  if (added < 0) {
    if (bad == 0) return luaL_error(L, "not enough memory for the word list");
    return luaL_error(L, "word %d is not a string", static_cast<int>(bad));
  }
  return static_cast<int>(added);
}

int New(lua_State* L) {
  // Must be read before the userdata is pushed: in a call without arguments the new box itself
  // would be at index 1.
  const bool hasWords = !lua_isnoneornil(L, 1);
  // The metatable first: once the box is constructed nothing may raise before __gc can see it.
  auto* box = static_cast<FilterBox*>(lua_newuserdatauv(L, sizeof(FilterBox), 0));
  luaL_setmetatable(L, kFilterMetatable);
  // No Lua call comes between attaching the metatable and this construction, so the collector
  // cannot run __gc on raw memory.
  new (box) FilterBox();
  // If this raises, the box is already complete and Lua's to collect.
  if (hasWords) CheckedAdd(L, *box, 1);
  return 1;
}

int Load(lua_State* L) {
  FilterBox& box = CheckFilter(L);
  lua_pushinteger(L, CheckedAdd(L, box, 2));
  return 1;
}

int Clear(lua_State* L) {
  CheckFilter(L).filter.Clear();
  return 0;
}

int Count(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(CheckFilter(L).filter.Count()));
  return 1;
}

int Test(lua_State* L) {
  FilterBox& box = CheckFilter(L);
  const std::string_view text = CheckText(L, 2);
  bool found = false;
  bool failed = false;
  // A query may allocate, since the first one after a change builds the automaton. The flag
  // carries the failure out of the handler, so that luaL_error does not jump out of a catch block.
  try {
    found = box.filter.Test(text);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  if (failed) return luaL_error(L, "not enough memory");
  lua_pushboolean(L, found);
  return 1;
}

int Find(lua_State* L) {
  FilterBox& box = CheckFilter(L);
  const std::string_view text = CheckText(L, 2);
  std::optional<WordFilter::Match> match;
  bool failed = false;
  try {
    match = box.filter.FindFirst(text);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  if (failed) return luaL_error(L, "not enough memory");
  if (!match) {
    lua_pushnil(L);
    return 1;
  }
  // The 0-based half-open range becomes a 1-based inclusive one, in bytes as string.sub counts
  // them: [3, 7) is returned as 4 and 7, so the end needs no adjustment.
  lua_pushinteger(L, static_cast<lua_Integer>(match->begin + 1));
  lua_pushinteger(L, static_cast<lua_Integer>(match->end));
  lua_pushlstring(L, text.data() + match->begin, match->end - match->begin);
  return 3;
}

int Mask(lua_State* L) {
  FilterBox& box = CheckFilter(L);
  const std::string_view text = CheckText(L, 2);
  std::size_t replacementSize = 0;
  // The replacement is written once per masked character, so the default keeps the character count
  // of the text.
  const char* replacement = luaL_optlstring(L, 3, "*", &replacementSize);
  std::size_t ranges = 0;
  bool failed = false;
  try {
    box.scratch = box.filter.Mask(text, std::string_view(replacement, replacementSize), &ranges);
  } catch (const std::bad_alloc&) {
    failed = true;
  }
  if (failed) return luaL_error(L, "not enough memory");
  lua_pushlstring(L, box.scratch.data(), box.scratch.size());
  lua_pushinteger(L, static_cast<lua_Integer>(ranges));
  return 2;
}

int Collect(lua_State* L) {
  auto* box = static_cast<FilterBox*>(luaL_checkudata(L, 1, kFilterMetatable));
  // Only the destructor runs here; the memory of the userdata is freed by Lua.
  box->~FilterBox();
  return 0;
}

int ToString(lua_State* L) {
  lua_pushfstring(L, "word filter (%d words)", static_cast<int>(CheckFilter(L).filter.Count()));
  return 1;
}

}  // namespace

int OpenWordFilter(lua_State* L) {
  static const luaL_Reg kMethods[] = {
      {"load", Load}, {"clear", Clear}, {"count", Count}, {"test", Test},
      {"find", Find}, {"mask", Mask},   {nullptr, nullptr},
  };
  // Creates and fills the metatable on the first open in a Lua state; later opens get the existing
  // one. Either way one value is left on the stack, which the pop below removes while the registry
  // keeps the table.
  if (luaL_newmetatable(L, kFilterMetatable)) {
    luaL_newlib(L, kMethods);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, Collect);
    lua_setfield(L, -2, "__gc");
    // Count looks only at its first argument, so it serves both the method and the # operator.
    lua_pushcfunction(L, Count);
    lua_setfield(L, -2, "__len");
    lua_pushcfunction(L, ToString);
    lua_setfield(L, -2, "__tostring");
    // Hidden, so a script cannot call __gc twice.
    lua_pushliteral(L, "word filter");
    lua_setfield(L, -2, "__metatable");
  }
  lua_pop(L, 1);
  static const luaL_Reg kFunctions[] = {{"new", New}, {nullptr, nullptr}};
  luaL_newlib(L, kFunctions);
  return 1;
}

}  // namespace Korvel::Lua
