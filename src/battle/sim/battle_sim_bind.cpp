#include "battle/sim/battle_sim_bind.h"

#include <cstdint>
#include <string>

#include "battle/field/battle_controller.h"
#include "battle/field/map_controller.h"
#include "battle/sim/battle_plan.h"
#include "battle/sim/battle_session.h"
#include "lua/bind/class.h"

namespace Battle {
namespace {

const char* StageName(BattleSession::Stage stage) {
  switch (stage) {
    case BattleSession::Stage::LoadingScene: return "loadingScene";
    case BattleSession::Stage::SceneStarting: return "sceneStarting";
    case BattleSession::Stage::LoadingMap: return "loadingMap";
    case BattleSession::Stage::MapStarting: return "mapStarting";
    case BattleSession::Stage::Preloading: return "preloading";
    case BattleSession::Stage::Playing: return "playing";
    case BattleSession::Stage::Settling: return "settling";
    case BattleSession::Stage::Finished: return "finished";
    case BattleSession::Stage::Failed: return "failed";
  }
  return "failed";
}

// The game keeps its own scenes: the battle scene comes in beside them and goes with Close.
// Its report leaves the event list out, as the game server's replay does (korvel battle
// --events none), so both digests are of the same document.
// `plan` is a plan's JSON text ("" for none); `autoPlay` lets the automatic player play.
std::shared_ptr<BattleSession> OpenInGame(std::int32_t chapter, std::uint32_t seed, const std::string& plan,
                                          bool autoPlay) {
  BattleRunOptions options;
  if (!plan.empty()) options.plan = ReadBattlePlan(plan);
  options.autoPlay = autoPlay;
  options.seed = seed;
  options.events = false;
  return BattleSession::Open(chapter, options, Engine::LoadSceneMode::Additive);
}

}  // namespace

void BindBattleSim(lua_State* L) {
  using Korvel::LuaBind::Class;
  Class<BattleSession>(L, "Battle.BattleSession")
      .Static("Open", &OpenInGame)
      .Property("Stage", [](const BattleSession& s) { return std::string(StageName(s.CurrentStage())); })
      .Property("Started", &BattleSession::Started)
      .Property("Finished", &BattleSession::Finished)
      .Property("Fault", &BattleSession::FaultText)
      .Property("Result", [](const BattleSession& s) { return s.Result(); })
      .Property("Waves", &BattleSession::WaveCount)
      .Property("RenderedFrames", &BattleSession::RenderedFrames)
      .Property("Controller", [](const BattleSession& s) { return s.Controller(); })
      .Property("Map", [](const BattleSession& s) { return Engine::Ref<MapController>(s.Map()); })
      .Method("ReportText", [](const BattleSession& s) { return s.Report().dump(); })
      .Method("PlayedPlanText", [](const BattleSession& s) { return BattlePlanJson(s.PlayedPlan()).dump(); })
      .Method("ReplayDigest", [](const BattleSession& s) { return s.ReplayReport().value("digest", ""); })
      .Method("Close", &BattleSession::Close);
}

}  // namespace Battle
