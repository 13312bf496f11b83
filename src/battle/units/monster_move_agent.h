// The path follower of a walking enemy: it turns its route's hex cells into points (a start
// point off the map's edge, one point per cell, the crystal) and steps its enemy along them
// at `speed` once per logic frame, from the enemy's logic position, snapping onto each point
// it reaches; it reports arrival at the crystal in ReachTarget. Owned by its EnemyAI, which it
// holds weakly. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/field/route_info.h"
#include "engine/quaternion.h"
#include "engine/transform.h"
#include "engine/vector.h"

namespace Battle {

class EnemyAI;

class MonsterMoveAgent {
 public:
  // The points walked: start point, one per route cell, the crystal's position.
  std::vector<Engine::Vector3> ListRealMovePath;
  // Index of the point the enemy last reached.
  std::int32_t MoveIndex = 0;
  // While set the agent does not move.
  bool isStopped = true;
  // Distance per second.
  float speed = 0;
  // Set once the last point has been reached.
  bool ReachTarget = false;
  std::weak_ptr<EnemyAI> _EnemyAI;

  // The route's cells (PosX, PosY): the route's own list, shared, not copied; empty before
  // InitPathInfo.
  const std::vector<Engine::Vector2>& ListPath() const;

  // Adds the route's points and places the enemy on the start point, stopped. A route
  // without cells, or a cell the map does not have, throws BattleDataError; consecutive
  // cells not one hex step apart (17.3 to 17.4) are reported with "路径配置有错:" and the
  // index. Without a crystal the walk ends at the last cell. Needs a MapController.
  void InitPathInfo(const std::shared_ptr<RouteInfo>& ri);
  // Nothing while the battle is paused, the target is reached or the agent is stopped;
  // otherwise MoveTo.
  void UpdateFrameLogic();
  // One step of FixFrameLen x speed from the enemy's logic position towards the next point,
  // ending on the point when the step would reach it; turns the enemy towards its way.
  void MoveTo();
  // Clears isStopped (nothing in the battle calls it).
  void StartMove() { isStopped = false; }

 private:
  friend class EnemyAI;
  // UpdateFrameLogic for an owner that has just found the battle running, from that owner's
  // frame: the agent's own enemy is `caller` then, with no lock() to reach it.
  void UpdateRunning(EnemyAI& caller);
  // Whether the walk is past its last segment; sets ReachTarget then.
  bool PastTheEnd();
  // MoveTo's step for its owner.
  void Step(EnemyAI& owner);

  // The direction, length and look rotation of the segment last walked, which stay the same
  // along it.
  struct Segment {
    Engine::Vector3 from;
    Engine::Vector3 to;
    Engine::Vector3 dir;
    float length = 0;
    Engine::Quaternion look;
    bool known = false;
  };
  const Segment& SegmentOf(Engine::Vector3 a, Engine::Vector3 b);
  // Turns `transform` a step towards `look`: its world rotation becomes the slerp from the
  // world rotation towards `look` by the frame's share of the turn rate. Once a step leaves
  // the local rotation as it was, it does so again for as long as the parent, the parent's
  // rotation, the local rotation, `look` and the share stay the same (compared bit for bit),
  // and is then skipped. A turn whose inputs an earlier turn had, of any enemy, takes that
  // turn's result from a table instead of the slerp.
  void Face(Engine::Transform& transform, Engine::Quaternion look);
  // The bits of a turn's inputs: whether there is a parent, the share, the local rotation,
  // `look` and the parent's rotation.
  using TurnKey = std::array<std::uint32_t, 14>;
  // Face's turn once the skip does not apply: `key` holds the bits of its inputs.
  void Turn(Engine::Transform& transform, const TurnKey& key, Engine::Quaternion look, float share);
  struct Facing {
    const Engine::Transform* parent = nullptr;
    TurnKey key{};
    bool known = false;
  };

  std::shared_ptr<RouteInfo> route_;
  Segment segment_;
  Facing facing_;
};

}  // namespace Battle
