// The launcher as catalogs and scripts see it: "Korvel.GameLauncher".
#include "core/launch/game_launcher.h"
#include "lua/bind/component_class.h"

namespace Korvel {

using LuaBind::ComponentClass;
using LuaBind::ComponentTarget;

// One declaration serves both targets that install.cpp passes: the component registry, once, and
// the Lua state of each environment as it is built. The quoted names are what catalogs and scripts
// use, so renaming one breaks them while the C++ still compiles.
void DeclareGameLauncher(ComponentTarget target) {
  // The two launch flags are given through their const getters with no setter, so they can be read
  // but not assigned, unlike the authored fields, which are bound as data members.
  ComponentClass<GameLauncher>(target, "Korvel.GameLauncher")
      .Base<LaunchTarget>()
      .Authored("DefaultLanguage", &GameLauncher::DefaultLanguage)
      .AuthoredList("SupportedLanguageList", &GameLauncher::SupportedLanguageList)
      .Authored("MainScene", &GameLauncher::MainScene)
      .Authored("ForceUpdatePanel", &GameLauncher::ForceUpdatePanel)
      .Authored("ForceUpdateButton", &GameLauncher::ForceUpdateButton)
      .Authored("Tracker", &GameLauncher::Tracker)
      .StaticProperty("script", [] { return std::string(GameLauncher::script); })
      .Method("Launch", &GameLauncher::Launch)
      .Method("SetAccount", &GameLauncher::SetAccount)
      .Method("ChangeTips", &GameLauncher::ChangeTips)
      .Method("ChangeVersion", &GameLauncher::ChangeVersion)
      .Method("ChangeProgress", &GameLauncher::ChangeProgress)
      .Property("LoadSceneFinished", &GameLauncher::LoadSceneFinished)
      .Property("WaitForBootstrap", &GameLauncher::WaitForBootstrap)
      .Static("TrackLaunch", &GameLauncher::TrackLaunch)
      .Static("NotifyQuitLua", &GameLauncher::NotifyQuitLua);
}

}  // namespace Korvel
