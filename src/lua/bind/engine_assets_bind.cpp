// The engine's assets as scripts see them, under "Engine": loaded templates, sprites and
// materials, scene instances, Engine.Object.Instantiate, and the handles asset requests
// return. A handle is a value that shares its request: handle.IsDone, handle.Status,
// handle.Result, handle:OnCompleted(fn) -> id, handle:RemoveCompleted(id), handle:Release().
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/asset_handle.h"
#include "engine/asset_loader.h"
#include "engine/asset_types.h"
#include "engine/object_builder.h"
#include "engine/object_node.h"
#include "engine/scene_manager.h"
#include "lua/bind/class.h"
#include "lua/bind/function.h"

namespace Korvel::LuaBind {

using namespace Engine;

namespace {

// Binds one AssetHandle instantiation under the given path, where T is the type that Result hands
// to scripts. Each T makes an unrelated C++ class, so each needs its own call and its own path,
// though the members are the same.
template <typename T>
void BindHandle(lua_State* L, const char* path) {
  using H = AssetHandle<T>;
  // Result is returned by value as T, so the script does not hold a reference into the request.
  // OperationException passes on the message text alone. The __eq entry is needed because Lua
  // compares two userdata by identity otherwise, and two handles to one request would then count
  // as different.
  Class<H>(L, path)
      .Value()
      .Property("IsValid", &H::IsValid)
      .Property("IsDone", &H::IsDone)
      .Property("Status", &H::Status)
      .Property("Result", [](const H& h) -> T { return h.Result(); })
      .Property("OperationException", [](const H& h) { return h.OperationException().message; })
      .Property("Key", [](const H& h) { return h.Key(); })
      .Method("OnCompleted", [](const H& h, std::function<void(const H&)> callback) {
        // An empty function is refused at once, in the script's own call, instead of failing later
        // when the request completes. The id that Add returns is what RemoveCompleted takes to
        // drop the callback again.
        if (!callback) throw std::invalid_argument("OnCompleted needs a function");
        return h.Completed().Add(std::move(callback));
      })
      .Method("RemoveCompleted", [](const H& h, std::uint64_t id) { h.Completed().Remove(id); })
      .Method("Release", &H::Release)
      .Meta("__eq", [](const H& a, const H& b) { return a == b; });
}

}  // namespace

void BindEngineAssets(lua_State* L) {
  Enum<AsyncOperationStatus>(L, "Engine.AsyncOperationStatus")
      .Value("None", AsyncOperationStatus::None)
      .Value("Succeeded", AsyncOperationStatus::Succeeded)
      .Value("Failed", AsyncOperationStatus::Failed);
  // The asset classes from here on offer no constructor, so scripts get their instances from the
  // engine.
  Class<ObjectTemplate>(L, "Engine.ObjectTemplate")
      .ReadOnly("address", &ObjectTemplate::address)
      .Property("name", &ObjectTemplate::name);
  Class<Sprite>(L, "Engine.Sprite").ReadOnly("name", &Sprite::name);
  Class<SpriteAtlas>(L, "Engine.SpriteAtlas")
      .ReadOnly("name", &SpriteAtlas::name)
      .Property("spriteCount", &SpriteAtlas::spriteCount)
      .Method("GetSprite", &SpriteAtlas::GetSprite);
  // A renderer's own material takes changes; the catalog's shared ones are not meant to.
  Class<Material>(L, "Engine.Material")
      .ReadOnly("name", &Material::name)
      .Method("HasProperty", &Material::HasProperty)
      .Method("GetColor", &Material::GetColor)
      .Method("SetColor", &Material::SetColor)
      .Method("GetFloat", &Material::GetFloat)
      .Method("SetFloat", &Material::SetFloat);
  // Animation and AnimationState have wrapMode members in another binding function, and scripts
  // name their values through this enum.
  Enum<WrapMode>(L, "Engine.WrapMode")
      .Value("Default", WrapMode::Default)
      .Value("Once", WrapMode::Once)
      .Value("Loop", WrapMode::Loop)
      .Value("PingPong", WrapMode::PingPong)
      .Value("ClampForever", WrapMode::ClampForever);
  Class<AnimationClip>(L, "Engine.AnimationClip")
      .ReadOnly("name", &AnimationClip::name)
      .ReadOnly("length", &AnimationClip::length)
      .ReadOnly("wrapMode", &AnimationClip::wrapMode);
  // Engine.Object.Instantiate(template, parent?): a new object tree from a loaded template.
  Function(L, "Engine.Object.Instantiate", [](std::shared_ptr<const ObjectTemplate> source, Transform* parent) {
    // The template is dereferenced on the next line, so nil must be stopped here. The parent is
    // optional and goes on as a null pointer when left out.
    if (!source) throw std::invalid_argument("Instantiate needs a template");
    return ObjectBuilder::Instantiate(*source, parent);
  });

  // One handle class for each kind of result: a template, a list of templates, an atlas, a
  // material and an instance. A request with a new result type needs a line here before scripts
  // can use its handle.
  BindHandle<AssetPointer<ObjectTemplate>>(L, "Engine.TemplateHandle");
  BindHandle<std::vector<AssetPointer<ObjectTemplate>>>(L, "Engine.TemplateListHandle");
  BindHandle<AssetPointer<SpriteAtlas>>(L, "Engine.SpriteAtlasHandle");
  BindHandle<AssetPointer<Material>>(L, "Engine.MaterialHandle");
  // The result is a Ref to a scene object and not an asset pointer, because an instance lives in a
  // scene and can be destroyed while the handle is still held.
  BindHandle<Ref<SceneObject>>(L, "Engine.InstanceHandle");

  Enum<LoadSceneMode>(L, "Engine.LoadSceneMode")
      .Value("Single", LoadSceneMode::Single)
      .Value("Additive", LoadSceneMode::Additive);
  // Scene and address go through lambdas, and IsActivated lets a script check whether Activate is
  // still to be called.
  Class<SceneInstance>(L, "Engine.SceneInstance")
      .Value()
      .Property("scene", [](const SceneInstance& s) { return s.scene(); })
      .Property("address", [](const SceneInstance& s) { return s.address(); })
      .Property("IsValid", &SceneInstance::IsValid)
      .Property("IsActivated", &SceneInstance::IsActivated)
      .Method("Activate", &SceneInstance::Activate);
}

}  // namespace Korvel::LuaBind
