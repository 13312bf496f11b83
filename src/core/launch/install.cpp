/*
 * Wires the libraries into the program in two passes. Component registration runs at once and
 * needs no Lua state; binding is left in a callback that LuaManager runs on each environment it
 * builds, so it must be installed before the first environment that needs it.
 */
#include "core/launch/install.h"

#include "analytics/analytics_bind.h"
#include "assets/assets_bind.h"
#include "audio/audio_bind.h"
#include "audio/audio_settings.h"
#include "battle/field/battle_bind.h"
#include "core/core_bind.h"
#include "lua/bind/component_class.h"
#include "locale/locale_bind.h"
#include "lua/bind/engine_bind.h"
#include "lua/lua_bind.h"
#include "lua/lua_environment.h"
#include "lua/lua_manager.h"
#include "mvvm/mvvm_bind.h"
#include "network/network_bind.h"
#include "package/package_bind.h"
#include "package/update/package_update_bind.h"
#include "ui/scroll/scroll_bind.h"
#include "ui/ui_bind.h"

namespace Korvel {

void DeclareGameLauncher(LuaBind::ComponentTarget target);  // game_launcher_bind.cpp

namespace {

void BindSystem(lua_State* L) {
  LuaBind::BindEngine(L);
  BindCore(L);
  Package::BindPackage(L);
  BindAssets(L);
  BindUi(L);
  BindLua(L);
  Audio::BindAudio(L);
  Network::BindNetwork(L);
  Battle::BindBattle(L);
  Locale::BindLocale(L);
  MVVM::BindMvvm(L);
  BindScroll(L);
  Package::BindPackageUpdate(L);
  BindAnalytics(L);
  // The launcher comes last because its declaration builds on types of the layers before it, such
  // as the AnalyticsTracker field.
  DeclareGameLauncher(LuaBind::ComponentTarget::Lua(L));
}

}  // namespace

void InstallSystem() {
  // Without this guard a second call would add the environment setup again, and every later
  // environment would be bound twice.
  static bool installed = false;
  if (installed) return;
  installed = true;
  LuaBind::RegisterEngineComponents();
  RegisterCoreComponents();
  RegisterUiComponents();
  RegisterLuaComponents();
  Audio::RegisterAudioComponents();
  Battle::RegisterFieldComponents();
  Locale::RegisterLocaleComponents();
  MVVM::RegisterMvvmComponents();
  RegisterScrollComponents();
  RegisterAnalyticsComponents();
  DeclareGameLauncher(LuaBind::ComponentTarget::Registry());
  Audio::AudioSettings::RunChunk = Audio::RunSettingsChunk;
  LuaManager::AddEnvironmentSetup([](LuaEnvironment& environment) { BindSystem(environment.L()); });
}

}  // namespace Korvel
