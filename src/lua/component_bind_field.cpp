#include "lua/component_bind_field.h"

#include "engine/field_codec_engine.h"

using Engine::FieldValue;

FieldValue Engine::FieldCodec<Korvel::ComponentBindField>::Parse(const CatalogJson& json, const FieldPlace& at) {
  if (!json.is_object()) at.Fail("expected an object with \"component\", \"type\" and \"name\"");
  auto text = [&](const char* key) -> std::string {
    if (!json.contains(key)) return {};
    if (!json[key].is_string()) at.Member(key).Fail("expected a string");
    return json[key].get<std::string>();
  };
  FieldValue::List parts;
  parts.push_back(json.contains("component")
                      ? detail::ParseObjectReference(json["component"], at.Member("component"), true)
                      : FieldValue{});
  parts.push_back({text("type")});
  parts.push_back({text("name")});
  return {std::move(parts)};
}

void Engine::FieldCodec<Korvel::ComponentBindField>::Assign(Korvel::ComponentBindField& target,
                                                           const FieldValue& value, FieldResolver& resolver) {
  const auto& parts = std::get<FieldValue::List>(value.data);
  FieldCodec<Ref<Component>>::Assign(target.component, parts.at(0), resolver);
  target.type = std::get<std::string>(parts.at(1).data);
  target.name = std::get<std::string>(parts.at(2).data);
}
