// Scene objects, components and transforms as scripts see them, under "Engine": handles that
// report a destroyed object instead of dangling; components are found by bound class.
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "lua/bind/class.h"
#include "lua/bind/component_lookup.h"
#include "lua/bind/function.h"

namespace Korvel::LuaBind {

using namespace Engine;

// Binds the object classes from the base down: Object first, then Scene, SceneObject and
// Component, then Transform, which names Component as its base. Keep a base ahead of the classes
// that derive from it.
void BindEngineObjects(lua_State* L) {
  // Destroy takes an optional delay, and leaving it out means 0. Of picks the DestroyImmediate
  // form with a single argument from the overloads.
  Class<Object>(L, "Engine.Object")
      .Property("name", [](const Object& o) { return o.Name(); })
      .Method("GetInstanceID", &Object::InstanceId)
      .Static("Destroy", [](Object* object, std::optional<float> delay) { Object::Destroy(object, delay.value_or(0)); })
      .Static("DestroyImmediate", Of<void(Object*)>(&Object::DestroyImmediate));
  // Engine.Object.IsNull(x): true for nil and for a destroyed object (the engine's "test for
  // destroyed objects"); an instance's Live() decides.
  LuaBind::Function(L, "Engine.Object.IsNull", [](std::optional<LuaBind::LuaRef> value) {
    // A nil argument arrives as an empty optional and is tested first, because IsLive needs a
    // reference to look at. A plain value such as the number 5 is not a bridge instance, so IsLive
    // is true and IsNull gives false.
    return !value || !IsLive(*value);
  });

  // Both properties are read-only, and the name comes from the Object base.
  Class<Scene>(L, "Engine.Scene")
      .Base<Object>()
      .Property("isLoaded", &Scene::IsLoaded)
      .Property("rootCount", &Scene::RootCount)
      .Method("GetRootGameObjects", &Scene::RootObjects);

  Enum<TransformKind>(L, "Engine.TransformKind").Value("Plain", TransformKind::Plain).Value("Rect", TransformKind::Rect);

  // The name is bound again here because, unlike Object's, it has a setter. The transform and
  // scene getters spell out their reference return types: a lambda without them would deduce a
  // value type and try to copy the object. The component methods hand their work to the functions
  // in component_lookup, so AddComponent throws when the class is not registered as a component.
  Class<SceneObject>(L, "Engine.SceneObject")
      .Base<Object>()
      // Engine.SceneObject(name, Engine.TransformKind.Rect) makes a UI object.
      .Constructor([](std::optional<std::string> name, std::optional<TransformKind> kind) {
        // Both arguments may be left out: Engine.SceneObject() makes a plain object called "New
        // Object". Create returns a reference wrapper, and Get takes the raw pointer out of it for
        // the bridge.
        return SceneObject::Create(name.value_or("New Object"), kind.value_or(TransformKind::Plain)).Get();
      })
      .Property("name", [](const SceneObject& o) { return o.Name(); }, &SceneObject::SetName)
      .Property("activeSelf", &SceneObject::ActiveSelf)
      .Property("activeInHierarchy", &SceneObject::ActiveInHierarchy)
      .Property("layer", &SceneObject::Layer, &SceneObject::SetLayer)
      .Property("tag", [](const SceneObject& o) { return o.Tag(); }, &SceneObject::SetTag)
      .Property("transform", [](const SceneObject& o) -> Transform& { return o.transform(); })
      .Property("scene", [](const SceneObject& o) -> Scene& { return o.scene(); })
      .Method("SetActive", &SceneObject::SetActive)
      .Method("SetLayerRecursively", &SceneObject::SetLayerRecursively)
      .Method("CompareTag", &SceneObject::CompareTag)
      .Method("GetComponent", [](const SceneObject& o, BoundClassArg type) { return FindComponent(o, type); })
      .Method("GetComponents", [](const SceneObject& o, BoundClassArg type) { return FindComponents(o, type); })
      .Method("GetComponentInChildren", [](const SceneObject& o, BoundClassArg type, std::optional<bool> inactive) {
        // Without the flag inactive objects are skipped, and that includes the starting object: if
        // it is inactive itself, the result is nil even when it has a matching component.
        return FindComponentInChildren(o, type, inactive.value_or(false));
      })
      .Method("AddComponent", [](SceneObject& o, BoundClassArg type) { return AddRegisteredComponent(o, type); })
      .Static("Find", [](const std::string& path) { return SceneObject::Find(path).Get(); })
      .Static("FindWithTag", [](const std::string& tag) { return SceneObject::FindWithTag(tag).Get(); });

  // Component repeats the lookup methods of SceneObject by searching the object it sits on, so
  // button:GetComponent(T) gives the same result as button.gameObject:GetComponent(T).
  Class<Component>(L, "Engine.Component")
      .Base<Object>()
      .Property("gameObject", [](const Component& c) -> SceneObject& { return c.sceneObject(); })
      .Property("transform", [](const Component& c) -> Transform& { return c.transform(); })
      .Property("enabled", &Component::Enabled, &Component::SetEnabled)
      .Property("isActiveAndEnabled", &Component::IsActiveAndEnabled)
      .Property("name", [](const Component& c) { return c.Name(); })
      .Method("CompareTag", &Component::CompareTag)
      .Method("GetComponent", [](const Component& c, BoundClassArg type) { return FindComponent(c.sceneObject(), type); })
      .Method("GetComponents", [](const Component& c, BoundClassArg type) { return FindComponents(c.sceneObject(), type); })
      .Method("GetComponentInChildren", [](const Component& c, BoundClassArg type, std::optional<bool> inactive) {
        // Uses the same default as the SceneObject method, so the search starts at the owning
        // object and skips inactive ones.
        return FindComponentInChildren(c.sceneObject(), type, inactive.value_or(false));
      })
      .Method("CancelInvoke", [](Component& c, std::optional<std::string> name) {
        // With a name only the overload for that name is called; without one the overload with no
        // arguments runs. IsInvoking chooses in the same way.
        if (name) c.CancelInvoke(*name); else c.CancelInvoke();
      })
      .Method("IsInvoking", [](const Component& c, std::optional<std::string> name) {
        return name ? c.IsInvoking(*name) : c.IsInvoking();
      })
      .Method("StopAllCoroutines", &Component::StopAllRoutines);

  // A started routine, as the system's routine operations hand it back to scripts.
  Enum<RoutineStatus>(L, "Engine.RoutineStatus")
      .Value("Waiting", RoutineStatus::Waiting)
      .Value("Running", RoutineStatus::Running)
      .Value("Done", RoutineStatus::Done)
      .Value("Stopped", RoutineStatus::Stopped)
      .Value("Failed", RoutineStatus::Failed);
  // A value class: scripts can watch the status and stop the routine, but cannot construct a
  // handle.
  Class<RoutineHandle>(L, "Engine.RoutineHandle")
      .Value()
      .Property("Status", &RoutineHandle::Status)
      .Property("IsRunning", &RoutineHandle::IsRunning)
      .Method("Stop", &RoutineHandle::Stop);

  // Assigning parent calls SetParent with one argument, so the engine's own default decides about
  // the world position; the SetParent method below passes that choice explicitly. The setter needs
  // a lambda because a member pointer carries no default arguments. Lossy scale and the direction
  // vectors are derived and have no setters.
  Class<Transform>(L, "Engine.Transform")
      .Base<Component>()
      .Property("parent", &Transform::Parent, [](Transform& t, Transform* parent) { t.SetParent(parent); })
      .Property("childCount", &Transform::ChildCount)
      .Property("position", &Transform::Position, &Transform::SetPosition)
      .Property("localPosition", &Transform::LocalPosition, &Transform::SetLocalPosition)
      .Property("rotation", &Transform::Rotation, &Transform::SetRotation)
      .Property("localRotation", &Transform::LocalRotation, &Transform::SetLocalRotation)
      .Property("localScale", &Transform::LocalScale, &Transform::SetLocalScale)
      .Property("eulerAngles", &Transform::EulerAngles, &Transform::SetEulerAngles)
      .Property("localEulerAngles", &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles)
      .Property("lossyScale", &Transform::LossyScale)
      .Property("forward", &Transform::Forward)
      .Property("right", &Transform::Right)
      .Property("up", &Transform::Up)
      .Method("SetParent", [](Transform& t, Transform* parent, std::optional<bool> worldPositionStays) {
        // The world position is kept unless the script passes false.
        t.SetParent(parent, worldPositionStays.value_or(true));
      })
      .Method("GetChild", [](const Transform& t, int index) -> Transform& {
        // The sign is tested before the cast, because -1 as a size_t would become a huge index and
        // the message would be misleading. Indexes start at 0, as in the engine, not at 1 as in
        // Lua tables.
        if (index < 0) throw std::out_of_range("child index " + std::to_string(index) + " is negative");
        return t.GetChild(static_cast<std::size_t>(index));
      })
      .Method("Find", &Transform::Find)
      .Method("IsChildOf", &Transform::IsChildOf)
      .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
      .Method("SetSiblingIndex", [](Transform& t, int index) {
        // Negative indexes are clamped here instead of refused as in GetChild: -3 becomes 0, the
        // first place. Without the clamp the cast would turn them into very large positions.
        t.SetSiblingIndex(static_cast<std::size_t>(index < 0 ? 0 : index));
      })
      .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
      .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
      .Method("TransformPoint", &Transform::TransformPoint)
      .Method("InverseTransformPoint", &Transform::InverseTransformPoint)
      .Method("TransformDirection", &Transform::TransformDirection)
      .Method("InverseTransformDirection", &Transform::InverseTransformDirection)
      .Method("Translate", &Transform::Translate)
      .Method("Rotate", &Transform::Rotate)
      .Method("LookAt", [](Transform& t, Vector3 target, std::optional<Vector3> up) {
        // The up direction may be left out and is then the world's up vector.
        t.LookAt(target, up.value_or(Vector3::up()));
      });
}

}  // namespace Korvel::LuaBind
