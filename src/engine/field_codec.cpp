/*
 * Checks the JSON shape of number arrays, references and reference records, and turns each into a
 * FieldValue for the codecs' Parse functions. Nothing is looked up here: a reference stays as
 * address or path text until Assign hands it to a FieldResolver. A bad shape ends in
 * FieldPlace::Fail, which throws, so code after a failed check can rely on the shape.
 */
#include "engine/field_codec.h"

#include "base/text.h"
#include "engine/catalog_error.h"
#include "engine/field_codec_engine.h"

namespace Engine {

void FieldPlace::Fail(std::string_view what) const {
  throw CatalogError(place.empty() ? Korvel::Format("{0}: {1}", file, what)
                                   : Korvel::Format("{0}: {1}: {2}", file, place, what));
}

// Returns a new place and leaves this one unchanged, so nested parsers build up a path: "items",
// then "items[2]", then "items[2].name".
FieldPlace FieldPlace::Index(std::size_t index) const {
  return {file, Korvel::Format("{0}[{1}]", place, index)};
}

FieldPlace FieldPlace::Member(std::string_view name) const {
  return {file, place.empty() ? std::string(name) : place + "." + std::string(name)};
}

namespace detail {

std::vector<float> ParseNumbers(const CatalogJson& json, const FieldPlace& at, std::size_t min,
                                std::size_t max) {
  // The codecs' Assign functions index the numbers without a size check, so the minimum must be
  // enforced here.
  const bool sized = json.is_array() && json.size() >= min && json.size() <= max;
  if (!sized) {
    at.Fail(min == max ? Korvel::Format("expected an array of {0} numbers", min)
                       : Korvel::Format("expected an array of {0} to {1} numbers", min, max));
  }
  std::vector<float> numbers;
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (!json[i].is_number()) at.Index(i).Fail("expected a number");
    numbers.push_back(json[i].get<float>());
  }
  return numbers;
}

FieldValue ParseAssetReference(const CatalogJson& json, const FieldPlace& at, AssetKind kind) {
  if (json.is_null()) return {};
  // The order matters: indexing a const JSON object by a missing key is undefined, so contains
  // comes first. The size test rejects extra keys.
  if (!json.is_object() || json.size() != 1 || !json.contains("asset") ||
      !json["asset"].is_string()) {
    at.Fail(Korvel::Format("expected null or {\"asset\": \"address of a {0}\"}", ToString(kind)));
  }
  return {AssetReference{kind, json["asset"].get<std::string>(), {}}};
}

FieldValue ParseObjectReference(const CatalogJson& json, const FieldPlace& at,
                                bool allowComponentType) {
  if (json.is_null()) return {};
  // The expected size depends on whether "component" is present, so {"object", "name"} fails: it
  // has two members where one is allowed.
  const bool shaped = json.is_object() && json.contains("object") && json["object"].is_string() &&
                      json.size() == (json.contains("component") ? 2u : 1u) &&
                      (!json.contains("component") || json["component"].is_string());
  if (!shaped || (!allowComponentType && json.contains("component"))) {
    at.Fail(allowComponentType
                ? "expected null or {\"object\": \"path\", \"component\": \"type\"}"
                : "expected null or {\"object\": \"path\"}");
  }
  ObjectReference reference{json["object"].get<std::string>(), ""};
  // Left empty, the type makes Ref<T>'s Assign take the object's first T.
  if (json.contains("component")) reference.componentType = json["component"].get<std::string>();
  return {std::move(reference)};
}

FieldValue ParseReferenceRecord(const CatalogJson& json, const FieldPlace& at,
                                const std::array<const char*, 3>& keys) {
  if (!json.is_object()) {
    at.Fail(std::string("expected an object with \"") + keys[0] + "\", \"" + keys[1] + "\" and \"" + keys[2] + "\"");
  }
  // A missing text gives an empty string, but an explicit null fails.
  auto text = [&](const char* key) -> std::string {
    if (!json.contains(key)) return {};
    if (!json[key].is_string()) at.Member(key).Fail("expected a string");
    return json[key].get<std::string>();
  };
  FieldValue::List parts;
  // A left-out reference and a null one both give an empty FieldValue, so the list keeps three
  // parts in key order.
  parts.push_back(json.contains(keys[0]) ? ParseObjectReference(json[keys[0]], at.Member(keys[0]), true)
                                         : FieldValue{});
  parts.push_back({text(keys[1])});
  parts.push_back({text(keys[2])});
  return {std::move(parts)};
}

}  // namespace detail
}  // namespace Engine
