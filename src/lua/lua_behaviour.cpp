#include "lua/lua_behaviour.h"

#include <stdexcept>
#include <utility>

#include "core/update_manager.h"
#include "engine/scene_object.h"
#include "lua/lua_manager.h"

namespace Korvel {

namespace {

const char* const kConstructorChunk =
    "local lib, view, args = ...\n"
    "return require(lib)(view, args)";

// The UpdateManager event a tick callback name is routed to, or nullptr for other names.
Event<>* TickEvent(UpdateManager& manager, const std::string& name) {
  if (name == "Update") return &manager.OnUpdate;
  if (name == "LateUpdate") return &manager.OnLateUpdate;
  if (name == "FixedUpdate") return &manager.OnFixedUpdate;
  return nullptr;
}

bool IsTickName(const std::string& name) { return name == "Update" || name == "LateUpdate" || name == "FixedUpdate"; }

LuaEnvironment& Environment() {
  LuaManager* manager = LuaManager::Instance().Get();
  if (!manager || !manager->LuaEnv()) throw std::logic_error("there is no Lua environment (LuaManager is gone)");
  return *manager->LuaEnv();
}

// Runs `call`, then `cleanup`, also when `call` throws (the exception then goes on).
template <typename Call, typename Cleanup>
void ThenAlways(Call call, Cleanup cleanup) {
  try {
    call();
  } catch (...) {
    cleanup();
    throw;
  }
  cleanup();
}

}  // namespace

void LuaBehaviour::Awake() {
  if (Script.empty()) return;
  StartRoutine(StartUp());
}

Engine::Routine LuaBehaviour::StartUp() {
  co_await Engine::WaitUntil{[] {
    LuaManager* manager = LuaManager::Instance().Get();
    return manager && manager->Ready;
  }};
  std::optional<LuaBind::LuaTable> args;
  if (!Args.empty()) args = Environment().LoadString("return " + Args, "chunk").Call<LuaBind::LuaTable>();
  ExecuteScript(Script, std::move(args));
}

LuaBind::LuaRef LuaBehaviour::ExecuteScript(const std::string& script, std::optional<LuaBind::LuaTable> args) {
  // The constructor may destroy this behaviour's object; that waits for the end of the frame.
  const RunningScope running(*this);
  LuaEnvironment& env = Environment();
  LuaBind::LuaTable view = env.NewTable();
  LuaBind::LuaFunction chunk = env.LoadString(kConstructorChunk, "chunk");
  Collect(view);
  scriptInstance_ = chunk.Call<LuaBind::LuaRef>(script, view, args);
  return scriptInstance_;
}

void LuaBehaviour::Collect(const LuaBind::LuaTable& view) {
  for (const ComponentBindField& field : ComponentBindList) view.Set(field.name, field.component);
  view.Set("gameObject", Engine::Ref<Engine::SceneObject>(&sceneObject()));
  view.Set("transform", Engine::Ref<Engine::Transform>(&transform()));
  view.Set("behaviour", Engine::Ref<LuaBehaviour>(this));
}

void LuaBehaviour::RegisterCallback(const std::string& name, std::function<void()> callback) {
  RemoveCallback(name);
  Callback& stored = callbackDict_[name];
  stored.function = std::move(callback);
  if (Enabled() && IsTickName(name)) Subscribe(name, stored);
}

void LuaBehaviour::RemoveCallback(const std::string& name) {
  Callback* stored = callbackDict_.Find(name);
  if (!stored) return;
  Unsubscribe(name, *stored);
  callbackDict_.Remove(name);
}

void LuaBehaviour::RemoveAllCallback() {
  for (auto& [name, callback] : callbackDict_) Unsubscribe(name, callback);
  callbackDict_.Clear();
}

void LuaBehaviour::Subscribe(const std::string& name, Callback& callback) {
  if (callback.subscription != 0 || !callback.function) return;
  UpdateManager* manager = UpdateManager::Instance().Get();
  if (!manager) return;
  if (Event<>* event = TickEvent(*manager, name)) callback.subscription = event->Add(callback.function);
}

void LuaBehaviour::Unsubscribe(const std::string& name, Callback& callback) {
  if (callback.subscription == 0) return;
  const auto subscription = std::exchange(callback.subscription, 0);
  UpdateManager* manager = UpdateManager::Instance().Get();
  if (!manager) return;  // shutting down: the events are gone with their manager
  if (Event<>* event = TickEvent(*manager, name)) event->Remove(subscription);
}

void LuaBehaviour::Notify(const std::string& name) {
  const Callback* stored = callbackDict_.Find(name);
  if (!stored || !stored->function) return;
  // A copy: the callback may replace or remove itself while it runs.
  const std::function<void()> function = stored->function;
  function();
}

// The tick callbacks join only if the OnEnable callback left the behaviour enabled and
// active (it may disable it, or deactivate its object); they join too when it fails.
void LuaBehaviour::OnEnable() {
  ThenAlways([this] { Notify("OnEnable"); },
             [this] {
               if (!IsActiveAndEnabled()) return;
               for (auto& [name, callback] : callbackDict_) {
                 if (IsTickName(name)) Subscribe(name, callback);
               }
             });
}

// A failing OnDisable or OnDestroy callback still reaches the engine's error log, but the
// component's own clean-up runs first: ticks of a disabled or destroyed component must not
// keep running.
void LuaBehaviour::OnDisable() {
  ThenAlways([this] { Notify("OnDisable"); },
             [this] {
               for (auto& [name, callback] : callbackDict_) {
                 if (IsTickName(name)) Unsubscribe(name, callback);
               }
             });
}

void LuaBehaviour::OnDestroy() {
  ThenAlways([this] { Notify("OnDestroy"); },
             [this] {
               RemoveAllCallback();
               scriptInstance_ = {};
             });
}

}  // namespace Korvel
