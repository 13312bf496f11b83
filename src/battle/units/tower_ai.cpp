/*
 * Runs the battle's towers: on logic frames a tower counts down its timers, rescans the enemies in
 * range at short intervals, and lets its attack type act on the target or list the scan left. An
 * attack starts an animation and queues a delayed call; that call requests the bullet model, lays
 * out the volley and copies the tower's current stats into the new bullets. Towers of type 2 do
 * not attack: they raise buff counts on neighbouring towers of type 1, which derive their stats
 * from their table row and those counts. The tower's position and model have to be set before
 * InitTowerInfo, which reads both. Handles to enemies may outlive the enemies' time in play, so a
 * target is tested with IsLive before it is aimed at.
 */
#include "battle/units/tower_ai.h"

#include <algorithm>
#include <cmath>

#include "assets/addressable_manager.h"
#include "audio/audio_manager.h"
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_update.h"
#include "battle/field/delay_do.h"
#include "battle/field/map_controller.h"
#include "battle/field/scene_clone.h"
#include "battle/field/table_text.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/enemy_effect_ctrl.h"
#include "battle/units/enemy_index.h"
#include "battle/units/enum_buff_type.h"
#include "battle/units/enum_fly_type.h"
#include "engine/box_collider.h"
#include "engine/layer_mask.h"
#include "engine/navigation.h"
#include "engine/owned_call.h"
#include "engine/physics.h"
#include "engine/quaternion.h"
#include "table/config.h"

namespace Battle {
namespace {

// Adjacent cells are 17.32 apart; a distance below this selects the six neighbours.
constexpr float kNeighbourDistance = 19.0f;
// The timer is set back to this value rather than increased by it, and a scan needs it below zero,
// so the real gap is a whole number of logic frames: at 0.02 a frame, every third one.
constexpr float kScanSeconds = 0.05f;
// 1024 is 1 << 10, so only objects on layer 10 pass the layer test in CheckHitTarget.
constexpr std::int32_t kEnemyMask = 1024;
constexpr float kAimLength = 1000.0f;
constexpr float kBeamRise = 2.5f;

std::shared_ptr<BattleController> Controller() { return BattleUpdate::CurrentController(); }
bool Paused() { return BattleUpdate::CurrentPaused(); }

// Compares handles, so an entry matches only when it holds the very same object.
bool Contains(const std::vector<std::shared_ptr<EnemyAI>>& list, const std::shared_ptr<EnemyAI>& enemy) {
  return std::find(list.begin(), list.end(), enemy) != list.end();
}

// The damage of `define` at `level`: Crit[level - 1].
float LevelDamage(const table::TowerDefine& define, std::int32_t level) {
  // A level below 1 becomes the index one past the end, so it is treated like a level above the
  // table: with 5 entries, level 0 asks for index 5 just as level 6 does. Without this, level 0
  // would wrap to a huge index.
  const std::size_t index = level >= 1 ? static_cast<std::size_t>(level - 1) : define.Crit.size();
  return RequireAt(define.Crit, index, RowField("TowerDefine", define.Id, "Crit"));
}

Engine::Vector3 WorldOf(const Engine::Ref<Engine::Transform>& transform, Engine::Vector3 fallback) {
  return transform ? transform->Position() : fallback;
}

}  // namespace

const table::TowerDefine& TowerAI::TowerDefinition() const {
  return RequireRow(BattleTables().GetTowerById(TowerId), "TowerDefine", TowerId);
}

// A unit that has left play counts as gone at once: its object goes at a time set by the
// rendered frames, and logic must not depend on those.
bool TowerAI::IsLive(const std::shared_ptr<EnemyAI>& enemy) const {
  return EnemyAI::InPlay(enemy);
}

// Looks the model's parts up by name; any may be missing. AttackPoint is sought only under Rotate
// and CenterPoint only under AttackPoint, so a model without Rotate has none of the three, and the
// aiming and shooting code tests for them before use.
void TowerAI::SetUp() {
  selectSymbol = false;
  if (Engine::SceneObject* model = TowerObj.Get()) {
    RotateTran = model->transform().Find("Rotate");
    if (Engine::Transform* base = model->transform().Find("base")) {
      if (auto obstacle = base->sceneObject().GetComponent<Engine::NavMeshObstacle>()) obstacle->size = {19, 3, 16};
    }
    if (RotateTran) {
      if (Engine::Transform* muzzle = RotateTran->Find("AttackPoint")) {
        AttackPoint = muzzle;
        CenterPoint = muzzle->Find("CenterPoint");
      }
    }
    TowerAnimation = model->GetComponent<Engine::Animation>();
  }
  // Rate multiplies the cooldown and the bullet delay, so 1 means unbuffed. CheckBuff writes it
  // only when attack speed has a key in the counts.
  Rate = 1;
  if (MapController* map = MapController::Instance.Get()) BulletPoint = map->BulletPoint;
  _ActionManager = std::make_shared<ActionManager>();
  // Registered here and taken out again in Retire; the delayed shots of AttackEnemy are queued on
  // this manager.
  BattleData::_ActionMainManager->AddActionManager(_ActionManager);
}

// A new type 1 tower collects the buffs of type 2 neighbours already standing, and a new type 2
// tower hands its buffs to type 1 neighbours, so either building order gives the same counts. Each
// branch looks for the opposite type, so it does not matter whether this tower is in TowerDic yet.
// The counts are added to and not reset: a second call on the same tower would count its buffs
// twice.
void TowerAI::InitTowerInfo(std::int32_t towerid, std::int32_t level, std::int32_t id) {
  const table::TowerDefine& define = RequireRow(BattleTables().GetTowerById(towerid), "TowerDefine", towerid);
  if (define.Type == 1) LevelDamage(define, level);  // checked before anything changes
  SetUp();
  Id = id;
  TowerId = towerid;
  TowerLv = level;
  TowerType = define.Type;
  TowerBuff = define.Buff;
  AttackType = static_cast<EnumTowerAttackType>(define.AttackType);
  MapController* map = MapController::Instance.Get();
  if (TowerType == 1) {
    RotateSpeed = define.AimSpeed;
    DoubleBulletPercent = 1;
    Range = define.Range;
    Cd = define.CD;
    Damage = LevelDamage(define, TowerLv);
    BulletId = define.Bullet;
    BulletCreatTime = define.BulletCreatTime;
    BulletCount = define.BulletCount;
    IsShoot = false;
    CanRotate = define.CanRotate == 1;
    if (map != nullptr) {
      for (const auto& [pos, tower] : map->TowerDic) {
        if (!tower || tower->TowerType != 2 || Engine::Vector3::Distance(tower->Pos, Pos) >= kNeighbourDistance) continue;
        for (std::int32_t kind : tower->TowerBuff) BuffIDDic[kind] += 1;
      }
    }
    // The tower's own buffs go into the same counts as its neighbours', so they stack: one own
    // Damage and one from a neighbour make a count of 2.
    for (std::int32_t kind : TowerBuff) BuffIDDic[kind] += 1;
    CheckBuff();
  } else if (TowerType == 2 && map != nullptr) {
    // Collected first and recomputed after the walk, so CheckBuff runs with all the counts raised
    // and outside the iteration over TowerDic.
    std::vector<std::shared_ptr<TowerAI>> strengthened;
    for (const auto& [pos, tower] : map->TowerDic) {
      if (!tower || tower->TowerType != 1 || Engine::Vector3::Distance(tower->Pos, Pos) >= kNeighbourDistance) continue;
      for (std::int32_t kind : TowerBuff) tower->BuffIDDic[kind] += 1;
      strengthened.push_back(tower);
    }
    for (const auto& tower : strengthened) tower->CheckBuff();
  }
}

// Works each stat out from the table row and the count, not from its present value, so repeated
// calls do not compound. Only kinds with a key are visited: a buff that ends must leave its key at
// 0 for the unbuffed value to be restored, since an erased key would leave the stat as it was.
void TowerAI::CheckBuff() {
  const table::TowerDefine& define = TowerDefinition();
  for (const auto& [kind, count] : BuffIDDic) {
    // Kinds 12 and 13 change no stat here. SlowDown and Burn pass this test but fall to the
    // default case; Shoot reads their counts directly.
    if (kind < 1 || kind > 11) continue;
    const auto h = static_cast<float>(count);
    // Together l * power is the growth of a buff: a count of 1 gives 1 * 1.5 = 1.5, a count of 2
    // gives 1.025 * 2.25, about 2.31. A base damage of 10 thus becomes 15, then about 23.1.
    const float l = (h - 1.0f) / 40.0f + 1.0f;
    const float power = std::pow(1.5f, h);
    const bool present = count >= 1;
    switch (static_cast<EnumBuffType>(kind)) {
      case EnumBuffType::Damage:
        Damage = present ? l * LevelDamage(define, TowerLv) * power : LevelDamage(define, TowerLv);
        break;
      case EnumBuffType::AttackSpeed:
        // The inverse of the growth, since Rate shortens times: a count of 1 gives 1 / 1.5, so a
        // cooldown of 3 becomes 2.
        Rate = present ? 1.0f / (l * power) : 1.0f;
        break;
      case EnumBuffType::Crit:
        if (present) {
          CritNum = count;
          CritPercent = h / 10.0f;
        } else {
          CritPercent = 0;
        }
        break;
      case EnumBuffType::Range:
        // Each stack adds about one cell spacing: a count of 2 widens the range by 34.6.
        Range = present ? define.Range + h * 17.3f : define.Range;
        break;
      case EnumBuffType::DoubleBullet:
        if (present) {
          // The number of bullets times their share comes to l * power: a count of 1 gives twice
          // the bullets at 0.75, which is 1.5 in all; a count of 2 gives three times the bullets
          // at about 0.77, about 2.31 in all.
          BulletCount = define.BulletCount * (count + 1);
          DoubleBulletPercent = l * power / (h + 1.0f);
        } else {
          BulletCount = define.BulletCount;
          DoubleBulletPercent = 1;
        }
        break;
      case EnumBuffType::ReflectBullet:
        ReflectCount = present ? 2 * count : 0;
        break;
      case EnumBuffType::PassBullet:
        PassBullet = present;
        break;
      case EnumBuffType::Dizzy:
        // The interval shrinks with the count: 5 for one stack, 2 for four. The running countdown
        // is set along with it, so a recomputation, such as when a neighbour is built, also starts
        // the wait afresh.
        TowerDizzyBuffCD = DizzyBuffDown = present ? 10.0f / (h + 1.0f) : 0.0f;
        break;
      case EnumBuffType::ExplodeRange:
        AddRange = present ? 7.0f * h : 0.0f;
        break;
      default:
        break;
    }
  }
}

// The timers stand still while the battle is paused. The target is refreshed only at a scan, but
// the attack step runs on each unpaused frame, so it can meet a target that left play since the
// last scan.
void TowerAI::UpdateFrameLogic() {
  if (Paused() || TowerType == 2) return;
  UpdateTime -= BattleData::FixFrameLen;
  AttackTime -= BattleData::FixFrameLen;
  DizzyBuffDown -= BattleData::FixFrameLen;
  if (UpdateTime < 0) {
    Target = SelectEnemy();
    RemoveOutRangeTarget();
    if (IsLive(Target)) selectSymbol = true;
    UpdateTime = kScanSeconds;
  }
  RotateRound();
}

bool TowerAI::InRange(const EnemyAI& enemy) const {
  return WithinDistance(enemy.LogicPosition, Pos, Range);
}

std::shared_ptr<EnemyAI> TowerAI::SelectEnemy() {
  const std::vector<std::shared_ptr<EnemyAI>>& enemies = BattleData::List_Enemy;
  // A full buffer makes room for the whole enemy list at once, so each buffer grows only after
  // the enemy list has, not whenever one more enemy comes into range.
  const auto room = [&enemies](std::size_t held) { return std::max(enemies.capacity(), held * 2 + 1); };
  // The scan collects list indices; nothing runs during it, so they stay valid to the end. On
  // the way it notes whether it repeats the last list so far, and the pick SelectAttackEnemy
  // makes of the new list: the first marked enemy, else the last of the oldest spawns that is
  // no neutral tower (by position in the new list).
  std::uint32_t* indices = scanIndices_.data();
  std::size_t held = scanIndices_.size();
  const std::shared_ptr<EnemyAI>* const last = EnemyListInRange.data();
  const std::size_t lastCount = EnemyListInRange.size();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t count = 0;
  bool same = true;
  std::size_t marked = kNone;
  std::size_t chosen = kNone;
  // With <= a tie goes to the later entry: spawn numbers 7, 4, 4 choose the third. A number above
  // this starting value could not be chosen.
  std::int32_t lowest = 99999999;
  const auto found = [&](std::size_t i) {
    const std::shared_ptr<EnemyAI>& enemy = enemies[i];
    if (!IsLive(enemy)) return;
    const std::size_t k = count++;
    if (k == held) [[unlikely]] {
      // Growing may move the storage, so pointer and size are both fetched again before the write
      // below. The new size is at least 2k + 1, which leaves a slot for k even when the buffer was
      // empty.
      indices = GrowScan(room(k));
      held = scanIndices_.size();
    }
    indices[k] = static_cast<std::uint32_t>(i);
    same = same && k < lastCount && last[k].get() == enemy.get();
    // The enemy is already counted and stored; once a marked one is found only the choice of
    // target is settled, while the list goes on filling.
    if (marked != kNone) return;
    if (enemy->CommonTarget) {
      marked = k;
    } else if (!enemy->IsNeutralTower && enemy->EnemyNum <= lowest) {
      lowest = enemy->EnemyNum;
      chosen = k;
    }
  };
  // The distance first: most enemies are out of range, and it is the cheaper test. The walk's
  // index tests the positions it holds side by side.
  if (!EnemyIndex::ForEachWithin(enemies, Pos, Range, found)) {
    // The same WithinDistance test in the same ascending order as the index, so both ways give the
    // same list and the same pick.
    for (std::size_t i = 0; i < enemies.size(); ++i) {
      if (enemies[i] && InRange(*enemies[i])) found(i);
    }
  }
  // Most scans find the enemies of the last one: the list is then kept as it is.
  if (!same || count != lastCount) {
    // Replaced, not refilled: the spare list takes the new scan and the two swap, so the old
    // entries are released only once the new list is in place.
    scanBuffer_.clear();
    if (scanBuffer_.capacity() < count) {
      scanBuffer_.reserve(std::max(room(scanBuffer_.capacity()), count));
      // Both buffers get the room because they trade places at each change; otherwise the other
      // one would have to grow at the next swap.
      EnemyListInRange.reserve(scanBuffer_.capacity());
    }
    for (std::size_t k = 0; k < count; ++k) scanBuffer_.push_back(enemies[indices[k]]);
    EnemyListInRange.swap(scanBuffer_);
    // Lets go of the old scan's handles now; kept in the spare list, they would hold enemies alive
    // until the list next changed.
    scanBuffer_.clear();
  }
  // The pick is a position in the new list; it is also valid when the old list was kept, since the
  // two are then equal entry for entry.
  const std::size_t pick = marked != kNone ? marked : chosen;
  return pick == kNone ? nullptr : EnemyListInRange[pick];
}

std::uint32_t* TowerAI::GrowScan(std::size_t room) {
  scanIndices_.resize(room);
  return scanIndices_.data();
}

// Makes the same choice as the scan in SelectEnemy, so a change to the preference belongs in both.
// It does not test IsLive: an enemy in the given list that has left play can be returned.
std::shared_ptr<EnemyAI> TowerAI::SelectAttackEnemy(const std::vector<std::shared_ptr<EnemyAI>>& enemyList) {
  // One pass: the first marked enemy, else the last of the oldest spawns that is no neutral
  // tower; held by index until the end, so no handle is copied on the way.
  const std::size_t none = enemyList.size();
  std::size_t chosen = none;
  std::int32_t lowest = 99999999;
  for (std::size_t i = 0; i < enemyList.size(); ++i) {
    const EnemyAI* enemy = enemyList[i].get();
    if (enemy == nullptr) continue;
    if (enemy->CommonTarget) return enemyList[i];
    if (enemy->IsNeutralTower) continue;
    if (enemy->EnemyNum <= lowest) {
      lowest = enemy->EnemyNum;
      chosen = i;
    }
  }
  return chosen == none ? nullptr : enemyList[chosen];
}

// Drops a live target that is out of range, or a neutral tower that is not marked. A target no
// longer in play stays in the field, which is why users of Target test IsLive and not just for
// null.
void TowerAI::RemoveOutRangeTarget() {
  if (!IsLive(Target)) return;
  if (!InRange(*Target) || (Target->IsNeutralTower && !Target->CommonTarget)) Target = nullptr;
}

// Beam towers act even without a target, because MagicAttack also has to let go of beams whose
// enemy has left. A turning tower without a target keeps its present direction.
void TowerAI::RotateRound() {
  switch (AttackType) {
    case EnumTowerAttackType::MagicAttack:
      MagicAttack();
      break;
    case EnumTowerAttackType::RotateAttack:
      if (IsLive(Target)) RotateAttack();
      break;
    case EnumTowerAttackType::NormalAttack:
      if (!IsLive(Target)) {
        PlayStandAnim();
      } else {
        NormalAttack();
      }
      break;
    default:
      break;
  }
}

// AttackTime is set anew only when the delayed CreateBullet runs, so it stays below zero during
// the delay. IsShoot covers that gap; without it each frame of the delay would queue another shot.
void TowerAI::NormalAttack() {
  if (AttackTime < 0 && !IsShoot) {
    AttackEnemy();
    IsShoot = true;
  }
}

// The caller must have checked IsLive(Target), which is read here without a test.
void TowerAI::RotateAttack() {
  // A model without a turning part cannot aim: it fires as a normal tower does.
  if (!RotateTran || !TowerObj) {
    NormalAttack();
    return;
  }
  // The target's logic position, not where the last rendered frame drew it.
  const Engine::Quaternion look =
      Engine::Quaternion::LookRotation(Target->LogicPosition - TowerObj->transform().Position());
  // Each frame closes a fixed share of the angle left, so the turn slows as it nears its goal: at
  // a speed of 10 and a frame of 0.02 the share is 0.2, and 90 degrees become 72, then 57.6.
  RotateTran->SetRotation(
      Engine::Quaternion::Slerp(RotateTran->Rotation(), look, RotateSpeed * BattleData::FixFrameLen));
  // The ray test last: it is the dear one, and has no effect but the mask.
  if (AttackTime < 0 && !IsShoot && CheckHitTarget()) {
    // The ray can meet the collider's edge while the turn is still short of the target's centre,
    // so the rest of the angle is closed at once before the shot.
    RotateTran->SetRotation(look);
    AttackEnemy();
    IsShoot = true;
  }
}

// Tests the muzzle's line against the target's own box collider alone, so other enemies standing
// between do not block the shot.
bool TowerAI::CheckHitTarget() {
  mask = kEnemyMask;
  if (!IsLive(Target) || !RotateTran) return false;
  Engine::SceneObject& body = *Target->UnitObj;
  if (!body.CompareTag("monster") || ((1 << body.Layer()) & kEnemyMask) == 0) return false;
  const Engine::Vector3 origin = WorldOf(CenterPoint, RotateTran->Position());
  // The turning part's forward is the fallback; with both points present, the line from
  // CenterPoint to AttackPoint is the barrel's direction, the same one the bullets get.
  Engine::Vector3 direction = RotateTran->Forward();
  if (AttackPoint && CenterPoint) direction = AttackPoint->Position() - CenterPoint->Position();
  // The collider stands where the enemy was drawn; shifting the ray by the distance between the
  // drawn and the logic position tests it at the logic position, the same at every frame rate.
  const Engine::Vector3 drawnOffset = body.transform().Position() - Target->LogicPosition;
  // If the enemy is drawn at x = 8 but the logic has it at 10, the offset is -2 and the ray starts
  // 2 lower in x, meeting the drawn collider as it would have met one at 10.
  const Engine::Ray ray{origin + drawnOffset, direction.Normalized()};
  const Engine::Ref<Engine::BoxCollider> collider = body.GetComponent<Engine::BoxCollider>();
  return collider && collider->IsActiveAndEnabled() && collider->Intersect(ray, kAimLength).has_value();
}

void TowerAI::AttackEnemy() {
  if (!IsLive(Target)) {
    PlayStandAnim();
    return;
  }
  if (Engine::Animation* animation = TowerAnimation.Get()) {
    // This is 2 - Rate, so a shorter cycle plays faster: a Rate of 2/3 gives a speed of 4/3. It is
    // set on all states of the animation, not only the attack.
    for (const auto& state : animation->States()) state->speed = (1.0f - Rate) + 1.0f;
  }
  PlayAttackAnim();
  auto create = std::make_shared<DelayDo>();
  // The shot's delay shrinks with Rate while the return to standing keeps the full time: with a
  // delay of 0.6 and a Rate of 2/3 the bullet comes after 0.4, the stand pose after 0.6. The tower
  // is handed over weakly, so a waiting action does not keep it alive.
  create->Init(BulletCreatTime * Rate, Engine::OwnedCall(weak_from_this(), [](TowerAI& self) { self.CreateBullet(); }));
  auto stand = std::make_shared<DelayDo>();
  stand->Init(BulletCreatTime, Engine::OwnedCall(weak_from_this(), [](TowerAI& self) { self.PlayStandAnim(); }));
  if (_ActionManager) {
    _ActionManager->AddAction(create);
    _ActionManager->AddAction(stand);
  }
}

void TowerAI::CreateBullet() {
  // Asks only for a handle, not IsLive: a target that left play during the delay still draws the
  // shot. If a scan has cleared Target meanwhile, nothing is fired and no cooldown starts, so the
  // next target is attacked without a wait.
  if (Target) {
    Engine::Vector3 dir = Engine::Vector3::zero();
    if (CanRotate && AttackPoint && CenterPoint) dir = AttackPoint->Position() - CenterPoint->Position();
    Shoot(BulletId, dir, BulletCount, 0, nullptr);
    // The cooldown starts when the bullet leaves, not when the attack begins: at a Rate of 1, a
    // delay of 0.5 and a Cd of 2, shots come about 2.5 apart.
    AttackTime = Cd * Rate;
  }
  // Cleared even when nothing was fired; left set, it would keep the tower from attacking again.
  IsShoot = false;
}

// Turns a point about a centre, and shares only its name with the per-frame RotateRound.
Engine::Vector3 TowerAI::RotateRound(Engine::Vector3 position, Engine::Vector3 center, Engine::Vector3 axis,
                                     float angle) {
  return Engine::Quaternion::AngleAxis(angle, axis) * (position - center) + center;
}

void TowerAI::Shoot(std::int32_t bulletId, Engine::Vector3 dir, std::int32_t count, float,
                    const std::shared_ptr<EnemyAI>& pointEnemy) {
  if (!TowerObj) return;
  const table::BulletDefine& define = RequireRow(BattleTables().GetBulletById(bulletId), "BulletDefine", bulletId);
  std::int32_t passCount = 0;
  bool hasSlow = false;
  bool hasBurn = false;
  for (const auto& [kind, stacks] : BuffIDDic) {
    // A buff that has ended may remain as a key with a count of 0, so the key alone does not mean
    // the buff is active.
    if (stacks <= 0) continue;
    if (kind == static_cast<std::int32_t>(EnumBuffType::PassBullet)) passCount = stacks;
    if (kind == static_cast<std::int32_t>(EnumBuffType::SlowDown)) hasSlow = true;
    if (kind == static_cast<std::int32_t>(EnumBuffType::Burn)) hasBurn = true;
  }
  std::string address = define.Model;
  // One suffix only, with burn ahead of slow: a tower with both uses the c model, yet its bullets
  // still carry both flags.
  address += hasBurn ? "c" : hasSlow ? "b" : "a";
  Korvel::Audio::AudioManager::Instance()->PlayOneShotName(TowerDefinition().SoundShoot);
  // A request for a template that is loaded completes at once, and its completion makes the
  // bullets within this call: made here directly, the same bullets come in the same order.
  if (const Engine::ObjectTemplate* model = LoadedShotModel(address)) {
    if (!TowerObj) return;
    const std::shared_ptr<EnemyAI> enemy = pointEnemy;
    CreateBullets(bulletId, dir, count, enemy, define, hasSlow, hasBurn, passCount, *model);
    return;
  }
  // The enemy is held weakly while the model loads, so it may be null by then. The table row is
  // held by plain pointer, so the tables must outlive the request.
  const std::weak_ptr<EnemyAI> enemy = pointEnemy;
  const table::BulletDefine* row = &define;
  AddressableManager::LoadAssetAsync(address).Completed().Add(
      weak_from_this(), [bulletId, dir, count, enemy, row, hasSlow, hasBurn, passCount](
                            TowerAI& self, const AddressableManager::TemplateHandle& handle) {
        if (!handle.Result()) return;
        // Remembered before the check on the tower's object, for LoadedShotModel to find at the
        // next shot. One address is held, so a change of suffix goes through the loader again.
        self.shotAddress_ = handle.Key();
        self.shotModel_ = handle.Result();
        if (!self.TowerObj) return;
        self.CreateBullets(bulletId, dir, count, enemy.lock(), *row, hasSlow, hasBurn, passCount, *handle.Result());
      });
}

// Returns the remembered model only when a request would complete at once with that same asset:
// same address, a loader set to complete at once, a template still referenced, and the catalog
// still naming this object. A null answer is no failure; Shoot then takes the request's way.
const Engine::ObjectTemplate* TowerAI::LoadedShotModel(const std::string& address) const {
  if (!shotModel_ || address != shotAddress_) return nullptr;
  Engine::AssetLoader& loader = Engine::AssetLoader::Main();
  if (loader.DefaultCompletion() != Engine::AssetCompletion::AtOnceWhenLoaded ||
      loader.ReferenceCount(Engine::AssetKind::Template, address) <= 0) {
    return nullptr;
  }
  const Engine::AssetCatalog::Entry* entry = loader.Catalog().Find(Engine::AssetKind::Template, address);
  return entry != nullptr && entry->asset == shotModel_ ? shotModel_.get() : nullptr;
}

// TowerObj must be live, as both callers check. The bullet id selects the layout; an id without a
// case makes no bullets and reports no shot.
void TowerAI::CreateBullets(std::int32_t bulletId, Engine::Vector3 dir, std::int32_t count,
                            const std::shared_ptr<EnemyAI>& pointEnemy, const table::BulletDefine& define,
                            bool hasSlow, bool hasBurn, std::int32_t passCount, const Engine::ObjectTemplate& model) {
  // The turret may have turned while the model loaded.
  if (!(dir == Engine::Vector3::zero()) && AttackPoint && CenterPoint) {
    dir = AttackPoint->Position() - CenterPoint->Position();
  }
  const Engine::Vector3 tower = TowerObj->transform().LocalPosition();
  const Engine::Vector3 up = Engine::Vector3::up();
  Engine::Transform* parent = BulletPoint.Get();
  std::int32_t made = 0;
  const auto fire = [&](Engine::Transform* under, const Engine::Vector3* position, Engine::Vector3 direction,
                        std::int32_t num, const std::shared_ptr<EnemyAI>& enemy) {
    Engine::Ref<Engine::SceneObject> clone = CloneTemplate(model, under);
    if (position != nullptr) clone->transform().SetLocalPosition(*position);
    AddBulletAi(clone, direction, define, hasSlow, hasBurn, num, enemy, passCount);
    made += 1;
  };
  switch (bulletId) {
    case 1: case 2: case 7: case 11: case 12: {
      if (count <= 0) break;
      // Bullets fly side by side, alternating between the two sides by the 90 degree turn. Three
      // have a gap of 3.33 and sit at 0 and 3.33 to each side; four have a gap of 2.5 and sit at
      // 1.25 and 3.75 to each side.
      const float gap = 10.0f / static_cast<float>(count);
      for (std::int32_t f = 0; f < count; ++f) {
        float offset = 0;
        if (count % 2 == 1) {
          offset = gap * static_cast<float>((f + 1) / 2);
        } else {
          offset = gap * (static_cast<float>(f / 2) + 0.5f);
        }
        const Engine::Vector3 position =
            RotateRound(tower + dir.Normalized() * offset, tower, up, f % 2 == 0 ? 90.0f : -90.0f);
        fire(parent, &position, dir, 1, nullptr);
      }
      break;
    }
    case 3: {
      if (count <= 0) break;
      // A fan starting at -30 degrees: three bullets go to -30, 0 and 30; other counts divide 60
      // degrees, so six go 10 apart.
      const float step = count == 3 ? 30.0f : 60.0f / static_cast<float>(count);
      for (std::int32_t f = 0; f < count; ++f) {
        const Engine::Vector3 p = RotateRound(tower + dir, tower, up, step * static_cast<float>(f) - 30.0f);
        fire(parent, &tower, p - tower, 1, nullptr);
      }
      break;
    }
    case 4: case 5: {
      const Engine::Vector3 muzzle = WorldOf(AttackPoint, tower);
      // Made without a parent, so the muzzle's world position can be set as the local one. The
      // whole count is passed as num, which makes AddBulletAi scatter the landing points of a
      // volley.
      for (std::int32_t f = 0; f < count; ++f) fire(nullptr, &muzzle, dir, count, nullptr);
      break;
    }
    case 9: {
      if (count <= 0) break;
      for (std::int32_t f = 0; f < count; ++f) {
        // An even ring of radius 10 flying outwards: four bullets stand at 0, 90, 180 and 270
        // degrees.
        const Engine::Vector3 p =
            RotateRound(tower + Engine::Vector3::forward() * 10.0f, tower, up, 360.0f / static_cast<float>(count) * f);
        fire(parent, &p, p - tower, 1, nullptr);
      }
      break;
    }
    case 10:
      // One beam whatever the count, since MagicAttack asks for one shot per enemy.
      fire(parent, nullptr, Engine::Vector3::zero(), 1, pointEnemy);
      break;
    default:
      break;
  }
  // Reported once for the volley, with the number of bullets made.
  if (made > 0) {
    if (const std::shared_ptr<BattleController> battle = Controller()) battle->Journal.Shot.Invoke(*this, made);
  }
}

// Copies the tower's stats as they are now, so a buff gained later does not change these fields on
// bullets already made. StartMove is set last, once the fields for the bullet's way of flying are
// filled.
std::shared_ptr<BulletAI> TowerAI::AddBulletAi(const Engine::Ref<Engine::SceneObject>& bullet, Engine::Vector3 dir,
                                               const table::BulletDefine& define, bool hasslow, bool hasburn,
                                               std::int32_t num, const std::shared_ptr<EnemyAI>& pointEnemy,
                                               std::int32_t passcount) {
  auto ai = std::make_shared<BulletAI>();
  ai->UnitObj = bullet;
  BattleData::List_Bullet.push_back(ai);
  ai->TowerAi = weak_from_this();
  ai->BulletId = BulletId;
  ai->StartPoint = TowerObj ? TowerObj->transform().LocalPosition() : Pos;
  ai->FlyType = static_cast<EnumFlyType>(define.AttackType);
  // Has to come before the positions below, which leave LastPosition alone for a bullet that does
  // not move.
  if (ai->FlyType == EnumFlyType::LineFollow) ai->DoNotMove = true;
  const Engine::Vector3 local = bullet ? bullet->transform().LocalPosition() : Engine::Vector3::zero();
  ai->LogicPosition = local;
  if (!ai->DoNotMove) ai->LastPosition = local;
  ai->CurrentDir = dir;
  ai->MoveSpeed = define.BulletParam.Speed;
  ai->CheckRange = define.BulletParam.R;
  ai->ExplosionAddRange = AddRange;
  ai->ReflectCount = ReflectCount;
  ai->DamageValue = ai->OriginDamageValue = Damage;
  ai->CritPercent = CritPercent;
  ai->DoubleBulletPercent = DoubleBulletPercent;
  ai->CritNum = CritNum;
  ai->PassBulletBuffCount = passcount;
  ai->PassBullet = PassBullet;
  ai->ExplosionRange = define.ExplosionRange;
  ai->HasSlow = hasslow;
  ai->HasBurn = hasburn;
  switch (ai->FlyType) {
    case EnumFlyType::Line:
      ai->RayCheckBeforeMove();
      break;
    case EnumFlyType::Parabola:
      ai->StartPoint = bullet ? bullet->transform().Position() : ai->StartPoint;
      ai->TotalTime = 0.5f;
      ai->BulletFlyStartTime = 0;
      ai->ReachTarget = false;
      if (IsLive(Target)) {
        // Aimed at where the logic has the target, and scattered from the battle's stream.
        ai->EndPoint = Target->LogicPosition;
        // A single bullet lands on the target's point and draws nothing from the random stream;
        // one of several lands up to 10 away in x and in z.
        if (num != 1) {
          const float x = BattleData::OutcomeRandom.Range(-10.0f, 10.0f);
          const float z = BattleData::OutcomeRandom.Range(-10.0f, 10.0f);
          ai->EndPoint += Engine::Vector3{x, 0, z};
        }
        // The arc's middle point is halfway and 15 higher: from (0, 0, 0) to (40, 0, 0) it is (20,
        // 15, 0).
        ai->MiddlePos = (ai->StartPoint + ai->EndPoint) / 2.0f + Engine::Vector3{0, 15, 0};
      } else {
        // Nothing to land on: the bullet goes at once, with its object.
        ai->DestoryBullet();
        return ai;
      }
      break;
    case EnumFlyType::LineFollow:
      ai->StartPoint = WorldOf(CenterPoint, Pos) + Engine::Vector3{0, kBeamRise, 0};
      if (bullet) ai->Line = bullet->GetComponent<Engine::LineRenderer>();
      // Its two points from the start: the beam's steps then allocate nothing.
      if (Engine::LineRenderer* line = ai->Line.Get(); line != nullptr && line->positionCount() < 2) {
        line->SetpositionCount(2);
      }
      ai->PointBulletTarget = pointEnemy;
      LineFollowBulletList.push_back(ai);
      if (pointEnemy && pointEnemy->EffectCtr) pointEnemy->EffectCtr->PlayLaserHitEffect(ai);
      break;
  }
  ai->StartMove = true;
  return ai;
}

// The order matters: enemies lost from range leave first, then one makes way for the mark, then
// beams without a listed enemy are let go, and only then are free places filled.
void TowerAI::MagicAttack() {
  std::erase(EnemyListUnderAttack, nullptr);
  // Beams that have gone leave the list too, so it never grows with dead ones.
  std::erase_if(LineFollowBulletList, [](const std::shared_ptr<BulletAI>& beam) { return !beam || beam->Removed(); });
  std::erase_if(EnemyListUnderAttack, [this](const std::shared_ptr<EnemyAI>& enemy) {
    return !Contains(EnemyListInRange, enemy) || (enemy->IsNeutralTower && !enemy->CommonTarget);
  });
  const std::shared_ptr<BattleController> battle = Controller();
  const std::shared_ptr<EnemyAI> marked = battle ? battle->PointEnemyAi : nullptr;
  if (IsLive(marked) && Contains(EnemyListInRange, marked) && !Contains(EnemyListUnderAttack, marked) &&
      !EnemyListUnderAttack.empty()) {
    // The enemy held longest gives up its place, so the first pass below can take the marked one
    // in this same frame.
    EnemyListUnderAttack.erase(EnemyListUnderAttack.begin());
  }
  // Runs after both removals above, so it also frees the beam of the enemy that made way for the
  // mark. The laser effect is stopped while the beam still knows its enemy.
  for (const auto& beam : LineFollowBulletList) {
    if (!beam->PointBulletTarget || Contains(EnemyListUnderAttack, beam->PointBulletTarget)) continue;
    if (beam->PointBulletTarget->EffectCtr) beam->PointBulletTarget->EffectCtr->StopLaserHitEffect(beam);
    beam->PointBulletTarget = nullptr;
  }
  const auto room = [this] {
    return !EnemyListInRange.empty() && EnemyListUnderAttack.size() < EnemyListInRange.size() &&
           static_cast<std::int32_t>(EnemyListUnderAttack.size()) < BulletCount;
  };
  const auto beamAt = [this](const std::shared_ptr<EnemyAI>& enemy) {
    Shoot(BulletId, Engine::Vector3::zero(), 1, 0, enemy);
    // Listed even while the beam's model is still loading; otherwise the next frame would ask for
    // a second beam on the same enemy.
    EnemyListUnderAttack.push_back(enemy);
  };
  // Walked by index: a shot whose model is loaded may run scripts that change the list.
  if (room()) {
    // Marked enemies are served first, and only here can a neutral tower get a beam; the second
    // pass gives the places left to ordinary enemies.
    for (std::size_t i = 0; i < EnemyListInRange.size(); ++i) {
      const std::shared_ptr<EnemyAI> enemy = EnemyListInRange[i];
      if (static_cast<std::int32_t>(EnemyListUnderAttack.size()) >= BulletCount) break;
      if (enemy && !Contains(EnemyListUnderAttack, enemy) && enemy->Blood > 0 && enemy->CommonTarget) beamAt(enemy);
    }
  }
  if (room()) {
    for (std::size_t i = 0; i < EnemyListInRange.size(); ++i) {
      const std::shared_ptr<EnemyAI> enemy = EnemyListInRange[i];
      if (static_cast<std::int32_t>(EnemyListUnderAttack.size()) >= BulletCount) break;
      if (enemy && !Contains(EnemyListUnderAttack, enemy) && !enemy->IsNeutralTower && enemy->Blood > 0) beamAt(enemy);
    }
  }
  if (EnemyListUnderAttack.empty()) {
    PlayStandAnim();
  } else {
    PlayAttackAnim();
  }
}

void TowerAI::PlayStandAnim() {
  Engine::Animation* animation = TowerAnimation.Get();
  if (animation == nullptr || !animation->HasState("Stand")) return;
  animation->SetwrapMode(Engine::WrapMode::Loop);
  animation->CrossFade("Stand");
}

void TowerAI::PlayAttackAnim() {
  Engine::Animation* animation = TowerAnimation.Get();
  if (animation == nullptr || !animation->HasState("Attack")) return;
  animation->SetwrapMode(Engine::WrapMode::Once);
  animation->CrossFade("Attack");
}

void TowerAI::ShowRange() {
  const Engine::Vector3 scale = Engine::Vector3::one() * (Range / 10.0f);
  if (Engine::SceneObject* marker = RangeObj.Get()) {
    marker->SetActive(true);
    marker->transform().SetLocalScale(scale);
    return;
  }
  AddressableManager::LoadAssetAsync("radius").Completed().Add(
      weak_from_this(), [](TowerAI& self, const AddressableManager::TemplateHandle& handle) {
        // Two calls may both be waiting for the model; the test on RangeObj lets only the first to
        // complete make a marker. The size is taken from Range at completion, so a buff gained
        // meanwhile is included.
        if (!handle.Result() || !self.TowerObj || self.RangeObj) return;
        self.RangeObj = CloneTemplate(*handle.Result(), &self.TowerObj->transform());
        self.RangeObj->transform().SetLocalScale(Engine::Vector3::one() * (self.Range / 10.0f));
        self.RangeObj->transform().SetLocalPosition({0, 0.1f, 0});
      });
}

void TowerAI::HideRange() {
  if (Engine::SceneObject* marker = RangeObj.Get()) marker->SetActive(false);
}

void TowerAI::ResetDizzyBuffTime() { DizzyBuffDown = TowerDizzyBuffCD; }

// Drops null handles and enemies whose ObjectLive is false, keeping the order; ListClear drops
// only the null ones.
std::vector<std::shared_ptr<EnemyAI>> TowerAI::ClearList(const std::vector<std::shared_ptr<EnemyAI>>& list) {
  std::vector<std::shared_ptr<EnemyAI>> kept;
  for (const auto& enemy : list) {
    if (enemy && enemy->ObjectLive()) kept.push_back(enemy);
  }
  return kept;
}

std::vector<std::shared_ptr<EnemyAI>> TowerAI::ListClear(const std::vector<std::shared_ptr<EnemyAI>>& list) {
  std::vector<std::shared_ptr<EnemyAI>> kept;
  for (const auto& enemy : list) {
    if (enemy) kept.push_back(enemy);
  }
  return kept;
}

Engine::Routine TowerAI::WaitAttack() { co_await Engine::NextFrame{}; }

void TowerAI::Release() { ReleaseObject(RangeObj); }

void TowerAI::Retire() {
  // Copied: ending a beam may run code that touches the list.
  const std::vector<std::shared_ptr<BulletAI>> beams = LineFollowBulletList;
  for (const auto& beam : beams) {
    // A beam may have been removed already, also by the ending of an earlier one in this loop, and
    // is then not ended again.
    if (beam && !beam->Removed()) beam->DestoryBullet();
  }
  LineFollowBulletList.clear();
  EnemyListUnderAttack.clear();
  EnemyListInRange.clear();
  Target = nullptr;
  if (_ActionManager) {
    // Stops a shot or stand pose still waiting on its delay, then undoes the registration made in
    // SetUp.
    _ActionManager->StopAllAction();
    BattleData::_ActionMainManager->RemoveActionManager(_ActionManager);
  }
}

}  // namespace Battle
