/*
 * Carries one enemy from set-up to leaving play. The two set-ups fill the state, request the
 * health bar and attach the buff and effect controllers; from then on each logic frame of a
 * walking enemy turns CurrentStatus into an animation, the agent's isStopped flag and queued
 * actions. Damage ends in WaitForDeath and arrival in AttackCrystal; both test and set leftPlay_
 * before anything else, so a unit is counted and paid for once. Loads and delayed actions finish
 * later through weak links, so they check leftPlay_ or go through SetLiveStatus before touching
 * the unit.
 */
#include "battle/units/enemy_ai.h"

#include <algorithm>
#include <string>
#include <vector>

#include "assets/addressable_manager.h"
#include "audio/audio_manager.h"
#include "base/text.h"
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_update.h"
#include "battle/field/delay_do.h"
#include "battle/field/map_controller.h"
#include "battle/field/scene_clone.h"
#include "battle/field/table_text.h"
#include "battle/units/blood_bar.h"
#include "battle/units/enemy_buff.h"
#include "battle/units/enemy_effect_ctrl.h"
#include "battle/units/monster_move_agent.h"
#include "engine/console.h"
#include "engine/navigation.h"
#include "engine/owned_call.h"
#include "table/config.h"

namespace Battle {
namespace {

constexpr float kStandSeconds = 0.1f;
constexpr float kLeaveSeconds = 0.01f;

// The first three entries of an offset list; fewer is a data error naming the monster row.
Engine::Vector3 OffsetOf(const table::MonsterDefine& define, const std::vector<float>& list,
                         const char* field) {
  // Index 2 is the highest one read below, so this single check covers all three reads.
  RequireAt(list, 2, RowField("MonsterDefine", define.Id, field));
  return {list[0], list[1], list[2]};
}

bool Paused() { return BattleUpdate::CurrentPaused(); }

}  // namespace

std::shared_ptr<BattleController> EnemyAI::Controller() { return BattleUpdate::CurrentController(); }

// The row is looked up afresh from the current MonsterId. A neutral object's MonsterId is a map
// brush id, which is why PlayDeadAudio, UpdateAudio and WaitForDeath turn neutral objects away
// before they get here.
const table::MonsterDefine& EnemyAI::MonsterDefinition() const {
  return RequireRow(BattleTables().GetMonsterById(MonsterId), "MonsterDefine", MonsterId);
}

void EnemyAI::PrepareSetUp() {
  _ActionManager = std::make_shared<ActionManager>();
  BattleData::_ActionMainManager->AddActionManager(_ActionManager);
  // Both set-ups call this before they assign UnitObj and IsNeutralTower, so the collider is
  // fetched here only if the creator had already set both. Otherwise HideAim fetches it later.
  if (IsNeutralTower && UnitObj) Collider = UnitObj->GetComponent<Engine::BoxCollider>();
}

void EnemyAI::InitEnemy(const Engine::Ref<Engine::SceneObject>& enemyObj, Engine::Vector3,
                        Engine::Vector3 endPos, float speed, float blood, std::int32_t monsterid,
                        std::int32_t itemId, std::int32_t pathId) {
  // Everything that can fail is checked before anything changes.
  MapController* map = MapController::Instance.Get();
  if (map == nullptr) throw std::logic_error("InitEnemy needs a loaded MapController");
  if (!enemyObj) throw std::logic_error("InitEnemy needs the enemy's object");
  const table::MonsterDefine& define =
      RequireRow(BattleTables().GetMonsterById(monsterid), "MonsterDefine", monsterid);
  const Engine::Vector3 barOffset = OffsetOf(define, define.BloodBarOffsetPos, "BloodBarOffsetPos");
  // These two calls are made for their check alone; the offsets are thrown away. Bad effect
  // offsets thus stop the spawn instead of surfacing in the middle of a fight.
  OffsetOf(define, define.HitEffectOffsetPos, "HitEffectOffsetPos");
  OffsetOf(define, define.DeadEffectOffsetPos, "DeadEffectOffsetPos");
  std::vector<std::shared_ptr<RouteInfo>> routes;
  // Routes sharing the id are kept in map order, and InitPathInfo below receives them in that same
  // order.
  for (const std::shared_ptr<RouteInfo>& route : map->PathInfoList) {
    if (route && route->PathId == pathId) routes.push_back(route);
  }
  if (routes.empty()) {
    throw BattleDataError(Korvel::Format("map {0} has no route with PathId {1}", map->MapId, pathId));
  }

  PrepareSetUp();
  // Only this set-up fills self_. In a neutral object it stays empty, so IsSelf answers false
  // there and callers take the path that locks the weak link.
  self_ = weak_from_this();
  OnceSymbol = true;
  UnitObj = enemyObj;
  if (!agent) {
    // The unit is moved by its own MonsterMoveAgent, so the engine's navigation component is
    // switched off to keep it from steering the same object.
    if (auto navigation = UnitObj->GetComponent<Engine::NavMeshAgent>()) navigation->SetEnabled(false);
    agent = std::make_shared<MonsterMoveAgent>();
    agent->_EnemyAI = weak_from_this();
  }
  if (!_Animation) _Animation = UnitObj->GetComponent<Engine::Animation>();
  Blood = BloodMax = blood;
  MonsterId = monsterid;
  CurrentStatus = EnumEnemyStatus::Born;
  TargetPos = endPos;
  agent->speed = speed;
  StartCheck = true;
  ItemID = itemId;
  CommonTarget = false;
  IsNeutralTower = false;
  for (const std::shared_ptr<RouteInfo>& route : routes) agent->InitPathInfo(route);
  UnitObj->SetActive(true);
  // Stand is what starts the walk: the first frame's CheckStatus stops the agent, plays Stand and
  // queues the switch to Run 0.1 s later.
  CurrentStatus = EnumEnemyStatus::Stand;
  RequestBloodBar(true, &barOffset);
  BuffCtr = std::make_shared<EnemyBuff>();
  BuffCtr->Init(shared_from_this());
  EffectCtr = std::make_shared<EnemyEffectCtrl>();
  EffectCtr->EnemyObj = UnitObj;
  EffectCtr->Init(shared_from_this());
  // Each unit draws its own period of 3 to 5 seconds, so enemies spawned together do not keep
  // making their idle sounds in step.
  AudioRefreshTime = BattleData::CosmeticRandom.Range(3.0f, 5.0f);
}

// No agent is made and StartCheck is left alone, so the frame update of a neutral object handles
// only its marker. MonsterId is not set here either, yet WaitForDeath reports it to the
// controller, so the creator has to supply it.
void EnemyAI::InitNeutralEnemy(const Engine::Ref<Engine::SceneObject>& enemyObj, float blood,
                               Engine::Vector2 pos) {
  PrepareSetUp();
  UnitObj = enemyObj;
  if (!_Animation && UnitObj) _Animation = UnitObj->GetComponent<Engine::Animation>();
  OnceSymbol = true;
  Blood = BloodMax = blood;
  IsNeutralTower = true;
  Pos = pos;
  RequestBloodBar(false, nullptr);
  BuffCtr = std::make_shared<EnemyBuff>();
  BuffCtr->Init(shared_from_this());
  EffectCtr = std::make_shared<EnemyEffectCtrl>();
  EffectCtr->EnemyObj = UnitObj;
  EffectCtr->Init(shared_from_this());
}

void EnemyAI::RequestBloodBar(bool alwaysShow, const Engine::Vector3* offset) {
  const bool placed = offset != nullptr;
  // The offset is copied now because the load can finish after InitEnemy has returned, when the
  // local vector it points to is gone.
  const Engine::Vector3 at = placed ? *offset : Engine::Vector3::zero();
  AddressableManager::LoadAssetAsync("bloodbar").Completed().Add(
      weak_from_this(), [alwaysShow, placed, at](EnemyAI& self, const AddressableManager::TemplateHandle& handle) {
        Engine::SceneObject* owner = self.UnitObj.Get();
        // A bar arriving after its unit has left play would never be disposed of.
        if (owner == nullptr || self.leftPlay_ || !handle.Result()) return;
        // The bar is cloned beside the unit, under the same parent, not beneath it. Disposing of
        // the unit therefore does not take the bar along, and both ways out of play dispose of it
        // separately.
        Engine::Ref<Engine::SceneObject> bar = CloneTemplate(*handle.Result(), owner->transform().Parent());
        if (placed && bar->transform().ChildCount() > 0) {
          bar->transform().GetChild(0).SetLocalPosition(at);
        }
        self.BloodBar = bar->GetComponent<Battle::BloodBar>();
        bar->SetName(owner->Name() + "_bloodBar");
        if (Battle::BloodBar* shown = self.BloodBar.Get()) {
          shown->ParentPos = self.UnitObj;
          shown->Init(alwaysShow);
        }
      });
}

void EnemyAI::UpdateFrameLogic() {
  if (!IsNeutralTower) {
    // The early return also skips the marker code at the end, so a change of CommonTarget during a
    // pause shows only once the battle goes on.
    if (Paused()) {
      if (agent) agent->isStopped = true;
      return;
    }
    if (StartCheck && CurrentStatus != EnumEnemyStatus::Death && !leftPlay_) {
      // The battle runs: UpdateAudio's checks were passed above, and nothing before the buffs
      // can pause it but a hit on the crystal, after which neither walk nor buffs go on.
      CountAudio();
      if (CurrentStatus == EnumEnemyStatus::Run) {
        CheckRun();
      } else {
        CheckStatus();
      }
      // The status check has already set isStopped for this frame when the walk runs. Buffs follow
      // the walk, so a slow or stun they apply is felt from the next frame.
      if (agent) agent->UpdateRunning(*this);
      if (BuffCtr) BuffCtr->Advance(true, *this);
      if (EffectCtr) EffectCtr->UpdateFrameLogic();
      // Arrival only sets the status; AttackCrystal runs in the next frame's status check. A unit
      // that arrives with no health left is caught by the check below, so it dies as a kill and
      // does not hit the crystal.
      if (agent && agent->ReachTarget) {
        agent->isStopped = true;
        SetLiveStatus(EnumEnemyStatus::Attack);
      }
      // Health can reach 0 without a hit (a monster of 0 health, a script's change); the
      // unit dies then rather than standing in play for ever.
      if (Blood <= 0 && !leftPlay_) {
        CurrentStatus = EnumEnemyStatus::Death;
        CheckStatus();
      }
    }
  }
  if (CommonTarget) {
    ShowAim();
  } else if (IsNeutralTower || AimObj) {
    // A walking enemy without a marker has nothing to hide.
    HideAim();
  }
}

// Inline in PlayState: the walk asks it every logic frame.
inline bool EnemyAI::StillPlaying(const Engine::Animation& animation, const char* state) const {
  if (&animation != playedAnimation_ || !playedState_) return false;
  // The pointer comparison settles the usual case, the same literal passed every frame. The text
  // is compared only when the same name comes from another address.
  if (state != playedName_ && playedState_->name() != state) return false;
  bool found = false;
  for (const std::shared_ptr<Engine::AnimationState>& each : animation.States()) {
    if (each == playedState_) {
      if (!each->enabled || each->weight != 1) return false;
      found = true;
    } else if (each->enabled || each->time != 0 || each->weight != 0) {
      return false;
    }
  }
  // False when the remembered state is no longer among the animation's states; Replay then looks
  // it up again.
  return found;
}

// Inline in the status check: the walk plays its state every logic frame, and once it plays,
// playing it again changes nothing.
inline void EnemyAI::PlayState(const char* state, bool crossFade) {
  Engine::Animation* animation = _Animation.Get();
  if (animation == nullptr) return;
  // A cross-fade skips this test, so each hit on a neutral object starts its Hit fade even if the
  // last one is still running.
  if (!crossFade && StillPlaying(*animation, state)) return;
  Replay(*animation, state, crossFade);
}

void EnemyAI::Replay(Engine::Animation& animation, const char* state, bool crossFade) {
  // Forgotten first, so that a missing clip, a cross-fade or a refused Play leaves nothing
  // remembered and the next plain PlayState goes through here again.
  playedAnimation_ = nullptr;
  // A model without the clip stays as it is (no warning every frame).
  if (!animation.HasState(state)) return;
  if (crossFade) {
    animation.CrossFade(state);
  } else if (animation.Play(state)) {
    playedAnimation_ = &animation;
    playedState_ = animation.GetState(state);
    // Only the pointer is kept, so the name must outlive the unit and its text must not change;
    // the callers in this class pass literals.
    playedName_ = state;
  }
}

inline void EnemyAI::CheckRun() {
  PlayState("Run", false);
  // Repeated every frame, which also sets a running unit walking again after a pause, when
  // UpdateFrameLogic had stopped its agent.
  if (agent) agent->isStopped = false;
}

void EnemyAI::CheckStatus() {
  switch (CurrentStatus) {
    case EnumEnemyStatus::Stand:
      if (agent) agent->isStopped = true;
      PlayState("Stand", false);
      WaitForStand();
      break;
    case EnumEnemyStatus::Run:
      CheckRun();
      break;
    case EnumEnemyStatus::Death:
      WaitForDeath();
      break;
    case EnumEnemyStatus::Attack:
      AttackCrystal();
      break;
    // These two have no action of their own: animation and agent stay as they were until another
    // status is set.
    case EnumEnemyStatus::Born:
    case EnumEnemyStatus::Running:
      break;
  }
}

// Unlike ChangeStatus, this does not act on the new status; the next status check does. The
// delayed switch to Run and the arrival use it so that neither can overwrite Death on a unit that
// is already out.
void EnemyAI::SetLiveStatus(EnumEnemyStatus status) {
  if (!leftPlay_) CurrentStatus = status;
}

void EnemyAI::ChangeStatus(EnumEnemyStatus status) {
  if (leftPlay_) return;
  CurrentStatus = status;
  CheckStatus();
}

void EnemyAI::ChangeHp(float value) {
  if (CurrentStatus == EnumEnemyStatus::Death || leftPlay_) return;
  if (IsNeutralTower) PlayState("Hit", true);
  Blood -= value;
  // The bar is updated before the death check because dying disposes of it. With 5 health and 8
  // damage it is given -3, and the unit dies inside this same call.
  if (Battle::BloodBar* bar = BloodBar.Get()) bar->UpdateBlood(Blood, BloodMax);
  if (Blood <= 0) {
    CurrentStatus = EnumEnemyStatus::Death;
    CheckStatus();
  }
}

void EnemyAI::ChangeHp(float value, const std::shared_ptr<TowerAI>& source) {
  // Tested here as well as in the other form, so a late hit on a dead unit cannot replace the
  // tower recorded for the kill. The source is stored before the damage because the death handling
  // runs inside that call. Damage without a source, such as a burn tick, leaves the earlier tower
  // in place.
  if (CurrentStatus == EnumEnemyStatus::Death || leftPlay_) return;
  LastHitBy = source;
  ChangeHp(value);
}

void EnemyAI::ShowAim() {
  if (IsNeutralTower) {
    // A marked neutral object gets a collider 10 high in place of the 1 that HideAim gives it; the
    // base stays 10 by 10.
    if (Engine::BoxCollider* collider = Collider.Get()) collider->size = {10, 10, 10};
  }
  if (Engine::SceneObject* marker = AimObj.Get()) {
    if (!marker->ActiveSelf()) marker->SetActive(true);
    return;
  }
  if (!OnceSymbol) return;
  // Cleared before the request, so the frames that pass while the asset loads do not ask for it
  // again. If the mark is removed meanwhile, the marker is still created, and the next frame's
  // HideAim hides it.
  OnceSymbol = false;
  AddressableManager::LoadAssetAsync("aim").Completed().Add(
      weak_from_this(), [](EnemyAI& self, const AddressableManager::TemplateHandle& handle) {
        Engine::SceneObject* owner = self.UnitObj.Get();
        if (owner == nullptr || self.leftPlay_ || !handle.Result()) return;
        self.AimObj = CloneTemplate(*handle.Result(), &owner->transform());
        self.AimObj->transform().SetLocalPosition(Engine::Vector3::zero());
      });
}

void EnemyAI::HideAim() {
  if (IsNeutralTower) {
    // The call that fetches the collider leaves its size alone; the next one flattens it.
    if (!Collider && UnitObj) {
      Collider = UnitObj->GetComponent<Engine::BoxCollider>();
    } else if (Engine::BoxCollider* collider = Collider.Get()) {
      collider->size = {10, 1, 10};
    }
  }
  Engine::SceneObject* marker = AimObj.Get();
  if (marker != nullptr && marker->ActiveSelf()) marker->SetActive(false);
}

Engine::Vector3 EnemyAI::DropPosition() const {
  const Engine::SceneObject* object = UnitObj.Get();
  return object ? object->transform().LocalPosition() : LogicPosition;
}

void EnemyAI::AttackCrystal() {
  if (leftPlay_) return;
  leftPlay_ = true;
  CurrentStatus = EnumEnemyStatus::Death;
  if (agent) agent->isStopped = true;
  // Read before the object is disposed of, since the drops at the end still need the place.
  const Engine::Vector3 position = DropPosition();
  if (BloodBar) DisposeObject(Engine::Ref<Engine::SceneObject>(&BloodBar->sceneObject()));
  DisposeObject(UnitObj);
  const std::shared_ptr<BattleController> battle = Controller();
  const table::MonsterDefine& define = MonsterDefinition();
  // An item carried by an ordinary enemy is paid out even when the enemy gets through, but a
  // boss's is not. WaitForDeath makes no such exception.
  const bool carries = ItemID != 0 && !define.IsBoss;
  if (carries && battle) {
    if (battle->GetRewardItem) battle->GetRewardItem(ItemID);
    Engine::Console::Log(Korvel::ToText(ItemID));
    battle->GetItems[ItemID] += 1;
  }
  // The list may hold the last reference. This one keeps the unit alive through the erase, because
  // the controller is then handed `this`.
  const std::shared_ptr<EnemyAI> self = shared_from_this();
  std::erase(BattleData::List_Enemy, self);
  if (battle) battle->KillByCrystal(MonsterId, this);
  // The coins are visuals: shown last, so a drop that fails cannot keep the unit in play.
  if (MapController* map = MapController::Instance.Get()) {
    map->DropRes(position, 2, 1);
    if (carries) map->DropRes(position, ItemID, 1);
  }
}

void EnemyAI::WaitForStand() {
  auto delay = std::make_shared<DelayDo>();
  // The queued action links to the unit weakly, and SetLiveStatus ignores it if the unit has left
  // play in the meantime.
  delay->Init(kStandSeconds, Engine::OwnedCall(weak_from_this(), [](EnemyAI& self) {
                self.SetLiveStatus(EnumEnemyStatus::Run);
              }));
  if (_ActionManager) _ActionManager->AddAction(delay);
}

void EnemyAI::WaitForRun() {
  if (agent) agent->isStopped = false;
}

void EnemyAI::WaitForDeath() {
  if (leftPlay_) return;
  leftPlay_ = true;
  const std::shared_ptr<BattleController> battle = Controller();
  // The unit leaves the list one action update later, whatever happens after this.
  auto leave = std::make_shared<DelayDo>();
  leave->Init(kLeaveSeconds, Engine::OwnedCall(weak_from_this(), [](EnemyAI& self) {
                // Keeps the unit alive past the erase, as UnitObj is still read on the last line.
                const std::shared_ptr<EnemyAI> held = self.shared_from_this();
                std::erase(BattleData::List_Enemy, held);
                if (!self.IsNeutralTower) DisposeObject(self.UnitObj);
              }));
  if (_ActionManager) _ActionManager->AddAction(leave);

  if (IsNeutralTower) {
    if (battle) battle->KillNeutralTowerBy(MonsterId);
    if (BloodBar) DisposeObject(Engine::Ref<Engine::SceneObject>(&BloodBar->sceneObject()));
    // The map is told by cell to remove the object, which is why the delayed action above disposes
    // of UnitObj for walking enemies only.
    if (MapController* map = MapController::Instance.Get()) map->DestoryNeutralTower(Pos);
    return;
  }

  if (battle) battle->KillByTower(MonsterId, this);
  if (ItemID != 0 && battle) {
    if (battle->GetRewardItem) battle->GetRewardItem(ItemID);
    battle->GetItems[ItemID] += 1;
  }
  if (agent) agent->isStopped = true;
  if (BloodBar) DisposeObject(Engine::Ref<Engine::SceneObject>(&BloodBar->sceneObject()));
  DisposeObject(AimObj);
  // The rest are visuals: shown last, so one that fails cannot keep the unit in play.
  const Engine::Vector3 position = DropPosition();
  PlayDeadAudio();
  // UnitObj is still there at this point, as its disposal waits in the queued action.
  if (EffectCtr) EffectCtr->PlayDeadEffect();
  if (MapController* map = MapController::Instance.Get()) {
    if (ItemID != 0) map->DropRes(position, ItemID, 1);
    // A boss carrying item 7 leads to DropRes with (7, 1), (1, 1) and (2, 6); an ordinary enemy
    // without an item only to (2, 1).
    if (MonsterDefinition().IsBoss) {
      map->DropRes(position, 1, 1);
      map->DropRes(position, 2, 6);
    } else {
      map->DropRes(position, 2, 1);
    }
  }
}

void EnemyAI::PlayDeadAudio() {
  if (IsNeutralTower) return;
  Korvel::Audio::AudioManager::Instance()->PlayOneShotName(MonsterDefinition().SoundDie);
}

// UpdateFrameLogic already counts through CountAudio, so calling this in the same frame would
// count that frame twice.
void EnemyAI::UpdateAudio() {
  if (IsNeutralTower || Paused()) return;
  CountAudio();
}

void EnemyAI::CountAudio() {
  m_audioTimeTemp += BattleData::FixFrameLen;
  if (m_audioTimeTemp < AudioRefreshTime) return;
  // Reset before the list is looked at, so a monster without sounds looks up its row once per
  // period and not every frame.
  m_audioTimeTemp = 0;
  const std::vector<std::string>& sounds = MonsterDefinition().SoundLive;
  if (sounds.empty()) return;
  // Relies on the integer Range leaving out its upper bound: with three sounds the index is 0, 1
  // or 2.
  const auto pick = static_cast<std::size_t>(
      BattleData::CosmeticRandom.Range(0, static_cast<int>(sounds.size())));
  Korvel::Audio::AudioManager::Instance()->PlayOneShotName(sounds[pick]);
}

}  // namespace Battle
