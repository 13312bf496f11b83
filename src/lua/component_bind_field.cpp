/*
 * Parse turns a bind entry into a list and Assign later reads that list by position, so the key
 * order in one must match the indexes in the other: 0 component, 1 type, 2 name.
 */
#include "lua/component_bind_field.h"

#include "engine/field_codec_engine.h"

using Engine::FieldValue;

FieldValue Engine::FieldCodec<Korvel::ComponentBindField>::Parse(const CatalogJson& json, const FieldPlace& at) {
  return detail::ParseReferenceRecord(json, at, {"component", "type", "name"});
}

void Engine::FieldCodec<Korvel::ComponentBindField>::Assign(Korvel::ComponentBindField& target,
                                                           const FieldValue& value, FieldResolver& resolver) {
  const auto& parts = std::get<FieldValue::List>(value.data);
  FieldCodec<Ref<Component>>::Assign(target.component, parts.at(0), resolver);
  target.type = std::get<std::string>(parts.at(1).data);
  target.name = std::get<std::string>(parts.at(2).data);
}
