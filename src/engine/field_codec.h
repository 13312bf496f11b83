// How a C++ field type is authored: FieldCodec<V>::Parse checks a catalog's JSON value and
// turns it into a FieldValue (or fails with the file and place); FieldCodec<V>::Assign
// writes a FieldValue into a live field, resolving references through a FieldResolver.
// Codecs exist for integers, enums (as integers), floats, bools, strings, the engine's
// vectors, quaternions and colours, std::vector of any of these, Ref<SceneObject>,
// Ref<T> of a component, and std::shared_ptr<const A> of an asset kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/field_value.h"

namespace Engine {

using CatalogJson = nlohmann::ordered_json;

// The file and the place in it that a value comes from, for error texts.
struct FieldPlace {
  std::string file;
  std::string place;

  // Throws CatalogError "file: place: what".
  [[noreturn]] void Fail(std::string_view what) const;
  FieldPlace Index(std::size_t index) const;
  FieldPlace Member(std::string_view name) const;
};

class SceneObject;
class Component;

// Finds what references name while a template or scene is being built.
class FieldResolver {
 public:
  virtual ~FieldResolver() = default;
  // The object at the reference's path; nullptr when there is none.
  virtual SceneObject* ResolveObject(const ObjectReference& reference) = 0;
  // The asset at the address, of the reference's kind; nullptr when there is none.
  virtual std::shared_ptr<const void> ResolveAsset(const AssetReference& reference) = 0;
};

template <typename V, typename Enable = void>
struct FieldCodec;  // no codec: the type cannot be authored

namespace detail {

inline const CatalogJson& Require(const CatalogJson& json, bool ok, const FieldPlace& at,
                                  std::string_view expected) {
  if (!ok) at.Fail(std::string("expected ") + std::string(expected));
  return json;
}

// Numbers for vectors and colours: an array of `min`..`max` numbers.
std::vector<float> ParseNumbers(const CatalogJson& json, const FieldPlace& at,
                                std::size_t min, std::size_t max);

}  // namespace detail

template <>
struct FieldCodec<bool> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at) {
    return {detail::Require(json, json.is_boolean(), at, "true or false").get<bool>()};
  }
  static void Assign(bool& target, const FieldValue& value, FieldResolver&) {
    target = std::get<bool>(value.data);
  }
};

template <typename V>
  requires(std::is_integral_v<V> && !std::is_same_v<V, bool>) || std::is_enum_v<V>
struct FieldCodec<V> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at) {
    detail::Require(json, json.is_number_integer(), at, "an integer");
    return {json.get<std::int64_t>()};
  }
  static void Assign(V& target, const FieldValue& value, FieldResolver&) {
    target = static_cast<V>(std::get<std::int64_t>(value.data));
  }
};

template <typename V>
  requires std::is_floating_point_v<V>
struct FieldCodec<V> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at) {
    return {detail::Require(json, json.is_number(), at, "a number").get<double>()};
  }
  static void Assign(V& target, const FieldValue& value, FieldResolver&) {
    target = static_cast<V>(std::get<double>(value.data));
  }
};

template <>
struct FieldCodec<std::string> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at) {
    return {detail::Require(json, json.is_string(), at, "a string").get<std::string>()};
  }
  static void Assign(std::string& target, const FieldValue& value, FieldResolver&) {
    target = std::get<std::string>(value.data);
  }
};

template <typename V>
struct FieldCodec<std::vector<V>> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at) {
    detail::Require(json, json.is_array(), at, "an array");
    FieldValue::List list;
    for (std::size_t i = 0; i < json.size(); ++i) {
      list.push_back(FieldCodec<V>::Parse(json[i], at.Index(i)));
    }
    return {std::move(list)};
  }
  static void Assign(std::vector<V>& target, const FieldValue& value, FieldResolver& resolver) {
    const auto& list = std::get<FieldValue::List>(value.data);
    target.clear();
    target.reserve(list.size());
    for (const auto& item : list) {
      V element{};
      FieldCodec<V>::Assign(element, item, resolver);
      target.push_back(std::move(element));
    }
  }
};

namespace detail {
FieldValue ParseAssetReference(const CatalogJson& json, const FieldPlace& at, AssetKind kind);
}  // namespace detail

// An asset: null or {"asset": "address"}.
template <typename A>
  requires requires { AssetKindOf<A>::value; }
struct FieldCodec<std::shared_ptr<const A>> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at) {
    return detail::ParseAssetReference(json, at, AssetKindOf<A>::value);
  }
  static void Assign(std::shared_ptr<const A>& target, const FieldValue& value,
                     FieldResolver& resolver) {
    target.reset();
    if (const auto* reference = std::get_if<AssetReference>(&value.data)) {
      target = std::static_pointer_cast<const A>(resolver.ResolveAsset(*reference));
    }
  }
};

}  // namespace Engine
