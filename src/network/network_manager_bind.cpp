// GCC 12 reports a false -Wrestrict inside std::string concatenation once the bridge's
// signature strings are inlined here (GCC bug 105329).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
#include "network/network_bind.h"

#include <optional>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "lua/bind/class.h"
#include "lua/bind/function.h"
#include "network/network_manager.h"

namespace Korvel::Network {

using LuaBind::Class;

// Registers only what scripts may use: Flushed, Unsent, Handshakes, LastDisconnectReason and
// SetHandshakeTimeout stay native. The names given here are the script interface, so renaming one
// breaks the scripts that use it.
void BindNetwork(lua_State* L) {
  Class<NetworkManager>(L, "Korvel.NetworkManager")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return NetworkManager::Instance(); })
      .Event("OnConnected", &NetworkManager::OnConnected)
      .Property(
          "LuaDispatch", [](const NetworkManager& m) { return m.LuaDispatch; },
          [](NetworkManager& m, std::optional<LuaBind::LuaFunction> dispatch) {
            // An empty optional clears the function. Events that arrive after that make Dispatch
            // throw, and Update logs the error, though native OnConnected subscribers are still
            // told of connects and disconnects.
            m.LuaDispatch = dispatch ? std::move(*dispatch) : LuaBind::LuaFunction();
          })
      .Method("Reset", &NetworkManager::Reset)
      .Static("GetIPAddress",
              [](std::string_view host) { return NetworkManager::GetIPAddress(std::string(host)); })
      .Method("Connect", &NetworkManager::Connect)
      .Method("Reconnect", &NetworkManager::Reconnect)
      .Method("Disconnect", &NetworkManager::Disconnect)
      .Method("Send", &NetworkManager::Send);
}

}  // namespace Korvel::Network
