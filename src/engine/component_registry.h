// The registry of authorable component types. A type registers its name (the full,
// dot-separated name, e.g. "Korvel.HideSelf"), how it is added to an object, and its typed
// fields; catalogs then create it by name and set its fields. Registration reads like a
// declaration:
//
//   Engine::ComponentRegistry::Register<HideSelf>("Korvel.HideSelf")
//       .Field("ttl", &HideSelf::ttl);
//
// Register every type before a catalog that names it is read. Registering a name again for
// the same C++ type extends that registration (so registration functions may run twice);
// for another type it throws. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/field_codec.h"
#include "engine/field_codec_engine.h"

namespace Engine {

struct FieldInfo {
  std::string name;
  std::function<FieldValue(const CatalogJson&, const FieldPlace&)> parse;
  std::function<void(Component&, const FieldValue&, FieldResolver&)> assign;
};

class ComponentType {
 public:
  ComponentType(std::string name, std::type_index type,
                std::function<Component&(SceneObject&)> add,
                std::function<bool(const Component&)> isInstance)
      : name_(std::move(name)), type_(type), add_(std::move(add)),
        isInstance_(std::move(isInstance)) {}

  const std::string& name() const { return name_; }
  std::type_index type() const { return type_; }
  const std::vector<FieldInfo>& fields() const { return fields_; }
  // The field of that name, or nullptr.
  const FieldInfo* FindField(std::string_view fieldName) const;

  // Adds a new component of this type to `object`.
  Component& AddTo(SceneObject& object) const { return add_(object); }
  // Whether `component` is of this type (or derives from it).
  bool IsInstance(const Component& component) const { return isInstance_(component); }

  // Adds or replaces the field of that name.
  void SetField(FieldInfo field);

 private:
  std::string name_;
  std::type_index type_;
  std::function<Component&(SceneObject&)> add_;
  std::function<bool(const Component&)> isInstance_;
  std::vector<FieldInfo> fields_;
};

template <typename T>
class ComponentRegistration;

class ComponentRegistry {
 public:
  template <typename T>
  static ComponentRegistration<T> Register(std::string name);

  // The registered type of that name, or nullptr. Pointers stay valid for the process.
  static const ComponentType* Find(std::string_view name);
  // The registered type whose C++ type is exactly `type`, or nullptr.
  static const ComponentType* Find(std::type_index type);
  // Registered names in registration order.
  static std::vector<std::string> Names();

  // Adds a type, or returns the one registered under that name for the same C++ type.
  static ComponentType& Add(std::unique_ptr<ComponentType> type);
};

template <typename T>
class ComponentRegistration {
 public:
  explicit ComponentRegistration(ComponentType& type) : type_(&type) {}

  // A field stored in a public member.
  template <typename V, typename Owner>
    requires std::is_base_of_v<Owner, T>
  ComponentRegistration& Field(std::string name, V Owner::*member) {
    type_->SetField({std::move(name), &FieldCodec<V>::Parse,
                     [member](Component& component, const FieldValue& value,
                              FieldResolver& resolver) {
                       FieldCodec<V>::Assign(static_cast<T&>(component).*member, value,
                                             resolver);
                     }});
    return *this;
  }

  // A field written through a setter, e.g. .Property("Value", &Slider::SetValue).
  template <typename V, typename Owner>
    requires std::is_base_of_v<Owner, T>
  ComponentRegistration& Property(std::string name, void (Owner::*setter)(V)) {
    using Value = std::remove_cvref_t<V>;
    type_->SetField({std::move(name), &FieldCodec<Value>::Parse,
                     [setter](Component& component, const FieldValue& value,
                              FieldResolver& resolver) {
                       Value converted{};
                       FieldCodec<Value>::Assign(converted, value, resolver);
                       (static_cast<T&>(component).*setter)(std::move(converted));
                     }});
    return *this;
  }

  const ComponentType& type() const { return *type_; }

 private:
  ComponentType* type_;
};

template <typename T>
ComponentRegistration<T> ComponentRegistry::Register(std::string name) {
  static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
  auto type = std::make_unique<ComponentType>(
      std::move(name), std::type_index(typeid(T)),
      [](SceneObject& object) -> Component& { return detail::AddComponent<T>(object); },
      [](const Component& component) { return dynamic_cast<const T*>(&component) != nullptr; });
  return ComponentRegistration<T>(Add(std::move(type)));
}

}  // namespace Engine
