/*
 * Gathers the binding groups into one call and hands that call to LuaManager as a setup step, so
 * environments get their classes when they are built and not when Install runs. Install fills the
 * component registry as well, because scripts add components through it.
 */
#include "lua/bindings/bindings.h"

#include "assets/assets_bind.h"
#include "audio/audio_bind.h"
#include "audio/audio_settings.h"
#include "battle/field/field_components.h"
#include "core/core_bind.h"
#include "engine/world_components.h"
#include "lua/bind/engine_bind.h"
#include "lua/lua_bind.h"
#include "lua/lua_manager.h"
#include "package/package_bind.h"
#include "ui/ui_bind.h"

namespace Korvel::LuaBindings {

void BindAll(lua_State* L) {
  LuaBind::BindEngine(L);
  Korvel::BindCore(L);
  Package::BindPackage(L);
  Korvel::BindLua(L);
  Korvel::BindAssets(L);
  BindNetwork(L);
  BindBattle(L);
  Audio::BindAudio(L);
  Korvel::BindUi(L);
}

void Install() {
  static bool installed = false;
  // Scripts add components by name through the registry: every bound kind is registered.
  Engine::RegisterEngineComponents();
  RegisterCoreComponents();
  Audio::RegisterAudioComponents();
  RegisterUiComponents();
  Battle::RegisterFieldComponents();
  RegisterLuaComponents();
  Audio::AudioSettings::RunChunk = Audio::RunSettingsChunk;
  // Guards only the setup hook, since a second one would run BindAll twice per environment. The
  // registrations above run on each call.
  if (installed) return;
  installed = true;
  LuaManager::AddEnvironmentSetup([](LuaEnvironment& env) { BindAll(env.L()); });
}

}  // namespace Korvel::LuaBindings
