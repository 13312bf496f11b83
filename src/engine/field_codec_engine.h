// Field codecs for the engine's own value types: Vector2, Vector3, Quaternion (Euler angles
// or x, y, z, w), Color (r, g, b with an optional a) and references — Ref<SceneObject> and
// Ref<T> of a component type, written as {"object": "path"} with an optional "component"
// type name. Included by component_registry.h, so every registration can use them.
#pragma once

#include <array>
#include <string>
#include <type_traits>

#include "engine/color.h"
#include "engine/field_codec.h"
#include "engine/quaternion.h"
#include "engine/ref.h"
#include "engine/scene_object.h"
#include "engine/vector.h"

namespace Engine {

namespace detail {

// null, {"object": "path"}, or with `allowComponentType` also {"object", "component"}.
FieldValue ParseObjectReference(const CatalogJson& json, const FieldPlace& at,
                                bool allowComponentType);
// An authored record of a component reference and two texts, such as a bind-list entry
// {"component": {...}, "type": "Button", "name": "ok"}: `keys` names the reference, then the
// two texts. Each member may be left out (an empty reference, empty text). Gives a list of
// the three parts in that order.
FieldValue ParseReferenceRecord(const CatalogJson& json, const FieldPlace& at,
                                const std::array<const char*, 3>& keys);
// The first component of `object` whose registered type is named `typeName`, or nullptr.
Component* FindRegisteredComponent(SceneObject& object, const std::string& typeName);

// Adds a T to `object` for the registry; throws std::logic_error when nothing could be added
// (the object is being destroyed).
template <typename T>
Component& AddComponent(SceneObject& object) {
  Ref<T> added = object.AddComponent<T>();
  if (!added) {
    throw std::logic_error("cannot add a component to '" + object.Name() +
                           "': it is being destroyed");
  }
  return *added;
}

}  // namespace detail

template <>
struct FieldCodec<Vector2> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at) {
    return {detail::ParseNumbers(json, at, 2, 2)};
  }
  static void Assign(Vector2& target, const FieldValue& value, FieldResolver&) {
    const auto& n = std::get<std::vector<float>>(value.data);
    target = {n[0], n[1]};
  }
};

template <>
struct FieldCodec<Vector3> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at) {
    return {detail::ParseNumbers(json, at, 3, 3)};
  }
  static void Assign(Vector3& target, const FieldValue& value, FieldResolver&) {
    const auto& n = std::get<std::vector<float>>(value.data);
    target = {n[0], n[1], n[2]};
  }
};

// Three numbers are Euler angles in degrees; four are the quaternion itself.
template <>
struct FieldCodec<Quaternion> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at) {
    return {detail::ParseNumbers(json, at, 3, 4)};
  }
  static void Assign(Quaternion& target, const FieldValue& value, FieldResolver&) {
    const auto& n = std::get<std::vector<float>>(value.data);
    target = n.size() == 3 ? Quaternion::Euler(n[0], n[1], n[2])
                           : Quaternion::Normalize(Quaternion(n[0], n[1], n[2], n[3]));
  }
};

template <>
struct FieldCodec<Color> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at) {
    return {detail::ParseNumbers(json, at, 3, 4)};
  }
  static void Assign(Color& target, const FieldValue& value, FieldResolver&) {
    const auto& n = std::get<std::vector<float>>(value.data);
    target = Color(n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f);
  }
};

template <>
struct FieldCodec<Ref<SceneObject>> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at) {
    return detail::ParseObjectReference(json, at, false);
  }
  static void Assign(Ref<SceneObject>& target, const FieldValue& value,
                     FieldResolver& resolver) {
    target.Reset();
    if (const auto* reference = std::get_if<ObjectReference>(&value.data)) {
      target = Ref<SceneObject>(resolver.ResolveObject(*reference));
    }
  }
};

// A component of the referenced object: the one of the named registered type, else the
// first of type T. A reference naming a component of another type leaves the field empty.
template <typename T>
  requires std::is_base_of_v<Component, T>
struct FieldCodec<Ref<T>> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at) {
    return detail::ParseObjectReference(json, at, true);
  }
  static void Assign(Ref<T>& target, const FieldValue& value, FieldResolver& resolver) {
    target.Reset();
    const auto* reference = std::get_if<ObjectReference>(&value.data);
    if (!reference) return;
    SceneObject* object = resolver.ResolveObject(*reference);
    if (!object) return;
    if (reference->componentType.empty()) {
      target = object->GetComponent<T>();
    } else {
      target = Ref<T>(dynamic_cast<T*>(
          detail::FindRegisteredComponent(*object, reference->componentType)));
    }
  }
};

}  // namespace Engine
