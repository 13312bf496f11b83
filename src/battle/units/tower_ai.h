// TowerAI: the logic of one tower placed on a hex cell. An attacking tower (TowerType 1) keeps
// the enemies within its range, picks the marked unit or the oldest spawn, turns towards it
// when its mode asks, and fires bullets on its cooldown (or holds beams, in magic mode); a buff
// tower (TowerType 2) never attacks, and the attacking towers around it count its buffs. The
// battle loop calls UpdateFrameLogic once per logic frame; timers count logic frames, and
// distances are read from logic positions. Plain object, always held by a shared_ptr (shots
// need one). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ordered_map.h"
#include "battle/field/action_manager.h"
#include "battle/units/enum_tower_attack_type.h"
#include "engine/animation.h"
#include "engine/ref.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "engine/vector.h"

namespace table {
struct BulletDefine;
struct TowerDefine;
}  // namespace table

namespace Battle {

class BulletAI;
class EnemyAI;

class TowerAI : public std::enable_shared_from_this<TowerAI> {
 public:
  virtual ~TowerAI() = default;

  std::shared_ptr<ActionManager> _ActionManager;
  // Hex coordinates of the tower's cell, and the world position of the cell (its key in
  // MapController.TowerDic).
  Engine::Vector2 PosXY;
  Engine::Vector3 Pos;
  Engine::Ref<Engine::SceneObject> TowerObj;
  Engine::Ref<Engine::Transform> BulletPoint;
  std::int32_t mask = 0;
  std::int32_t Id = 0;
  std::int32_t TowerId = 0;
  std::int32_t TowerLv = 0;
  float UpdateTime = 0;
  float AttackTime = 0;
  bool IsShoot = false;
  Engine::Ref<Engine::Transform> RotateTran;
  Engine::Ref<Engine::Transform> AttackPoint;
  Engine::Ref<Engine::Transform> CenterPoint;
  Engine::Ref<Engine::Animation> TowerAnimation;
  std::shared_ptr<EnemyAI> Target;
  EnumTowerAttackType AttackType = EnumTowerAttackType::NormalAttack;
  // 1 attacking, 2 buff.
  std::int32_t TowerType = 0;
  bool selectSymbol = false;
  // Buff kind (an EnumBuffType value) -> stack count.
  Korvel::OrderedMap<std::int32_t, std::int32_t> BuffIDDic;
  std::vector<std::shared_ptr<EnemyAI>> EnemyListInRange;
  std::vector<std::shared_ptr<EnemyAI>> EnemyListUnderAttack;
  std::vector<std::shared_ptr<BulletAI>> LineFollowBulletList;
  float Rate = 1;
  float CritPercent = 0;
  std::int32_t CritNum = 0;
  std::vector<std::int32_t> TowerBuff;
  float Damage = 0;
  float RotateSpeed = 0;
  float Cd = 0;
  float Range = 0;
  float ExplosionRangeAdd = 0;
  std::int32_t BulletCount = 0;
  float DoubleBulletPercent = 1;
  std::int32_t ReflectCount = 0;
  float AddRange = 1;
  bool PassBullet = false;
  float BulletCreatTime = 0;
  std::int32_t BulletId = 0;
  bool CanRotate = false;
  float TowerDizzyBuffCD = 0;
  float DizzyBuffDown = 0;
  Engine::Ref<Engine::SceneObject> RangeObj;

  // Sets the tower up from its table row at `level` with instance id `id`, and counts the
  // buffs of its neighbours (or, for a buff tower, adds its buffs to them). Placement has set
  // Pos, PosXY and TowerObj. A tower without a row, or an attacking tower without a damage
  // entry for its level, throws BattleDataError.
  void InitTowerInfo(std::int32_t towerid, std::int32_t level, std::int32_t id);
  // One logic frame: timers, the target scan every 0.05 s, turning and firing.
  virtual void UpdateFrameLogic();
  // Recomputes the stats that the buff counts govern.
  void CheckBuff();
  std::shared_ptr<EnemyAI> SelectEnemy();
  std::shared_ptr<EnemyAI> SelectAttackEnemy(const std::vector<std::shared_ptr<EnemyAI>>& enemyList);
  void RemoveOutRangeTarget();
  // Dispatches on the attack mode.
  void RotateRound();
  void NormalAttack();
  void RotateAttack();
  void MagicAttack();
  void AttackEnemy();
  void CreateBullet();
  // Fires `count` bullets of `bulletId` in the pattern of that id; `damage` is not used.
  void Shoot(std::int32_t bulletId, Engine::Vector3 dir, std::int32_t count, float damage,
             const std::shared_ptr<EnemyAI>& pointEnemy);
  // The logic of one bullet for the clone `bullet`, registered in the bullet list.
  std::shared_ptr<BulletAI> AddBulletAi(const Engine::Ref<Engine::SceneObject>& bullet, Engine::Vector3 dir,
                                        const table::BulletDefine& define, bool hasslow, bool hasburn,
                                        std::int32_t num, const std::shared_ptr<EnemyAI>& pointEnemy,
                                        std::int32_t passcount);
  // `position` turned `angle` degrees about `axis` through `center`.
  static Engine::Vector3 RotateRound(Engine::Vector3 position, Engine::Vector3 center, Engine::Vector3 axis,
                                     float angle);
  // Whether the muzzle's line passes through the target's collider (at its logic position).
  bool CheckHitTarget();
  void PlayStandAnim();
  void PlayAttackAnim();
  void ShowRange();
  void HideRange();
  void ResetDizzyBuffTime();
  // Both keep the entries that are not null (ClearList: whose object is not destroyed).
  static std::vector<std::shared_ptr<EnemyAI>> ClearList(const std::vector<std::shared_ptr<EnemyAI>>& list);
  static std::vector<std::shared_ptr<EnemyAI>> ListClear(const std::vector<std::shared_ptr<EnemyAI>>& list);
  // Yields true once, then ends.
  static Engine::Routine WaitAttack();
  // Frees the range marker.
  void Release();
  void FixedUpdate() {}
  // Ends the tower's beams and drops its timed actions; placement calls it when the tower is
  // removed, so nothing it started outlives it.
  void Retire();

  // The TowerDefine row of TowerId; BattleDataError when there is none.
  const table::TowerDefine& TowerDefinition() const;
  // The position distances are measured from: the cell's (the model stands on it).
  Engine::Vector3 LogicPosition() const { return Pos; }

 private:
  void SetUp();
  // Shots delivered to the journal (a hook for tools).
  void CreateBullets(std::int32_t bulletId, Engine::Vector3 dir, std::int32_t count,
                     const std::shared_ptr<EnemyAI>& pointEnemy, const table::BulletDefine& define, bool hasSlow,
                     bool hasBurn, std::int32_t passCount, const Engine::ObjectTemplate& model);
  // The bullet template at `address` when a request for it would complete at once with it:
  // the one this tower's last shot loaded, still loaded and still the catalog's. Null otherwise.
  const Engine::ObjectTemplate* LoadedShotModel(const std::string& address) const;
  bool IsLive(const std::shared_ptr<EnemyAI>& enemy) const;
  bool InRange(const EnemyAI& enemy) const;
  // The spare list the next scan fills, so a scan allocates nothing once it has grown.
  std::vector<std::shared_ptr<EnemyAI>> scanBuffer_;
  // Room for the list indices of the enemies the current scan finds, one per enemy.
  std::vector<std::uint32_t> scanIndices_;
  // Makes room for `room` indices; out of line, so the scan's loop stays small.
  [[gnu::noinline]] std::uint32_t* GrowScan(std::size_t room);
  // The template the last shot's request delivered, and its address.
  std::string shotAddress_;
  std::shared_ptr<const Engine::ObjectTemplate> shotModel_;
};

}  // namespace Battle
