// The engine's services under "Engine", as static classes: time, the application and its
// directories, the console, the seeded random generator, saved preferences, scenes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/console.h"
#include "engine/font.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/system_language.h"
#include "engine/time.h"
#include "lua/bind/class.h"

namespace Korvel::LuaBind {

using namespace Engine;

namespace {

// Empty types with no state. Class<> needs a type argument, and the services below are bound
// through static members and free-standing lambdas, so each table gets a distinct tag where an
// instance type would otherwise stand.
struct TimeTag {};
struct PlatformTag {};
struct ConsoleTag {};
struct RandomTag {};
struct PreferencesTag {};
struct SceneManagerTag {};

}  // namespace

// One chain per script table. A StaticProperty given one accessor has only a getter, and one given
// two can also be assigned: timeScale is writable, deltaTime is not.
void BindEngineServices(lua_State* L) {
  Class<TimeTag>(L, "Engine.Time")
      .StaticProperty("deltaTime", &Time::DeltaTime)
      .StaticProperty("unscaledDeltaTime", &Time::UnscaledDeltaTime)
      .StaticProperty("time", &Time::ScaledTime)
      .StaticProperty("unscaledTime", &Time::UnscaledTime)
      .StaticProperty("fixedTime", &Time::FixedTime)
      .StaticProperty("fixedDeltaTime", &Time::FixedDeltaTime, &Time::SetFixedDeltaTime)
      .StaticProperty("timeScale", &Time::TimeScale, &Time::SetTimeScale)
      .StaticProperty("frameCount", &Time::FrameCount);
  auto languages = Enum<SystemLanguage>(L, "Engine.SystemLanguage");
  // Counts through the enumerators up to and including Unknown. This relies on the values running
  // from 0 without gaps and on Unknown being the last; an enumerator placed after it would get no
  // script name.
  for (int i = 0; i <= static_cast<int>(SystemLanguage::Unknown); ++i) {
    const auto language = static_cast<SystemLanguage>(i);
    // The script-side name is whatever ToString gives, so changing that text also renames the
    // constant scripts refer to, and two languages must not share one text.
    languages.Value(ToString(language), language);
  }
  // The two path getters convert to text inside the lambda, so each read asks Platform again and
  // scripts receive a string rather than a path object.
  Class<PlatformTag>(L, "Engine.Application")
      .StaticProperty("dataPath", [] { return Platform::BuiltinDirectory().string(); })
      .StaticProperty("persistentDataPath", [] { return Platform::DataDirectory().string(); })
      .StaticProperty("deviceUniqueIdentifier", &Platform::DeviceId)
      .StaticProperty("systemLanguage", &Platform::GetSystemLanguage, &Platform::SetSystemLanguage)
      .StaticProperty("targetFrameRate", &Runtime::TargetFrameRate, &Runtime::SetTargetFrameRate)
      .Static("Quit", &Platform::RequestQuit)
      .Static("OpenURL", &Platform::OpenURL);
  // Scripts get no constructor and no setter here. textureRebuilt is a static event, so a listener
  // subscribes on the class and not on one particular font.
  Class<Font>(L, "Engine.Font")
      .ReadOnly("name", &Font::name)
      .ReadOnly("characterCount", &Font::characterCount)
      .ReadOnly("textureWidth", &Font::textureWidth)
      .ReadOnly("textureHeight", &Font::textureHeight)
      .StaticEvent("textureRebuilt", &Font::textureRebuilt);
  Class<ConsoleTag>(L, "Engine.Debug")
      .Static("Log", [](std::string_view text) { Console::Log(text); })
      .Static("LogWarning", [](std::string_view text) { Console::Warning(text); })
      .Static("LogError", [](std::string_view text) { Console::Error(text); });
  // &Random::Range alone would be ambiguous because the function is overloaded; Of<> picks one
  // overload by its signature. The integer pair is listed before the float pair, as it is for
  // RandomStream.
  Class<RandomTag>(L, "Engine.Random")
      .Static("InitState", &Random::InitState)
      .Static("Range", Of<int(int, int)>(&Random::Range), Of<float(float, float)>(&Random::Range))
      .StaticProperty("value", &Random::Value);
  // A stream of its own: Engine.RandomStream(seed), stream:Range(a, b), stream:Value().
  Class<RandomStream>(L, "Engine.RandomStream")
      .Value()
      .Constructor<>()
      .Constructor<std::uint32_t>()
      .Method("InitState", &RandomStream::InitState)
      .Method("NextUInt", &RandomStream::NextUInt)
      .Method("Range", Of<int(int, int)>(&RandomStream::Range),
              Of<float(float, float)>(&RandomStream::Range))
      .Method("Value", &RandomStream::Value)
      .Meta("__eq", [](const RandomStream& a, const RandomStream& b) { return a == b; });
  Class<PreferencesTag>(L, "Engine.PlayerPrefs")
      .Static("GetString", [](std::string_view key, std::optional<std::string> fallback) {
        // A fallback left out becomes empty text, so a script that must tell a stored empty string
        // from a missing key has to ask HasKey.
        return Preferences::GetString(key, fallback.value_or(""));
      })
      .Static("SetString", &Preferences::SetString)
      .Static("GetInt", [](std::string_view key, std::optional<int> fallback) {
        // GetInt(key) passes 0 as the fallback, GetInt(key, 5) passes 5.
        return Preferences::GetInt(key, fallback.value_or(0));
      })
      .Static("SetInt", &Preferences::SetInt)
      .Static("GetFloat", [](std::string_view key, std::optional<float> fallback) {
        return Preferences::GetFloat(key, fallback.value_or(0));
      })
      .Static("SetFloat", &Preferences::SetFloat)
      .Static("HasKey", &Preferences::HasKey)
      .Static("DeleteKey", &Preferences::DeleteKey)
      .Static("DeleteAll", &Preferences::DeleteAll)
      .Static("Save", &Preferences::Save);
  // GetActiveScene spells out its Scene& return type because a lambda would otherwise deduce Scene
  // and return a copy. GetSceneByName hands over what Get() yields from the looked-up handle.
  Class<SceneManagerTag>(L, "Engine.SceneManager")
      .Static("GetActiveScene", []() -> Scene& { return SceneManager::ActiveScene(); })
      .Static("GetSceneByName", [](std::string_view name) { return SceneManager::GetSceneByName(name).Get(); })
      .StaticProperty("sceneCount", &SceneManager::SceneCount)
      .Static("DontDestroyOnLoad", &SceneManager::DontDestroyOnLoad);
}

}  // namespace Korvel::LuaBind
