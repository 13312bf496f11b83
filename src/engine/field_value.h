// The value of one authored component field, as read from a catalog and checked against the
// field's registered type: a number, a flag, a text, a tuple of numbers (vectors, colours), a
// reference to an object or component in the same template or scene, a reference to an
// asset, or a list of values. Objects are built from these values; nothing else keeps JSON.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/asset_types.h"

namespace Engine {

// An object of the same template or scene, by the path of names from the root ("" or "." is
// the root itself, "Panel/Button" a grandchild); with `componentType`, that component of it.
struct ObjectReference {
  std::string path;
  std::string componentType;
};

// An asset of the catalog by its address. `asset` is filled once the whole catalog has been
// read; it is weak so that assets naming each other keep no cycle alive.
struct AssetReference {
  AssetKind kind = AssetKind::Template;
  std::string address;
  std::weak_ptr<const void> asset;
};

struct FieldValue {
  using List = std::vector<FieldValue>;
  // monostate stands for null (an empty reference).
  std::variant<std::monostate, std::int64_t, double, bool, std::string, std::vector<float>,
               ObjectReference, AssetReference, List>
      data;
};

}  // namespace Engine
