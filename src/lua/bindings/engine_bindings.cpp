// Engine types as scripts see them, under "Engine": values (vectors, quaternions, colours,
// rects) are copies with operators; scene objects and components are handles that report a
// destroyed object instead of dangling.
#include <optional>
#include <string>

#include "engine/box_collider.h"
#include "engine/button.h"
#include "engine/camera.h"
#include "engine/color.h"
#include "engine/component_registry.h"
#include "engine/console.h"
#include "engine/graphic.h"
#include "engine/mesh_renderer.h"
#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/quaternion.h"
#include "engine/random.h"
#include "engine/rect_transform.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/toggle.h"
#include "engine/transform.h"
#include "engine/vector.h"
#include "lua/bind/class.h"
#include "lua/bindings/bindings.h"
#include "lua/bindings/component_lookup.h"

namespace Korvel::LuaBindings {

using namespace Engine;
using LuaBind::Class;
using LuaBind::Enum;
using LuaBind::Of;

namespace {

// Binds the types that scripts hold as copies. Stored numbers are Fields and can be written;
// results such as magnitude are Properties without a setter, so they can be read but not assigned.
// The operators are wrapped in lambdas because a metamethod needs one callable for each operand
// combination.
void BindValues(lua_State* L) {
  // Lua looks for __mul on either operand, so both v * 3 and 3 * v arrive here and each order
  // needs its own overload: (1, 2) times 3 gives (3, 6) either way. Division has just the
  // vector-first form. Without __eq, two copies holding equal numbers would compare as different
  // objects.
  Class<Vector2>(L, "Engine.Vector2")
      .Value()
      .Constructor<>()
      .Constructor<float, float>()
      .Field("x", &Vector2::x)
      .Field("y", &Vector2::y)
      .Property("magnitude", &Vector2::Magnitude)
      .Property("sqrMagnitude", &Vector2::SqrMagnitude)
      .Property("normalized", &Vector2::Normalized)
      .StaticProperty("zero", &Vector2::zero)
      .StaticProperty("one", &Vector2::one)
      .Static("Dot", &Vector2::Dot)
      .Static("Distance", &Vector2::Distance)
      .Static("Lerp", &Vector2::Lerp)
      .Meta("__add", [](Vector2 a, Vector2 b) { return a + b; })
      .Meta("__sub", [](Vector2 a, Vector2 b) { return a - b; })
      .Meta("__mul", [](Vector2 a, float s) { return a * s; }, [](float s, Vector2 a) { return a * s; })
      .Meta("__div", [](Vector2 a, float s) { return a / s; })
      .Meta("__unm", [](Vector2 a) { return -a; })
      .Meta("__eq", [](Vector2 a, Vector2 b) { return a == b; })
      .Meta("__tostring", [](Vector2 a) { return ToText(a); });

  // Can be built from no, two or three numbers; the two-number form leaves z to Vector3's own
  // constructor. __mul accepts a vector and a scalar only, so products of two vectors go through
  // the named functions Scale, Dot and Cross.
  Class<Vector3>(L, "Engine.Vector3")
      .Value()
      .Constructor<>()
      .Constructor<float, float>()
      .Constructor<float, float, float>()
      .Field("x", &Vector3::x)
      .Field("y", &Vector3::y)
      .Field("z", &Vector3::z)
      .Property("magnitude", &Vector3::Magnitude)
      .Property("sqrMagnitude", &Vector3::SqrMagnitude)
      .Property("normalized", &Vector3::Normalized)
      .StaticProperty("zero", &Vector3::zero)
      .StaticProperty("one", &Vector3::one)
      .StaticProperty("up", &Vector3::up)
      .StaticProperty("down", &Vector3::down)
      .StaticProperty("left", &Vector3::left)
      .StaticProperty("right", &Vector3::right)
      .StaticProperty("forward", &Vector3::forward)
      .StaticProperty("back", &Vector3::back)
      .Static("Dot", &Vector3::Dot)
      .Static("Cross", &Vector3::Cross)
      .Static("Distance", &Vector3::Distance)
      .Static("Lerp", &Vector3::Lerp)
      .Static("Scale", &Vector3::Scale)
      .Static("MoveTowards", &Vector3::MoveTowards)
      .Static("Angle", &Vector3::Angle)
      .Meta("__add", [](Vector3 a, Vector3 b) { return a + b; })
      .Meta("__sub", [](Vector3 a, Vector3 b) { return a - b; })
      .Meta("__mul", [](Vector3 a, float s) { return a * s; }, [](float s, Vector3 a) { return a * s; })
      .Meta("__div", [](Vector3 a, float s) { return a / s; })
      .Meta("__unm", [](Vector3 a) { return -a; })
      .Meta("__eq", [](Vector3 a, Vector3 b) { return a == b; })
      .Meta("__tostring", [](Vector3 a) { return ToText(a); });

  // The four-number constructor takes raw x, y, z, w and not angles; angles go through Euler, as
  // three floats or one Vector3. Of<> names the signature because &Quaternion::Euler alone is
  // ambiguous between the two. In __mul the quaternion must stand on the left: q * v rotates v,
  // while v * q matches neither overload. Writing a single field changes that one number and does
  // not adjust the other three.
  Class<Quaternion>(L, "Engine.Quaternion")
      .Value()
      .Constructor<>()
      .Constructor<float, float, float, float>()
      .Field("x", &Quaternion::x)
      .Field("y", &Quaternion::y)
      .Field("z", &Quaternion::z)
      .Field("w", &Quaternion::w)
      .Property("eulerAngles", &Quaternion::EulerAngles)
      .StaticProperty("identity", &Quaternion::identity)
      .Static("Euler", Of<Quaternion(float, float, float)>(&Quaternion::Euler),
              Of<Quaternion(Vector3)>(&Quaternion::Euler))
      .Static("AngleAxis", &Quaternion::AngleAxis)
      .Static("LookRotation", [](Vector3 forward, std::optional<Vector3> up) {
        // up is optional for scripts, and leaving it out means the world's up axis. Transform's
        // LookAt uses the same default, so the two agree when called with a direction or a target
        // alone.
        return Quaternion::LookRotation(forward, up.value_or(Vector3::up()));
      })
      .Static("Inverse", &Quaternion::Inverse)
      .Static("Slerp", &Quaternion::Slerp)
      .Static("Angle", &Quaternion::Angle)
      .Static("Dot", &Quaternion::Dot)
      .Meta("__mul", [](Quaternion a, Quaternion b) { return a * b; },
            [](Quaternion a, Vector3 v) { return a * v; })
      .Meta("__eq", [](Quaternion a, Quaternion b) { return a == b; })
      .Meta("__tostring", [](Quaternion a) { return ToText(a); });

  // Unlike the vectors, a scalar is accepted only on the right: c * 0.5 works, but 0.5 * c has no
  // overload. The other product multiplies two colours. Components are floats here, while
  // FromBytes takes integers.
  Class<Color>(L, "Engine.Color")
      .Value()
      .Constructor<>()
      .Constructor<float, float, float>()
      .Constructor<float, float, float, float>()
      .Field("r", &Color::r)
      .Field("g", &Color::g)
      .Field("b", &Color::b)
      .Field("a", &Color::a)
      .StaticProperty("white", &Color::white)
      .StaticProperty("black", &Color::black)
      .StaticProperty("clear", &Color::clear)
      .StaticProperty("red", &Color::red)
      .StaticProperty("green", &Color::green)
      .StaticProperty("blue", &Color::blue)
      .StaticProperty("yellow", &Color::yellow)
      .StaticProperty("gray", &Color::gray)
      .Static("Lerp", &Color::Lerp)
      .Static("FromBytes", [](int r, int g, int b, std::optional<int> a) {
        // Without an alpha, FromBytes(10, 20, 30) becomes FromBytes(10, 20, 30, 255), the top of
        // the byte range. The arguments are plain ints and are passed on without a range check at
        // this point.
        return Color::FromBytes(r, g, b, a.value_or(255));
      })
      .Meta("__mul", [](Color a, Color b) { return a * b; }, [](Color a, float s) { return a * s; })
      .Meta("__eq", [](Color a, Color b) { return a == b; })
      .Meta("__tostring", [](Color a) { return ToText(a); });

  // The constructor takes position and then size, so Rect(10, 20, 30, 40) has x 10, y 20, width 30
  // and height 40; the last two are not the far corner. min, max, size and center are computed and
  // read-only, so a script moves or resizes a rect through its four fields.
  Class<Rect>(L, "Engine.Rect")
      .Value()
      .Constructor<>()
      .Constructor([](float x, float y, float width, float height) { return Rect{x, y, width, height}; })
      .Field("x", &Rect::x)
      .Field("y", &Rect::y)
      .Field("width", &Rect::width)
      .Field("height", &Rect::height)
      .Property("min", &Rect::Min)
      .Property("max", &Rect::Max)
      .Property("size", &Rect::Size)
      .Property("center", &Rect::Center)
      .Method("Contains", &Rect::Contains)
      .Meta("__eq", [](Rect a, Rect b) { return a == b; });
}

// Binds the types that scripts hold as handles. Object comes first because the base chain of every
// class here leads back to it, and each class follows the one it names in Base<>. A new class
// belongs below its base.
void BindObjects(lua_State* L) {
  // name is read-only at this level; SceneObject declares it again with a setter. Destroy without
  // a delay passes 0. Of<> selects the DestroyImmediate overload that takes just the object.
  Class<Object>(L, "Engine.Object")
      .Property("name", [](const Object& o) { return o.Name(); })
      .Method("GetInstanceID", &Object::InstanceId)
      .Static("Destroy", [](Object* object, std::optional<float> delay) { Object::Destroy(object, delay.value_or(0)); })
      .Static("DestroyImmediate", Of<void(Object*)>(&Object::DestroyImmediate));
  // Engine.Object.IsNull(x): true for nil and for a destroyed object (the engine's "test for
  // destroyed objects"); an instance's Live() decides.
  LuaBind::Function(L, "Engine.Object.IsNull", [](std::optional<LuaBind::LuaRef> value) {
    // The empty case has to be tested first: dereferencing an optional without a value is
    // undefined, and the short circuit keeps IsLive from being reached for nil.
    return !value || !IsLive(*value);
  });

  Class<Scene>(L, "Engine.Scene")
      .Base<Object>()
      .Property("isLoaded", &Scene::IsLoaded)
      .Property("rootCount", &Scene::RootCount)
      .Method("GetRootGameObjects", &Scene::RootObjects);

  Enum<TransformKind>(L, "Engine.TransformKind").Value("Plain", TransformKind::Plain).Value("Rect", TransformKind::Rect);

  // The component methods take the wanted type as a BoundClassArg because a script's choice is
  // known only at run time, when a C++ template argument is no longer possible. The explicit
  // Transform& and Scene& return types matter: without them the lambdas would deduce a value and
  // try to copy the object instead of referring to it. activeSelf can only be read; SetActive is
  // the way to change it.
  Class<SceneObject>(L, "Engine.SceneObject")
      .Base<Object>()
      .Constructor([](std::optional<std::string> name) {
        // Create returns a wrapper, and Get() unwraps it to the pointer handed to the bridge, as
        // Find and FindWithTag do below. An object created without a name is called "New Object".
        return SceneObject::Create(name.value_or("New Object")).Get();
      })
      .Property("name", [](const SceneObject& o) { return o.Name(); }, &SceneObject::SetName)
      .Property("activeSelf", &SceneObject::ActiveSelf)
      .Property("activeInHierarchy", &SceneObject::ActiveInHierarchy)
      .Property("layer", &SceneObject::Layer, &SceneObject::SetLayer)
      .Property("tag", [](const SceneObject& o) { return o.Tag(); }, &SceneObject::SetTag)
      .Property("transform", [](const SceneObject& o) -> Transform& { return o.transform(); })
      .Property("scene", [](const SceneObject& o) -> Scene& { return o.scene(); })
      .Method("SetActive", &SceneObject::SetActive)
      .Method("CompareTag", &SceneObject::CompareTag)
      .Method("GetComponent", [](const SceneObject& o, BoundClassArg type) { return FindComponent(o, type); })
      .Method("GetComponents", [](const SceneObject& o, BoundClassArg type) { return FindComponents(o, type); })
      .Method("GetComponentInChildren", [](const SceneObject& o, BoundClassArg type, std::optional<bool> inactive) {
        // An omitted flag counts as false, so a script has to pass true explicitly to ask for
        // inactive objects too.
        return FindComponentInChildren(o, type, inactive.value_or(false));
      })
      .Method("AddComponent", [](SceneObject& o, BoundClassArg type) { return AddRegisteredComponent(o, type); })
      .Static("Find", [](const std::string& path) { return SceneObject::Find(path).Get(); })
      .Static("FindWithTag", [](const std::string& tag) { return SceneObject::FindWithTag(tag).Get(); });

  // Component lookups are forwarded to the owning scene object, so asking any component of an
  // object gives the same answer as asking the object itself. name is declared without a setter:
  // renaming goes through gameObject. enabled is the component's own switch and can be set, while
  // isActiveAndEnabled can only be read.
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
        return FindComponentInChildren(c.sceneObject(), type, inactive.value_or(false));
      })
      .Method("CancelInvoke", [](Component& c, std::optional<std::string> name) {
        // Without a name this calls the overload that takes none. A variable that is nil by
        // mistake therefore ends up there too and is not limited to one name.
        if (name) c.CancelInvoke(*name); else c.CancelInvoke();
      })
      .Method("IsInvoking", [](const Component& c, std::optional<std::string> name) {
        // Follows the same rule as CancelInvoke: nil selects the form without a name.
        return name ? c.IsInvoking(*name) : c.IsInvoking();
      })
      .Method("StopAllCoroutines", &Component::StopAllRoutines);

  // Positions, rotations and scales reach the script as copies, so t.position.x = 5 changes only a
  // temporary. The script has to read the vector, change it and assign it back: p = t.position,
  // p.x = 5, t.position = p. Assigning parent calls SetParent with one argument and leaves the
  // rest to C++; the SetParent method lets the script choose worldPositionStays. lossyScale and
  // the axis directions have no setter.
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
        // Leaving out worldPositionStays means true, so a script must pass false explicitly to get
        // the other behaviour.
        t.SetParent(parent, worldPositionStays.value_or(true));
      })
      .Method("GetChild", [](const Transform& t, int index) -> Transform& {
        // The index is a signed int so that a negative one can be recognised. Cast directly, -1
        // would become the largest std::size_t and the error would show a meaningless number. An
        // index past the last child is not checked here and goes on to Transform::GetChild.
        if (index < 0) throw std::out_of_range("child index " + std::to_string(index) + " is negative");
        return t.GetChild(static_cast<std::size_t>(index));
      })
      .Method("Find", &Transform::Find)
      .Method("IsChildOf", &Transform::IsChildOf)
      .Method("GetSiblingIndex", &Transform::GetSiblingIndex)
      .Method("SetSiblingIndex", [](Transform& t, int index) {
        // A negative index is clamped here, not rejected as in GetChild: SetSiblingIndex(-1) acts
        // like SetSiblingIndex(0). Without the clamp the cast would turn -1 into a huge index and
        // ask for the opposite end. Large values are passed on unchanged.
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
        t.LookAt(target, up.value_or(Vector3::up()));
      });

  // Inherits everything bound for Transform, so parenting and position work on it as well. The
  // layout values follow the same copy rule: change the vector, then assign it back. rect is
  // read-only; a script changes it through the anchors, sizeDelta or SetSizeWithCurrentAnchors.
  Class<RectTransform>(L, "Engine.RectTransform")
      .Base<Transform>()
      .Property("anchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin)
      .Property("anchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax)
      .Property("pivot", &RectTransform::Pivot, &RectTransform::SetPivot)
      .Property("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta)
      .Property("anchoredPosition", &RectTransform::AnchoredPosition, &RectTransform::SetAnchoredPosition)
      .Property("rect", &RectTransform::GetRect)
      .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors);
}

// Binds camera, renderer and collider types, all derived from Component, which BindObjects must
// have declared.
void BindWorld(lua_State* L) {
  // The camera's settings are bound as Fields, so a script writes the member directly and no
  // setter runs. aspect is a Property without a setter and cannot be assigned. main is looked up
  // on each read, so a script that keeps the result does not follow a later change of main camera.
  Class<Camera>(L, "Engine.Camera")
      .Base<Component>()
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("pixelWidth", &Camera::pixelWidth)
      .Field("pixelHeight", &Camera::pixelHeight)
      .Field("depth", &Camera::depth)
      .Property("aspect", &Camera::aspect)
      .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
      .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint)
      .StaticProperty("main", [] { return Camera::main(); });
  // Renderer, MeshRenderer and Collider add no members of their own. Binding them still gives
  // scripts a class to name in GetComponent, along with the members inherited from Component.
  Class<Renderer>(L, "Engine.Renderer").Base<Component>();
  Class<MeshRenderer>(L, "Engine.MeshRenderer").Base<Renderer>();
  Class<Collider>(L, "Engine.Collider").Base<Component>();
  Class<BoxCollider>(L, "Engine.BoxCollider")
      .Base<Collider>()
      .Field("center", &BoxCollider::center)
      .Field("size", &BoxCollider::size);
}

// Widget state goes through setter functions and not Fields, unlike the camera's, so that the
// widget's own C++ code runs on each change. Keep that when adding a property.
void BindWidgets(lua_State* L) {
  Class<Graphic>(L, "Engine.Graphic")
      .Base<Component>()
      .Property("color", &Graphic::GetColor, &Graphic::SetColor)
      .Property("raycastTarget", &Graphic::RaycastTarget, &Graphic::SetRaycastTarget)
      .Method("SetAllDirty", &Graphic::SetAllDirty)
      .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
      .Method("SetMaterialDirty", &Graphic::SetMaterialDirty)
      .Method("SetLayoutDirty", &Graphic::SetLayoutDirty);
  Class<Button>(L, "Engine.Button")
      .Base<Component>()
      .Property("interactable", &Button::Interactable, &Button::SetInteractable)
      .Event("onClick", &Button::onClick)
      .Method("Click", &Button::Click);
  // A handler of onValueChanged that assigns isOn goes back into SetIsOn; SetIsOnWithoutNotify is
  // bound as the separate route for such code.
  Class<Toggle>(L, "Engine.Toggle")
      .Base<Component>()
      .Property("isOn", &Toggle::IsOn, &Toggle::SetIsOn)
      .Property("interactable", &Toggle::Interactable, &Toggle::SetInteractable)
      .Event("onValueChanged", &Toggle::onValueChanged)
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
      .Method("Click", &Toggle::Click);
}

// Empty types that give Class<> one distinct C++ type per script table, since these services
// consist of statics only. No constructor is bound for them, so scripts cannot create instances.
// The script names differ in places: PlatformTag stands behind Engine.Application, ConsoleTag
// behind Engine.Debug and PreferencesTag behind Engine.PlayerPrefs.
struct TimeTag {};
struct PlatformTag {};
struct ConsoleTag {};
struct RandomTag {};
struct PreferencesTag {};
struct SceneManagerTag {};

void BindServices(lua_State* L) {
  // Of the clock values only fixedDeltaTime and timeScale have setters; assigning any of the
  // others has nothing to call. The values are read through functions at each access, so a script
  // should not cache deltaTime across frames.
  Class<TimeTag>(L, "Engine.Time")
      .StaticProperty("deltaTime", &Time::DeltaTime)
      .StaticProperty("unscaledDeltaTime", &Time::UnscaledDeltaTime)
      .StaticProperty("time", &Time::ScaledTime)
      .StaticProperty("unscaledTime", &Time::UnscaledTime)
      .StaticProperty("fixedTime", &Time::FixedTime)
      .StaticProperty("fixedDeltaTime", &Time::FixedDeltaTime, &Time::SetFixedDeltaTime)
      .StaticProperty("timeScale", &Time::TimeScale, &Time::SetTimeScale)
      .StaticProperty("frameCount", &Time::FrameCount);
  // The directories are converted to strings because scripts have no path type. Quit goes to
  // Platform::RequestQuit, a different entry point from the Quit method on Korvel.GameApp.
  Class<PlatformTag>(L, "Engine.Application")
      .StaticProperty("dataPath", [] { return Platform::BuiltinDirectory().string(); })
      .StaticProperty("persistentDataPath", [] { return Platform::DataDirectory().string(); })
      .StaticProperty("deviceUniqueIdentifier", &Platform::DeviceId)
      .Static("Quit", &Platform::RequestQuit)
      .Static("OpenURL", &Platform::OpenURL);
  // Each function takes one finished text and hands it to Console, without the level argument,
  // value list or format that Korvel.Log offers.
  Class<ConsoleTag>(L, "Engine.Debug")
      .Static("Log", [](std::string_view text) { Console::Log(text); })
      .Static("LogWarning", [](std::string_view text) { Console::Warning(text); })
      .Static("LogError", [](std::string_view text) { Console::Error(text); });
  // Both Range forms take two numbers, so argument count cannot tell them apart as it does for the
  // vector constructors; only the kind of number can. Of<> names each signature because the
  // overloaded name alone is ambiguous.
  Class<RandomTag>(L, "Engine.Random")
      .Static("InitState", &Random::InitState)
      .Static("Range", Of<int(int, int)>(&Random::Range), Of<float(float, float)>(&Random::Range))
      .StaticProperty("value", &Random::Value);
  // The getters are wrapped so that the fallback can be left out; the setters need no such default
  // and are bound directly. With the default fallback, a result of 0 or an empty string does not
  // show whether the key exists, so a script that cares should call HasKey.
  Class<PreferencesTag>(L, "Engine.PlayerPrefs")
      .Static("GetString", [](std::string_view key, std::optional<std::string> fallback) {
        return Preferences::GetString(key, fallback.value_or(""));
      })
      .Static("SetString", &Preferences::SetString)
      .Static("GetInt", [](std::string_view key, std::optional<int> fallback) {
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
  // The active scene is returned as a reference, so there must be one when a script asks.
  // GetSceneByName returns a pointer instead, which leaves room for a name that matches no scene.
  Class<SceneManagerTag>(L, "Engine.SceneManager")
      .Static("GetActiveScene", []() -> Scene& { return SceneManager::ActiveScene(); })
      .Static("GetSceneByName", [](std::string_view name) { return SceneManager::GetSceneByName(name).Get(); })
      .StaticProperty("sceneCount", &SceneManager::SceneCount)
      .Static("DontDestroyOnLoad", &SceneManager::DontDestroyOnLoad);
}

}  // namespace

// Values come first because the object methods take and return them. BindObjects has to precede
// the world and widget groups, which use Component as their base, and the services, which return
// Scene.
void BindEngine(lua_State* L) {
  BindValues(L);
  BindObjects(L);
  BindWorld(L);
  BindWidgets(L);
  BindServices(L);
}

}  // namespace Korvel::LuaBindings
