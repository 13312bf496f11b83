/*
 * Keeps one process-wide list of component types and searches it by name or by C++ type. Add puts
 * a type in the list, or returns the entry already there, and SetField then fills in its fields.
 * The list is built on first use, so registrations made during static initialization find it
 * ready.
 */
#include "engine/component_registry.h"

#include <algorithm>

namespace Engine {
namespace {

// Each type has its own allocation, so pointers and references to it stay good while the vector
// grows.
std::vector<std::unique_ptr<ComponentType>>& Types() {
  static std::vector<std::unique_ptr<ComponentType>> types;
  return types;
}

}  // namespace

const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
  const auto found = std::find_if(fields_.begin(), fields_.end(),
                                  [&](const FieldInfo& field) { return field.name == fieldName; });
  return found == fields_.end() ? nullptr : &*found;
}

// A replaced field keeps its place. Appending can move the vector's storage, so a pointer from
// FindField must not be held across this call.
void ComponentType::SetField(FieldInfo field) {
  for (auto& existing : fields_) {
    if (existing.name == field.name) {
      existing = std::move(field);
      return;
    }
  }
  fields_.push_back(std::move(field));
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
  for (const auto& type : Types()) {
    if (type->name() == name) return type.get();
  }
  return nullptr;
}

const ComponentType* ComponentRegistry::Find(std::type_index cppType) {
  for (const auto& type : Types()) {
    if (type->type() == cppType) return type.get();
  }
  return nullptr;
}

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> names;
  for (const auto& type : Types()) names.push_back(type->name());
  return names;
}

namespace detail {

Component* FindRegisteredComponent(SceneObject& object, const std::string& typeName) {
  const ComponentType* type = ComponentRegistry::Find(typeName);
  if (!type) return nullptr;
  // The first match in component order wins, and a component of a derived class matches too.
  for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
    if (type->IsInstance(object.ComponentAt(i))) return &object.ComponentAt(i);
  }
  return nullptr;
}

}  // namespace detail

ComponentType& ComponentRegistry::Add(std::unique_ptr<ComponentType> type) {
  for (const auto& existing : Types()) {
    if (existing->name() != type->name()) continue;
    if (existing->type() != type->type()) {
      throw std::logic_error("component type name '" + type->name() +
                             "' is already registered for another type");
    }
    // The new type is dropped here; the existing one keeps the fields it has.
    return *existing;
  }
  Types().push_back(std::move(type));
  return *Types().back();
}

}  // namespace Engine
