/*
 * Recording the old position before the logic moves a unit gives rendering two points to blend
 * between, so motion looks smooth between logic frames.
 */
#include "battle/field/battle_unit.h"

namespace Battle {

void BattleUnit::RecordLastPos() {
  if (!DoNotMove) LastPosition = LogicPosition;
}

void BattleUnit::UpdateRenderPosition(float interpolation) {
  if (DoNotMove) return;
  Engine::SceneObject* object = UnitObj.Get();
  if (object == nullptr || object->DestroyRequested()) return;
  object->transform().SetLocalPosition(
      Engine::Vector3::Lerp(LastPosition, LogicPosition, interpolation));
}

}  // namespace Battle
