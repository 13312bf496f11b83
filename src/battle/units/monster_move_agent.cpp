#include "battle/units/monster_move_agent.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/same_bits.h"
#include "base/text.h"
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_update.h"
#include "battle/field/map_controller.h"
#include "battle/field/table_text.h"
#include "battle/units/enemy_ai.h"
#include "engine/console.h"
#include "engine/quaternion.h"

namespace Battle {
namespace {

// How far a route's start point lies off its first cell, towards the door.
constexpr float kDoorDistance = 60.0f;
// Consecutive route cells are one hex step apart: 17.32 within this band.
constexpr float kStepMin = 17.3f;
constexpr float kStepMax = 17.4f;
constexpr float kTurnRate = 10.0f;

const std::vector<Engine::Vector2>& NoCells() {
  static const std::vector<Engine::Vector2> none;
  return none;
}

// Enemies of a kind walk their route at the same speed, so they make the same turns at the
// same places: a siege's tens of thousands of turns take a few hundred distinct inputs. A
// turn's result depends on nothing but the bits of its inputs (whether there is a parent, the
// parent's rotation, the local rotation, the look rotation, the share), so a table keyed on
// them gives a turn made before with the bits its slerp and normalizations gave. A slot
// holds the last turn that hashed to it; the full key is compared, so a clash only costs a
// slerp. One table serves the process's battles, on the main thread as they run.
class TurnTable {
 public:
  using Key = std::array<std::uint32_t, 14>;  // MonsterMoveAgent::TurnKey

  static Key KeyOf(bool hasParent, Engine::Quaternion parentRotation, Engine::Quaternion local,
                   Engine::Quaternion look, float share) {
    Key key{};
    key[0] = hasParent ? 2 : 1;  // never 0, which marks an empty slot
    key[1] = std::bit_cast<std::uint32_t>(share);
    std::memcpy(&key[2], &local, sizeof local);
    std::memcpy(&key[6], &look, sizeof look);
    std::memcpy(&key[10], &parentRotation, sizeof parentRotation);
    return key;
  }

  // Whether two keys hold the same bits: a few vector instructions, where == calls memcmp.
  static bool Same(const Key& a, const Key& b) {
    std::uint32_t differ = 0;
    for (std::size_t at = 0; at < a.size(); ++at) differ |= a[at] ^ b[at];
    return differ == 0;
  }

  // The local rotation that the turn of `key` left, or nullptr when the table has no such turn.
  const Engine::Quaternion* Find(const Key& key) const {
    const Entry& entry = entries_[SlotOf(key)];
    return Same(entry.key, key) ? &entry.turned : nullptr;
  }
  void Store(const Key& key, Engine::Quaternion turned) { entries_[SlotOf(key)] = {key, turned}; }

 private:
  struct Entry {
    Key key{};
    Engine::Quaternion turned{0, 0, 0, 0};  // all zero bits: the table starts in zeroed storage
  };
  static constexpr std::size_t kSlots = 4096;

  // From the local rotation, which tells turns apart; the rest mostly repeats.
  static std::size_t SlotOf(const Key& key) {
    const std::uint64_t low = std::uint64_t{key[2]} << 32 | key[3];
    const std::uint64_t high = std::uint64_t{key[4]} << 32 | key[5];
    const std::uint64_t hash = (low * 0x9e3779b97f4a7c15ull) ^ (high * 0xc2b2ae3d27d4eb4full);
    return static_cast<std::size_t>(hash >> 52) & (kSlots - 1);
  }

  std::array<Entry, kSlots> entries_{};
};

TurnTable& Turns() {
  static TurnTable table;
  return table;
}

}  // namespace

const std::vector<Engine::Vector2>& MonsterMoveAgent::ListPath() const {
  return route_ ? route_->Path : NoCells();
}

void MonsterMoveAgent::InitPathInfo(const std::shared_ptr<RouteInfo>& ri) {
  MapController* map = MapController::Instance.Get();
  if (map == nullptr) throw std::logic_error("InitPathInfo needs a loaded MapController");
  if (!ri || ri->Path.empty()) {
    throw BattleDataError(Korvel::Format("map {0}: route {1} has no cells", map->MapId,
                                         ri ? ri->PathId : 0));
  }
  route_ = ri;
  const std::vector<Engine::Vector2>& cells = ri->Path;
  for (std::size_t b = 0; b < cells.size(); ++b) {
    const Engine::Vector3 here = map->CellAt(cells[b], "a route cell").Pos;
    if (b + 1 < cells.size()) {
      const float step = Engine::Vector3::Distance(here, map->CellAt(cells[b + 1], "a route cell").Pos);
      if (step < kStepMin || step > kStepMax) Engine::Console::Error("路径配置有错:" + std::to_string(b));
    }
    ListRealMovePath.push_back(here);
  }
  Engine::Vector3 start = ListRealMovePath.front();
  if (ri->PathDir == 1) {
    start.x -= kDoorDistance;
  } else if (ri->PathDir == 2) {
    start.z += kDoorDistance;
  } else if (ri->PathDir == 3) {
    start.x += kDoorDistance;
  }
  ListRealMovePath.insert(ListRealMovePath.begin(), start);
  // Without a crystal (its scenery not loaded yet) the walk ends on the last cell.
  if (Engine::SceneObject* crystal = map->Obj_Crystal.Get()) {
    ListRealMovePath.push_back(crystal->transform().Position());
  }
  if (const std::shared_ptr<EnemyAI> owner = _EnemyAI.lock()) {
    if (Engine::SceneObject* object = owner->UnitObj.Get()) object->transform().SetLocalPosition(start);
    owner->LogicPosition = start;
    if (!owner->DoNotMove) owner->LastPosition = start;
  }
  isStopped = true;
  MoveIndex = 0;
}

void MonsterMoveAgent::UpdateFrameLogic() {
  if (ReachTarget || isStopped || BattleUpdate::CurrentPaused()) return;
  MoveTo();
}

// Inline in the walk: most calls find the segment of the last.
inline const MonsterMoveAgent::Segment& MonsterMoveAgent::SegmentOf(Engine::Vector3 a, Engine::Vector3 b) {
  // Compared by bits: the same bits give the same direction, length and look.
  if (!segment_.known || !Korvel::SameBits(segment_.from, a) || !Korvel::SameBits(segment_.to, b)) {
    segment_.from = a;
    segment_.to = b;
    segment_.dir = (b - a).Normalized();
    segment_.length = (b - a).Magnitude();
    segment_.look = Engine::Quaternion::LookRotation(segment_.dir);
    segment_.known = true;
  }
  return segment_;
}

// Inline in the walk: most calls end at the skip.
inline void MonsterMoveAgent::Face(Engine::Transform& transform, Engine::Quaternion look) {
  const Engine::Transform* parent = transform.Parent();
  // The parent's rotation is what Rotation and SetRotation combine with the local one.
  const Engine::Quaternion parentRotation = parent ? parent->Rotation() : Engine::Quaternion::identity();
  const float share = BattleData::FixFrameLen * kTurnRate;
  const TurnKey key = TurnTable::KeyOf(parent != nullptr, parentRotation, transform.LocalRotation(), look, share);
  if (facing_.known && facing_.parent == parent && TurnTable::Same(facing_.key, key)) return;
  Turn(transform, key, look, share);
}

void MonsterMoveAgent::Turn(Engine::Transform& transform, const TurnKey& key, Engine::Quaternion look, float share) {
  const Engine::Quaternion local = transform.LocalRotation();
  TurnTable& turns = Turns();
  if (const Engine::Quaternion* turned = turns.Find(key)) {
    transform.RestoreLocalRotation(*turned);
  } else {
    transform.SetRotation(Engine::Quaternion::Slerp(transform.Rotation(), look, share));
    turns.Store(key, transform.LocalRotation());
  }
  facing_ = {transform.Parent(), key, Korvel::SameBits(transform.LocalRotation(), local)};
}

bool MonsterMoveAgent::PastTheEnd() {
  if (MoveIndex < 0 || MoveIndex >= static_cast<std::int32_t>(ListRealMovePath.size()) - 1) {
    ReachTarget = true;
    return true;
  }
  return false;
}

// Inline in UpdateRunning, which runs it for every walking enemy each logic frame.
inline void MonsterMoveAgent::Step(EnemyAI& owner) {
  // From the logic position: the object's position is the render interpolation's, which
  // lags by up to a logic frame and depends on the rendering rate.
  const Engine::Vector3 p = owner.LogicPosition;
  const Engine::Vector3 a = ListRealMovePath[static_cast<std::size_t>(MoveIndex)];
  const Engine::Vector3 b = ListRealMovePath[static_cast<std::size_t>(MoveIndex) + 1];
  const Segment& segment = SegmentOf(a, b);
  const Engine::Vector3 step = segment.dir * BattleData::FixFrameLen * speed;
  Engine::Vector3 next;
  if (((p - a) + step).Magnitude() < segment.length) {
    next = p + step;
  } else {
    next = b;
    MoveIndex += 1;
  }
  owner.LogicPosition = next;
  if (Engine::SceneObject* object = owner.UnitObj.Get()) {
    Engine::Transform& transform = object->transform();
    transform.SetLocalPosition(next);
    Face(transform, segment.look);
  }
}

void MonsterMoveAgent::MoveTo() {
  if (PastTheEnd()) return;
  if (const std::shared_ptr<EnemyAI> owner = _EnemyAI.lock()) Step(*owner);
}

void MonsterMoveAgent::UpdateRunning(EnemyAI& caller) {
  if (ReachTarget || isStopped) return;
  if (!caller.IsSelf(_EnemyAI)) {
    MoveTo();
  } else if (!PastTheEnd()) {
    Step(caller);
  }
}

}  // namespace Battle
