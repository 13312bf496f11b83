/*
 * Runs one battle from loading its scene to the final report, driven by the engine's end-of-frame
 * event. On each frame Advance moves a stage machine through the scene, the map and the templates;
 * Begin then creates the Record, attaches the callbacks and starts the first wave. From there the
 * logic frames do the work: journal callbacks fill the Record, planned actions go in before a
 * logic frame and trace entries are taken after it. Meanwhile Advance watches for a fault, a
 * decision or a pause, and lets the last effects settle before it finishes.
 */
#include "battle/sim/battle_session.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "base/ordered_map.h"
#include "base/text.h"
#include "battle/field/action_manager.h"
#include "battle/field/base_action.h"
#include "battle/field/battle_controller.h"
#include "battle/field/battle_data.h"
#include "battle/field/battle_update.h"
#include "battle/field/map_controller.h"
#include "battle/field/table_text.h"
#include "battle/field/hexagon.h"
#include "battle/sim/battle_content.h"
#include "battle/sim/battle_player.h"
#include "battle/units/bullet_ai.h"
#include "battle/units/enemy_ai.h"
#include "battle/units/tower_ai.h"
#include "engine/owned_call.h"
#include "engine/random.h"
#include "engine/rect_transform.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/tween.h"
#include "table/config.h"

namespace Battle {
namespace {

using Json = nlohmann::ordered_json;

// How long a decided battle's last effects (flying coins and icons, numbers) may take.
constexpr float kSettleSeconds = 30;
// Rendered time beyond the game time limit after which a run that cannot advance stops.
constexpr float kStallSeconds = 60;

// The templates a battle asks for besides its monsters' models, effects and brushes.
const char* const kBattleTemplates[] = {"bloodbar", "aim", "crystalcoin", "goldcoin", "Item", "Crit",
                                        "bshit", "laserhit1a", "laserhit1b", "laserhit1c"};

// The decimal serial, the same text EnemiesJson writes, so an event can be matched to its entry in
// the enemy list.
std::string EnemyName(const EnemyAI& enemy) { return std::to_string(enemy.EnemyNum); }

Json EnemyOrNull(const EnemyAI* enemy) { return enemy ? Json(EnemyName(*enemy)) : Json(nullptr); }

}  // namespace

// What the battle's callbacks write and the report reads. The session shares ownership of it so
// that callbacks can refer to it weakly, and it refers to the battle weakly in turn, so neither
// keeps the other alive.
struct BattleSession::Record {
  explicit Record(bool listEvents) : report(listEvents) {}

  struct TowerStats {
    // Serves only as an identity to compare with and is not dereferenced through this entry. A
    // later tower may get the same address, which is why Tower() also asks for an entry not yet
    // removed.
    const TowerAI* tower = nullptr;
    std::string name;
    std::int32_t towerId = 0;
    std::int32_t level = 0;
    Engine::Vector2 cell;
    std::int32_t placedFrame = 0;
    // Below zero while the tower stands; the report then shows null.
    std::int32_t removedFrame = -1;
    std::int32_t shots = 0;
    std::int32_t hits = 0;
    float damage = 0;
    std::int32_t crits = 0;
    std::int32_t kills = 0;
  };
  struct EnemyStats {
    std::int32_t monster = 0;
    std::int32_t path = 0;
    float hp = 0;
    std::int32_t enterFrame = 0;
    // Below zero while the enemy is in play. EnemyEnded relies on this to accept only the first
    // ending.
    std::int32_t endFrame = -1;
    const char* outcome = "alive";
    float damageTaken = 0;
  };

  BattleReport report;
  std::weak_ptr<BattleController> battle;
  std::string result = "unfinished";
  bool decided = false;
  std::vector<TowerStats> towers;
  Korvel::OrderedMap<std::int32_t, EnemyStats> enemies;
  Json trace = nullptr;

  // The controller's logic frame count, used to stamp events, or 0 once the controller is gone.
  std::int32_t Frame() const {
    const std::shared_ptr<BattleController> held = battle.lock();
    return held ? held->LogicFrameCount : 0;
  }
  // The first result stands. A won battle is paused, as its victory screen would stop it.
  void Decide(const char* outcome) {
    if (decided) return;
    decided = true;
    result = outcome;
    // The result is set before this test, so the call that decides a win is also the one that
    // pauses. A loss is not paused from here, and its bullets may go on flying while the session
    // settles.
    if (const std::shared_ptr<BattleController> held = battle.lock(); held && result == "won") held->Pause();
  }
  // Prefers the wave the enemy came with, since it can outlive that wave: an enemy of wave 2 that
  // dies during wave 3 counts for wave 2. Without an enemy the current wave is the best available
  // answer.
  std::int32_t WaveOf(const EnemyAI* enemy) const {
    if (enemy) return enemy->SpawnWave;
    const std::shared_ptr<BattleController> held = battle.lock();
    return held ? held->CurrentWave : 0;
  }
  // The standing tower's figures (the newest entry of a tower not yet removed).
  TowerStats* Tower(const TowerAI* tower) {
    if (tower == nullptr) return nullptr;
    for (auto it = towers.rbegin(); it != towers.rend(); ++it) {
      if (it->tower == tower && it->removedFrame < 0) return &*it;
    }
    return nullptr;
  }
  // The first ending stands. A second report for the same serial, or one for an enemy that never
  // got an entry, changes nothing.
  void EnemyEnded(const EnemyAI* enemy, const char* outcome) {
    if (enemy == nullptr) return;
    if (EnemyStats* stats = enemies.Find(enemy->EnemyNum); stats && stats->endFrame < 0) {
      stats->endFrame = Frame();
      stats->outcome = outcome;
    }
  }
  Json TowersJson() const {
    Json list = Json::array();
    for (const TowerStats& t : towers) {
      list.push_back({{"name", t.name},
                      {"TowerId", t.towerId},
                      {"level", t.level},
                      {"cell", {static_cast<int>(t.cell.x), static_cast<int>(t.cell.y)}},
                      {"placedFrame", t.placedFrame},
                      {"removedFrame", t.removedFrame < 0 ? Json(nullptr) : Json(t.removedFrame)},
                      {"shots", t.shots},
                      {"hits", t.hits},
                      {"damage", JsonNumber(t.damage)},
                      {"crits", t.crits},
                      {"kills", t.kills}});
    }
    return list;
  }
  Json EnemiesJson() const {
    Json list = Json::array();
    for (const auto& [serial, e] : enemies) {
      list.push_back({{"enemy", std::to_string(serial)},
                      {"monster", e.monster},
                      {"path", e.path},
                      {"hp", JsonNumber(e.hp)},
                      {"enterFrame", e.enterFrame},
                      {"endFrame", e.endFrame < 0 ? Json(nullptr) : Json(e.endFrame)},
                      {"outcome", e.outcome},
                      {"damageTaken", JsonNumber(e.damageTaken)}});
    }
    return list;
  }
};


namespace {

// The scripts' part inside the logic frame: a wave whose timetable is empty never ends by
// itself, so it is ended through the wave check; and the run's game time ends in a logic
// frame, whatever the rendering rate.
class ScriptWatch final : public BaseAction {
 public:
  ScriptWatch(std::weak_ptr<BattleController> battle, std::int32_t logicFrameLimit)
      : battle_(std::move(battle)), limit_(logicFrameLimit) {}

  void UpdateLogic() override {
    const std::shared_ptr<BattleController> battle = battle_.lock();
    if (!battle) return;
    // Both conditions are needed: with a total of 0 and nothing queued, no kill or arrival can
    // come that would bring about the check.
    if (battle->StartSpawn && battle->WaveTotalCount == 0 && battle->OneWaveSpawn.empty()) {
      battle->CheckWave(true);
    }
    // Pausing is the signal to the Playing stage, which ends the run when it sees PauseGame. If
    // nothing was decided by then, the result stays "unfinished".
    if (battle->LogicFrameCount >= limit_) battle->Pause();
  }

 private:
  std::weak_ptr<BattleController> battle_;
  std::int32_t limit_;
};

}  // namespace

// Frames a set-up stage may wait for its loads.
constexpr int kSetupFrameLimit = 600;

std::shared_ptr<BattleSession> BattleSession::Open(std::int32_t chapter, BattleRunOptions options,
                                                   Engine::LoadSceneMode mode) {
  // The session has to be owned by a shared pointer before the hook is added, because the hook
  // takes a weak one. That is why subscribing happens here and not in the constructor.
  std::shared_ptr<BattleSession> session(new BattleSession(chapter, options, mode));
  const std::weak_ptr<BattleSession> owner = session;
  session->frameHook_ = Engine::Runtime::FrameEnded.Add(Engine::OwnedCall(owner, [](BattleSession& held) {
    // A fault ends the session and stays with it; the frame loop goes on.
    try {
      held.Advance();
    } catch (...) {
    }
  }));
  return session;
}

BattleSession::BattleSession(std::int32_t chapter, BattleRunOptions options, Engine::LoadSceneMode mode)
    : options_(options), chapter_(chapter), mode_(mode) {
  if (options_.fps < 1) throw std::invalid_argument("the frame rate must be at least 1");
  // Written as a negation so that NaN is refused as well: NaN > 0 is false, but so is NaN <= 0,
  // which would let it through.
  if (!(options_.maxSeconds > 0)) throw std::invalid_argument("the game time limit must be above 0");
  // The map's random brushes and ground draw from the engine's generator, the battle from its
  // own streams; one seed fixes them all.
  Engine::Random::InitState(options_.seed);
  BattleData::SeedRandom(options_.seed);
  // Requested after seeding, so that random draws made while the scene and the map load already
  // follow the seed. The stages advance only once frames end.
  scene_ = Engine::AssetLoader::Main().LoadSceneAsync(kBattleScene, mode_);
}

// Ends the battle but leaves the scene loaded; unloading is Close's part. The steps check their
// own state, so destroying a closed session repeats nothing.
BattleSession::~BattleSession() {
  Retire();
  Unsubscribe();
  // The completion mode belongs to the main loader, which outlives this session, so it must not
  // stay changed for later users.
  if (completionChanged_) Engine::AssetLoader::Main().SetDefaultCompletion(Engine::AssetCompletion::NextFrame);
}

// Zero means not subscribed, so a second call does nothing. This also runs from inside the hook
// itself, when a stage finishes or faults, so FrameEnded has to cope with a removal while it is
// being raised.
void BattleSession::Unsubscribe() {
  if (frameHook_ != 0) Engine::Runtime::FrameEnded.Remove(frameHook_);
  frameHook_ = 0;
}

std::string BattleSession::FaultText() const {
  if (!fault_) return {};
  try {
    // An exception pointer cannot be read directly; rethrowing it is the way to its message.
    std::rethrow_exception(fault_);
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}

const std::string& BattleSession::Result() const {
  // Static because a reference is returned and there is no record to refer to before Begin.
  static const std::string unfinished = "unfinished";
  return record_ ? record_->result : unfinished;
}

// Zero when the tables have no such chapter.
std::int32_t BattleSession::WaveCount() const {
  const table::CheckpointDefine* checkpoint = BattleTables().GetCheckpointById(chapter_);
  return checkpoint ? checkpoint->WaveNum : 0;
}

BattlePlan BattleSession::PlayedPlan() const {
  BattlePlan played = player_ ? player_->Played() : BattlePlan{};
  if (options_.plan) {
    // The plan's own actions first, then what the automatic player added.
    std::vector<BattlePlanAction> all = options_.plan->actions;
    all.insert(all.end(), played.actions.begin(), played.actions.end());
    // Has to be stable: within one frame the plan's actions stay ahead of the automatic ones, the
    // order in which Play applies them. Plan frames 5 and 9 with automatic frames 5 and 7 become 5
    // (plan), 5 (automatic), 7, 9.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
    played.actions = std::move(all);
  }
  played.chapter = chapter_;
  played.expect = Result();
  // The option also takes precedence in Begin, so the replay starts with the gold this battle was
  // given.
  if (options_.gold) played.gold = *options_.gold;
  return played;
}

MapController* BattleSession::Map() const { return map_.Get(); }

void BattleSession::Retire() {
  // Runs at most once, though both Close and the destructor call it. Before the scene has supplied
  // a battle it does nothing and leaves retired_ unset.
  if (retired_ || !battle_) return;
  retired_ = true;
  // The scripts' part at the end of a battle: towers end their beams and timed actions, and
  // bullets still flying are removed, which also lets go of the enemies they hold.
  for (const std::shared_ptr<TowerAI>& tower : std::vector<std::shared_ptr<TowerAI>>(BattleData::List_Tower)) {
    if (tower) tower->Retire();
  }
  // Walks a copy, so the loop does not depend on List_Bullet staying unchanged while a bullet is
  // being removed. The shared pointers in the copy also keep each bullet alive until the loop is
  // done.
  for (const std::shared_ptr<BulletAI>& bullet : std::vector<std::shared_ptr<BulletAI>>(BattleData::List_Bullet)) {
    if (bullet && !bullet->Removed()) bullet->DestoryBullet();
  }
}

void BattleSession::Close() {
  Retire();
  Unsubscribe();
  if (completionChanged_) Engine::AssetLoader::Main().SetDefaultCompletion(Engine::AssetCompletion::NextFrame);
  completionChanged_ = false;
  // A finished session keeps its stage. Any other becomes Failed without a stored fault, and
  // Advance then returns at once.
  if (stage_ != Stage::Finished) stage_ = Stage::Failed;
  // Only a scene that was added beside others is unloaded here, and only after a successful load,
  // since otherwise the result holds no scene.
  if (mode_ == Engine::LoadSceneMode::Additive && scene_.IsDone() &&
      scene_.Status() == Engine::AsyncOperationStatus::Succeeded) {
    if (Engine::Scene* scene = scene_.Result().scene()) Engine::SceneManager::UnloadScene(*scene);
  }
}

void BattleSession::CountWait(const char* what) {
  // The count rises before the test, so 599 frames may pass waiting and the 600th throws. The
  // stage machine resets it before the map and the template loads, which gives each of them the
  // full allowance.
  if (++waitFrames_ >= kSetupFrameLimit) {
    throw BattleStageError(Korvel::Format("{0} did not finish within {1} frames", what, kSetupFrameLimit));
  }
}

void BattleSession::Advance() {
  if (stage_ == Stage::Finished || stage_ == Stage::Failed) return;
  try {
    // Stages that need no frame between them run back to back; false ends the work for this frame.
    while (AdvanceStage()) {
    }
  } catch (...) {
    // The fault is stored before it is rethrown, because the frame hook swallows the exception.
    // BattleRun::StepFrame finds it through Fault() and throws it again for its caller.
    fault_ = std::current_exception();
    stage_ = Stage::Failed;
    Unsubscribe();
    throw;
  }
}

// One step of the stage machine; true when the next stage may start without another frame.
bool BattleSession::AdvanceStage() {
  Engine::AssetLoader& loader = Engine::AssetLoader::Main();
  switch (stage_) {
    case Stage::LoadingScene:
      if (!scene_.IsDone()) {
        CountWait("loading the battle scene");
        return false;
      }
      if (scene_.Status() != Engine::AsyncOperationStatus::Succeeded) {
        throw BattleStageError("the battle scene did not load: " + scene_.OperationException().message);
      }
      stage_ = Stage::SceneStarting;  // the scene's components run their first frame
      return false;
    case Stage::SceneStarting: {
      map_ = MapController::Instance;
      if (!map_) throw BattleStageError("the battle scene has no MapController");
      BattleUpdate* driver = BattleUpdate::Instance.Get();
      if (driver == nullptr) throw BattleStageError("the battle scene has no BattleUpdate");
      battle_ = driver->_BattleController;
      map_->LoadMap(chapter_);
      waitFrames_ = 0;
      stage_ = Stage::LoadingMap;
      // If LoadMap left nothing pending, the next stage can pass in this same frame.
      return true;
    }
    case Stage::LoadingMap:
      // This counts the main loader's pending requests, not just the map's, so another load in
      // progress also holds the stage back.
      if (loader.PendingCount() != 0) {
        CountWait("loading the map");
        return false;
      }
      stage_ = Stage::MapStarting;  // late subscribers and the cells' first frame
      return false;
    case Stage::MapStarting:
      waitFrames_ = 0;
      // The wait count was cleared just before, and the requests made here are waited for in the
      // next stage.
      if (options_.preload) Preload();
      stage_ = Stage::Preloading;
      return true;
    case Stage::Preloading:
      if (options_.preload) {
        if (loader.PendingCount() != 0) {
          CountWait("loading the battle's templates");
          return false;
        }
        // Switched only after the templates have arrived. From now on a request for a loaded
        // template completes at once rather than on a later rendered frame, which would tie the
        // battle's course to the frame rate.
        loader.SetDefaultCompletion(Engine::AssetCompletion::AtOnceWhenLoaded);
        // Tells Close and the destructor that there is a mode to put back.
        completionChanged_ = true;
      }
      Begin();
      stage_ = Stage::Playing;
      return false;
    // Both stages share one body: record_->decided, not the stage, selects the branch, and the
    // stage follows it.
    case Stage::Playing:
    case Stage::Settling: {
      renderedFrames_ += 1;
      // The controller keeps its first error as text instead of throwing it through the engine's
      // frame. Checking here turns it into the session's fault, ahead of any decision made in the
      // same frame.
      if (!battle_->FirstError.empty()) throw BattleRunError(battle_->FirstError);
      bool over = false;
      if (record_->decided) {
        stage_ = Stage::Settling;
        settleFrames_ += 1;
        // Effects that do not settle cannot hold the run open for ever: at 60 frames a second the
        // wait ends after 30 * 60 = 1800 rendered frames.
        over = Settled() || settleFrames_ >= static_cast<std::int64_t>(kSettleSeconds * options_.fps);
      } else {
        // The logic pauses itself at the time limit (ScriptWatch); rendered time is a safety net.
        const auto stall = static_cast<std::int64_t>((options_.maxSeconds + kStallSeconds) * options_.fps);
        // A pause without a decision ends the run as it stands. With maxSeconds 600 at 30 frames a
        // second, the net catches a battle that no longer advances after (600 + 60) * 30 = 19800
        // rendered frames.
        over = battle_->PauseGame || renderedFrames_ >= stall;
      }
      if (over) {
        stage_ = Stage::Finished;
        // Only the frame hook goes. The record and the battle stay, so Report still works on a
        // finished session.
        Unsubscribe();
      }
      return false;
    }
    case Stage::Finished:
    case Stage::Failed:
      return false;
  }
  return false;
}

void BattleSession::Begin() {
  // Optional: without a Canvas or its Crit child, Trans_Crit is left as it was. When it is set,
  // Settled waits for the numbers shown beneath it.
  if (Engine::Ref<Engine::SceneObject> canvas = Engine::SceneObject::Find("Canvas")) {
    if (Engine::Transform* crit = canvas->transform().Find("Crit")) {
      battle_->Trans_Crit = dynamic_cast<Engine::RectTransform*>(crit);
    }
  }
  battle_->InitBattleInfo(chapter_);
  record_ = std::make_shared<Record>(options_.events);
  record_->battle = battle_;
  // Comes after InitBattleInfo and before the first wave, so that the record sees the battle from
  // its first event.
  Watch();
  if (options_.plan || options_.autoPlay) {
    BattleUpdate* driver = BattleUpdate::Instance.Get();
    if (driver == nullptr) throw BattleStageError("the battle scene has no BattleUpdate");
    // The option wins over the plan's own amount, and 100 is used when neither gives one. A plan
    // with 250 and no option starts with 250.
    const std::int32_t gold = options_.gold.value_or(options_.plan && options_.plan->gold ? *options_.plan->gold : 100);
    player_ = std::make_shared<BattlePlayer>(*battle_, *map_, *driver, gold);
    Play();
  }
  if (options_.trace) StartTrace();
  // Limits beyond the frame counter's range mean no limit.
  const double limitFrames =
      std::ceil(static_cast<double>(options_.maxSeconds) / static_cast<double>(BattleData::FixFrameLen));
  // The limit was rounded up, so a part of a frame still counts: 1.01 seconds at 0.04 a frame is
  // 25.25, giving 26 frames. The range test has to precede the cast, because converting a double
  // that does not fit an integer is undefined.
  const std::int32_t limit = limitFrames < static_cast<double>(std::numeric_limits<std::int32_t>::max())
                                 ? static_cast<std::int32_t>(limitFrames)
                                 : std::numeric_limits<std::int32_t>::max();
  scriptActions_ = std::make_shared<ActionManager>();
  scriptActions_->AddAction(std::make_shared<ScriptWatch>(battle_, limit));
  // Hung into the main manager so that ScriptWatch is updated with the battle's logic rather than
  // with rendering.
  BattleData::_ActionMainManager->AddActionManager(scriptActions_);
  // Last, because it starts the first wave: callbacks, player, trace and time limit have to be
  // attached by then.
  battle_->SpawnEnemy();
}

nlohmann::ordered_json BattleSession::Report() const {
  // "plan" is also picked when there is neither plan nor automatic player, but then no player
  // exists and the mode is not written.
  return Report(options_.autoPlay ? (options_.plan ? "plan+auto" : "auto") : "plan");
}

// Labels any player as "plan". An automatic battle's own Report says "auto", while a replay of its
// PlayedPlan says "plan", so their digests would differ by that word even for identical battles.
nlohmann::ordered_json BattleSession::ReplayReport() const { return Report(player_ ? "plan" : nullptr); }

nlohmann::ordered_json BattleSession::Report(const char* mode) const {
  // The record comes into being in Begin, so a session still loading has nothing to report.
  if (!record_) throw std::logic_error("the battle has not begun");
  Json player = nullptr;
  if (player_) {
    player = {{"mode", mode}, {"gold", player_->StartingGold()}, {"spent", player_->Spent()}};
  }
  // The method is const, yet it writes through the record pointer: the unit lists are replaced on
  // each call, so a repeated report shows the current figures.
  record_->report.Units(std::move(player), record_->TowersJson(), record_->EnemiesJson());
  return record_->report.Build(*battle_, chapter_, map_ ? map_->MapId : 0, options_.seed, record_->result);
}

void BattleSession::Preload() {
  const table::Config& tables = BattleTables();
  // A set, because many table rows share a model; each key is requested once, and in sorted order.
  std::set<std::string> keys(std::begin(kBattleTemplates), std::end(kBattleTemplates));
  for (const auto& monster : tables.Monster) keys.insert(monster.Model);
  for (const auto& effect : tables.Effect) keys.insert(effect.EffectModel);
  for (const auto& brush : tables.Brush) {
    keys.insert(brush.Model);
    keys.insert(brush.Effect);
  }
  // Towers and their bullets and effects, in the variants a slowing or burning tower picks.
  for (const auto& tower : tables.Tower) keys.insert(tower.Model);
  for (const auto& bullet : tables.Bullet) {
    // Each model is tried with three suffixes: "arrow" gives "arrowa", "arrowb" and "arrowc".
    // Variants that do not exist are dropped by the catalog test below.
    for (const char* variant : {"a", "b", "c"}) keys.insert(bullet.Model + variant);
  }
  for (const auto& effect : tables.BulletEffect) {
    for (const char* variant : {"a", "b", "c"}) keys.insert(effect.EffectModel + variant);
  }
  keys.insert("radius");
  keys.erase("");
  Engine::AssetLoader& loader = Engine::AssetLoader::Main();
  for (const std::string& key : keys) {
    // Only what the catalog has: a missing template fails when the battle asks for it.
    if (loader.Catalog().Find(Engine::AssetKind::Template, key) == nullptr) continue;
    // The Preloading stage waits through the loader's pending count, not through these handles.
    preloaded_.push_back(AddressableManager::LoadAssetAsync(key));
  }
}


void BattleSession::Play() {
  // Each action goes in before its logic frame, whatever the rendering rate; actions of a
  // frame that never runs (the battle ended first) are not applied.
  const std::weak_ptr<BattlePlayer> player = player_;
  // Weak, because the callback is stored in the battle's journal and should not extend the life of
  // the player or the record.
  const std::weak_ptr<Record> owner = record_;
  // The position of the next planned action. It sits behind a shared pointer because captures of a
  // non-mutable lambda are const, and so that copies of the callback advance one common position.
  auto next = std::make_shared<std::size_t>(0);
  // A constant copy of its own, so the callback does not reach back into the session's options.
  const std::shared_ptr<const BattlePlan> plan =
      options_.plan ? std::make_shared<const BattlePlan>(*options_.plan) : nullptr;
  const bool autoPlay = options_.autoPlay;
  battle_->Journal.LogicFrameStarting.Add([player, owner, next, plan, autoPlay] {
    const std::shared_ptr<BattlePlayer> hands = player.lock();
    const std::shared_ptr<Record> record = owner.lock();
    if (!hands || !record) return;
    // The count still shows the previous frame when LogicFrameStarting is raised, hence the 1.
    const std::int32_t frame = record->Frame() + 1;
    // Actions with an earlier frame, even 0 or below, are applied at the first chance rather than
    // skipped. The plan must be in ascending order: with frames 3, 8, 5 the last one waits behind
    // the 8.
    while (plan && *next < plan->actions.size() && plan->actions[*next].frame <= frame) {
      const BattlePlanAction& action = plan->actions[*next];
      *next += 1;
      const std::string refused = hands->Apply(action);
      // Refused drops reach the report through the journal's TowerRefused.
      if (!refused.empty() && action.kind != "place" && action.kind != "card") {
        // Stamped with frame - 1, which is what Frame() gives other events at this moment: an
        // action meant for frame 42 that is refused on time is listed under 41.
        record->report.Event(frame - 1, "actionRefused", {{"do", action.kind}, {"reason", refused}});
      }
    }
    // After the plan's actions, so the automatic player decides on the field as the plan left it.
    if (autoPlay) hands->Auto(frame);
  });
}


// Connects the battle to the record in two ways: the controller's slots are assigned, which
// replaces any handler already there, while journal callbacks are added beside others. Figures for
// waves, towers and enemies are kept whether or not events are listed.
void BattleSession::Watch() {
  const std::weak_ptr<Record> owner = record_;
  BattleController& battle = *battle_;
  battle.CrystalDestory = Engine::OwnedCall(owner, [](Record& record, std::int32_t reason) {
    record.report.Event(record.Frame(), "crystalDestory", {{"reason", reason}});
    record.Decide(reason == 3 ? "gaveUp" : "lost");
  });
  battle.PassGame = Engine::OwnedCall(owner, [](Record& record) {
    record.report.Event(record.Frame(), "passGame");
    // The event is listed even when the battle was decided before; Decide then ignores the new
    // outcome. A battle already lost stays "lost" although "passGame" appears among its events.
    record.Decide("won");
  });
  battle.LevelUp = Engine::OwnedCall(owner, [](Record& record) {
    const std::shared_ptr<BattleController> held = record.battle.lock();
    record.report.Event(record.Frame(), "levelUp", {{"level", held ? held->CurrentCrystalLevel : 0}});
  });
  battle.NextWave = Engine::OwnedCall(owner, [](Record& record) {
    const std::shared_ptr<BattleController> held = record.battle.lock();
    record.report.Event(record.Frame(), "nextWave", {{"wave", held ? held->CurrentWave : 0}});
  });
  battle.KillNeutralTower = Engine::OwnedCall(owner, [](Record& record, std::int32_t item, std::int32_t number) {
    record.report.Event(record.Frame(), "killNeutralTower", {{"item", item}, {"number", number}});
  });
  battle.GetRewardItem = Engine::OwnedCall(owner, [](Record& record, std::int32_t item) {
    record.report.Event(record.Frame(), "rewardItem", {{"item", item}});
  });
  // The floating number still shows: the scripts would keep the controller's own.
  battle.CritNum = Engine::OwnedCall(owner, [](Record& record, std::int32_t number, Engine::Vector3 position) {
    record.report.Event(record.Frame(), "crit", {{"number", number}});
    if (const std::shared_ptr<BattleController> held = record.battle.lock()) held->ShowUICrit(number, position);
  });
  // Towers are placed and removed only by a player's inputs.
  battle.SelectTower = [](std::int32_t, std::int32_t, Engine::Vector3) {};
  battle.DestoryTower = [](std::int32_t, std::int32_t, std::int32_t) {};

  BattleJournal& journal = battle.Journal;
  journal.WaveStarted.Add(Engine::OwnedCall(owner, [](Record& record, std::int32_t wave) {
    // Has to come before the wave's spawns, kills and arrivals, since the counts look for an
    // existing entry and drop the call without one.
    record.report.WaveStarted(wave, record.Frame());
  }));
  journal.SpawnReleased.Add(Engine::OwnedCall(owner, [](Record& record, const MonsterOnSpwan& spawn, std::int32_t wave) {
    // Counted on release, and EnemyLost takes nothing back. With 4 released, 1 lost, 2 killed and
    // 1 arrived, the wave shows 4 spawned but only 3 ended.
    record.report.CountSpawn(wave);
    record.report.Event(record.Frame(), "spawn",
                        {{"wave", wave}, {"monster", spawn.MonsterId}, {"path", spawn.PathID}, {"item", spawn.itemId}});
  }));
  journal.EnemyEntered.Add(Engine::OwnedCall(owner, [](Record& record, const EnemyAI& enemy, const MonsterOnSpwan& spawn) {
    Record::EnemyStats stats;
    stats.monster = enemy.MonsterId;
    stats.path = spawn.PathID;
    // The blood at entry stands as "hp" in the report; later hits add to damageTaken and leave it
    // alone.
    stats.hp = enemy.Blood;
    stats.enterFrame = record.Frame();
    record.enemies.Insert(enemy.EnemyNum, stats);
    record.report.Event(record.Frame(), "enter",
                        {{"enemy", EnemyName(enemy)}, {"monster", enemy.MonsterId}, {"path", spawn.PathID},
                         {"hp", JsonNumber(enemy.Blood)}});
  }));
  journal.EnemyLost.Add(Engine::OwnedCall(
      owner, [](Record& record, const MonsterOnSpwan& spawn, std::int32_t, const std::string& error) {
        record.report.Event(record.Frame(), "leave",
                            {{"monster", spawn.MonsterId}, {"path", spawn.PathID}, {"error", error}});
      }));
  journal.EnemyKilled.Add(Engine::OwnedCall(owner, [](Record& record, const EnemyAI* enemy, std::int32_t monster) {
    record.report.CountKill(record.WaveOf(enemy));
    record.EnemyEnded(enemy, "killed");
    Json by = nullptr;
    if (enemy) {
      // The kill goes to the tower that hit last. If that tower no longer exists or has no object,
      // "by" stays null and no tower is credited.
      if (const std::shared_ptr<TowerAI> tower = enemy->LastHitBy.lock(); tower && tower->TowerObj) {
        by = tower->TowerObj->Name();
        // Finds standing towers only, so one already removed can still be named in the event
        // without gaining the kill.
        if (Record::TowerStats* stats = record.Tower(tower.get())) stats->kills += 1;
      }
    }
    record.report.Event(record.Frame(), "kill", {{"enemy", EnemyOrNull(enemy)}, {"monster", monster}, {"by", by}});
  }));
  journal.TowerSet.Add(Engine::OwnedCall(owner, [](Record& record, const TowerAI& tower) {
    const std::string name = "tower" + std::to_string(tower.Id);
    // Reports and kills name the tower by its instance id.
    if (tower.TowerObj) tower.TowerObj->SetName(name);
    Record::TowerStats stats;
    stats.tower = &tower;
    stats.name = name;
    stats.towerId = tower.TowerId;
    stats.level = tower.TowerLv;
    stats.cell = tower.PosXY;
    // The first logic frame it stands in: towers come between logic frames.
    stats.placedFrame = record.Frame() + 1;
    // Appending may move the entries, so a pointer from Tower() must not be kept from one callback
    // to the next.
    record.towers.push_back(stats);
    record.report.Event(record.Frame(), "towerSet",
                        {{"tower", name}, {"TowerId", tower.TowerId}, {"level", tower.TowerLv},
                         {"cell", {static_cast<int>(tower.PosXY.x), static_cast<int>(tower.PosXY.y)}}});
  }));
  journal.TowerRefused.Add(Engine::OwnedCall(owner, [](Record& record, std::int32_t towerId, const std::string& reason) {
    record.report.Event(record.Frame(), "towerRefused", {{"TowerId", towerId}, {"reason", reason}});
  }));
  journal.TowerRemoved.Add(Engine::OwnedCall(owner, [](Record& record, const TowerAI& tower) {
    // Looked up before the removal is noted, because Tower() no longer finds the entry afterwards.
    Record::TowerStats* stats = record.Tower(&tower);
    record.report.Event(record.Frame(), "towerRemoved", {{"tower", stats ? Json(stats->name) : Json(nullptr)}});
    // The first logic frame it is absent from, to match placedFrame. Placed after frame 10 and
    // removed after frame 25 gives 11 and 26: it stood for 15 frames.
    if (stats) stats->removedFrame = record.Frame() + 1;
  }));
  journal.Shot.Add(Engine::OwnedCall(owner, [](Record& record, const TowerAI& tower, std::int32_t bullets) {
    Record::TowerStats* stats = record.Tower(&tower);
    // One per call, however many bullets leave: a volley of three adds 1 here and shows 3 in the
    // event.
    if (stats) stats->shots += 1;
    // The test comes before the JSON is built, which spares that work on these frequent events;
    // the counters above must not depend on it.
    if (record.report.Listing()) record.report.Event(record.Frame(), "shot", {{"tower", stats ? Json(stats->name) : Json(nullptr)}, {"bullets", bullets}});
  }));
  journal.Hit.Add(Engine::OwnedCall(owner, [](Record& record, const TowerAI* tower, const EnemyAI& enemy, float damage,
                                               bool crit, float dealt) {
    // Null for a hit without a tower, and for one from a tower already removed. The enemy's damage
    // below is counted all the same.
    Record::TowerStats* stats = record.Tower(tower);
    if (stats) {
      stats->hits += 1;
      stats->damage += dealt;
      stats->crits += crit ? 1 : 0;
    }
    // A hit on a neutral tower counts for the tower that fired but not for an enemy entry, even if
    // the EnemyNum has one.
    if (Record::EnemyStats* taken = record.enemies.Find(enemy.EnemyNum); taken && !enemy.IsNeutralTower) {
      taken->damageTaken += dealt;
    }
    if (record.report.Listing()) record.report.Event(record.Frame(), "hit",
                        {{"tower", stats ? Json(stats->name) : Json(nullptr)},
                         {"enemy", enemy.IsNeutralTower ? Json(nullptr) : Json(EnemyName(enemy))},
                         {"damage", JsonNumber(damage)}, {"dealt", JsonNumber(dealt)}, {"crit", crit}});
  }));
  journal.BuffGiven.Add(Engine::OwnedCall(owner, [](Record& record, const TowerAI& tower, const EnemyAI& enemy,
                                                     std::int32_t kind) {
    Record::TowerStats* stats = record.Tower(&tower);
    // Buffs have no counter, so without listed events they leave no mark in the report.
    if (record.report.Listing()) record.report.Event(record.Frame(), "buff",
                        {{"tower", stats ? Json(stats->name) : Json(nullptr)},
                         {"enemy", enemy.IsNeutralTower ? Json(nullptr) : Json(EnemyName(enemy))}, {"kind", kind}});
  }));
  journal.EnemyArrived.Add(Engine::OwnedCall(
      owner, [](Record& record, const EnemyAI* enemy, std::int32_t monster, std::int32_t damage, std::int32_t blood) {
        // The wave's counter and the enemy's entry are separate: EnemyEnded keeps the first
        // ending, while this counts each arrival reported.
        record.report.CountArrival(record.WaveOf(enemy));
        record.EnemyEnded(enemy, "arrived");
        record.report.Event(record.Frame(), "arrive",
                            {{"enemy", EnemyOrNull(enemy)}, {"monster", monster}, {"damage", damage}, {"blood", blood}});
      }));
}


bool BattleSession::Settled() const {
  // Both counts belong to the engine as a whole, so loads or tweens outside the battle also delay
  // the end, up to the settling limit.
  if (Engine::AssetLoader::Main().PendingCount() != 0 || Engine::Tween::ActiveCount() != 0) return false;
  // Bullets move only with the logic: those of a paused (won) battle stay where they are.
  if (!battle_->PauseGame && map_->BulletPoint && map_->BulletPoint->ChildCount() != 0) return false;
  // Without Trans_Crit there is no parent whose numbers could still be showing.
  return !battle_->Trans_Crit || battle_->Trans_Crit->ChildCount() == 0;
}

nlohmann::ordered_json BattleSession::Trace() const { return record_ ? record_->trace : nullptr; }

namespace {

// One decimal is finer than anything the page draws, and keeps the trace small.
Json Round(float value) { return std::round(value * 10.0f) / 10.0f; }

}  // namespace

// Writes the map's fixed parts once, then adds a callback that appends a snapshot after each logic
// frame. Most entries are plain arrays without names, so whoever reads them depends on the order
// of the values and on their number.
void BattleSession::StartTrace() {
  Json cells = Json::array();
  for (const auto& cell : map_->AllHexagon) {
    if (!cell) continue;
    const Engine::Vector3 at = cell->transform().Position();
    cells.push_back({cell->PosX, cell->PosY, Round(at.x), Round(at.z), cell->PassFlag ? 1 : 0, cell->SetTowerFlag ? 1 : 0});
  }
  Json routes = Json::array();
  for (const auto& route : map_->PathInfoList) {
    Json points = Json::array();
    for (const Engine::Vector2& point : route->Path) {
      // Points with no cell on the map are skipped, so a route can be shorter than its Path. A
      // route left without points is still added, which keeps the indices in step with
      // PathInfoList.
      if (const Engine::Ref<Hexagon>* cell = map_->AllHexagonDic.Find(point); cell && *cell) {
        const Engine::Vector3 at = (*cell)->transform().Position();
        points.push_back({Round(at.x), Round(at.z)});
      }
    }
    routes.push_back(std::move(points));
  }
  Json neutral = Json::array();
  for (const auto& [pos, unit] : map_->EnemyTowerDic) {
    if (unit && unit->UnitObj) {
      neutral.push_back({Round(unit->LogicPosition.x), Round(unit->LogicPosition.z), static_cast<int>(pos.x),
                         static_cast<int>(pos.y)});
    }
  }
  Json doors = Json::array();
  for (const auto& object : map_->OtherMapList) {
    // Doors have no type to test for here; they are told by "door" in the object's name, so
    // renaming those objects would empty this list.
    if (object && object->Name().find("door") != std::string::npos) {
      const Engine::Vector3 at = object->transform().Position();
      doors.push_back({Round(at.x), Round(at.z)});
    }
  }
  Json crystal = nullptr;
  if (map_->Obj_Crystal) {
    const Engine::Vector3 at = map_->Obj_Crystal->transform().Position();
    crystal = {Round(at.x), Round(at.z)};
  }
  // A braced list becomes a JSON object when each element is a pair that starts with a string, as
  // here; the lists of numbers above become arrays.
  record_->trace = {{"cells", std::move(cells)}, {"routes", std::move(routes)}, {"neutral", std::move(neutral)},
                    {"doors", std::move(doors)}, {"crystal", std::move(crystal)}, {"frames", Json::array()}};
  const std::weak_ptr<Record> owner = record_;
  const std::weak_ptr<BattlePlayer> player = player_;
  // The callback lives in this battle's own journal, so a strong pointer here would make the
  // battle keep itself alive.
  const std::weak_ptr<BattleController> battle = battle_;
  battle_->Journal.LogicFrameEnded.Add([owner, player, battle] {
    const std::shared_ptr<Record> record = owner.lock();
    const std::shared_ptr<BattleController> held = battle.lock();
    if (!record || !held) return;
    Json enemies = Json::array();
    for (const auto& enemy : BattleData::List_Enemy) {
      if (!enemy || enemy->IsNeutralTower || enemy->HasLeftPlay() || !enemy->UnitObj) continue;
      // The test avoids dividing by zero, and the clamp turns negative blood into 0; there is no
      // cap at the top. With 30 of 80 the share is 0.375, written below as 0.38.
      const float share = enemy->BloodMax > 0 ? std::max(0.0f, enemy->Blood / enemy->BloodMax) : 0.0f;
      enemies.push_back({enemy->EnemyNum, Round(enemy->LogicPosition.x), Round(enemy->LogicPosition.z),
                         std::round(share * 100.0f) / 100.0f, enemy->CommonTarget ? 1 : 0});
    }
    Json neutral = Json::array();
    for (const auto& enemy : BattleData::List_Enemy) {
      // Neutral towers are listed only while they have blood left, so a destroyed one drops out of
      // the frames that follow.
      if (enemy && enemy->IsNeutralTower && enemy->UnitObj && enemy->Blood > 0) {
        neutral.push_back({static_cast<int>(enemy->Pos.x), static_cast<int>(enemy->Pos.y)});
      }
    }
    Json bullets = Json::array();
    for (const auto& bullet : BattleData::List_Bullet) {
      if (!bullet || bullet->Removed()) continue;
      if (bullet->FlyType == EnumFlyType::LineFollow) {
        if (bullet->PointBulletTarget) {
          // Five values instead of three: the start, the number 3 where other bullets carry their
          // FlyType, then the target's position. With no target there is no line to give, and the
          // bullet is left out.
          bullets.push_back({Round(bullet->StartPoint.x), Round(bullet->StartPoint.z), 3,
                             Round(bullet->PointBulletTarget->LogicPosition.x),
                             Round(bullet->PointBulletTarget->LogicPosition.z)});
        }
      } else {
        bullets.push_back({Round(bullet->LogicPosition.x), Round(bullet->LogicPosition.z),
                           static_cast<int>(bullet->FlyType)});
      }
    }
    Json towers = Json::array();
    for (const auto& tower : BattleData::List_Tower) {
      if (tower) towers.push_back({tower->Id, Round(tower->Pos.x), Round(tower->Pos.z), tower->TowerId, tower->TowerLv});
    }
    const std::shared_ptr<BattlePlayer> hands = player.lock();
    // "g" is the player's purse when there is one and the controller's gold from kills otherwise,
    // so its meaning depends on how the battle was played. One entry is added per logic frame, and
    // the trace grows with the length of the battle.
    record->trace["frames"].push_back({{"f", held->LogicFrameCount},
                                       {"w", held->CurrentWave},
                                       {"g", hands ? Json(Round(hands->Purse())) : Json(Round(held->KillGoldTotal))},
                                       {"c", held->CrystalBlood},
                                       {"e", std::move(enemies)},
                                       {"b", std::move(bullets)},
                                       {"t", std::move(towers)},
                                       {"n", std::move(neutral)}});
  });
}

}  // namespace Battle
