// The Lua runtime under "Korvel": the environment, its manager and the script loaders.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "lua/bind/class.h"
#include "lua/lua_environment.h"
#include "lua/lua_loader.h"
#include "lua/lua_manager.h"

namespace Korvel {

using LuaBind::Class;

namespace {
// Lua has no by-reference strings: the search operations return the bytes and the path
// they were found at (nil, the unchanged path when nothing was found).
using Found = std::tuple<std::optional<std::vector<std::uint8_t>>, std::string>;
}  // namespace

void BindLuaRuntime(lua_State* L) {
  Class<LuaEnvironment>(L, "Korvel.LuaEnvironment")
      .Property("Global", &LuaEnvironment::Global)
      .Property("Require", &LuaEnvironment::Require)
      .Property("LoaderCount", &LuaEnvironment::LoaderCount)
      .Method("Tick", &LuaEnvironment::Tick);

  Class<LuaLoader>(L, "Korvel.LuaLoader")
      .Property("SearchPaths", &LuaLoader::SearchPaths)
      .Method("AddSearchPath", &LuaLoader::AddSearchPath)
      .Method("SearchScript", [](LuaLoader& loader, std::string filePath) {
        auto bytes = loader.SearchScript(filePath);
        return Found{std::move(bytes), filePath};
      })
      .Method("SearchFile", [](LuaLoader& loader, std::string filePath) {
        auto bytes = loader.SearchFile(filePath);
        return Found{std::move(bytes), filePath};
      });
  Class<LuaPakLoader>(L, "Korvel.LuaPakLoader").Base<LuaLoader>().Constructor<>();
  Class<LuaRawLoader>(L, "Korvel.LuaRawLoader").Base<LuaLoader>().Constructor<>();

  Class<LuaManager>(L, "Korvel.LuaManager")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return LuaManager::Instance(); })
      .Property("LuaEnv", &LuaManager::LuaEnv)
      .Property("Require", &LuaManager::Require)
      .Field("CollectInterval", &LuaManager::CollectInterval)
      .Field("Ready", &LuaManager::Ready)
      .Method("Reset", &LuaManager::Reset)
      .Method("AddLoader", &LuaManager::AddLoader)
      .Method("SearchFile", &LuaManager::SearchFile);
}

}  // namespace Korvel
