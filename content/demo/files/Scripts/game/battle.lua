-- game.battle: one battle as the player sees it — the battle HUD over the battle scene, the
-- battle played through Battle.BattleSession (by the plan's actions or the automatic player,
-- through the same calls a player's taps make), the HUD's fields kept up to date each frame,
-- and the result screen. Gives back the battle's report (its digest as korvel battle
-- computes it), its JSON text, the frames it took, and what was played as a plan's JSON (the
-- plan's actions and the automatic player's) with the digest a replay of that plan gives; the
-- result screen stays open.
local cjson = require('cjson')
local tasks = require('game.tasks')
local views = require('game.views')

local battle = {}

local kCardCosts = { Archer = 100, Mage = 120, Cannon = 150 }
local kLoadSeconds = 60
local kHealthy = Engine.Color(0.3, 0.9, 0.4, 1)
local kHurt = Engine.Color(0.95, 0.3, 0.25, 1)

-- Pushes what changed since the last frame to the HUD's model: its watchers redraw only then.
local function show(hud, shown, session, fullBlood)
  local controller = session.Controller
  local model = hud.instance.model
  local gold = math.floor(controller.KillGoldTotal)
  if gold ~= shown.gold then
    shown.gold = gold
    model.gold = gold
    for name, cost in pairs(kCardCosts) do hud.instance:SetCard(name, gold >= cost, cost) end
  end
  if controller.CurrentWave ~= shown.wave then
    shown.wave = controller.CurrentWave
    model.wave = { controller.CurrentWave, session.Waves }
  end
  if controller.CrystalBlood ~= shown.blood then
    shown.blood = controller.CrystalBlood
    local health = fullBlood > 0 and math.max(0, controller.CrystalBlood) / fullBlood or 0
    model.crystalHealth = health
    model.crystalColor = health > 0.5 and kHealthy or kHurt
  end
end

-- Plays chapter `chapter` with `seed`; `plan` is the plan's JSON text ('' for none), `auto`
-- lets the automatic player play. `marks(name)` hears when the battle starts and finishes.
function battle.Play(chapter, seed, plan, auto, marks)
  local hud = views.Open('BattleHud')
  local session = Battle.BattleSession.Open(chapter, seed, plan, auto)
  tasks.WaitUntil(function() return session.Started or session.Stage == 'failed' end, kLoadSeconds,
                  'the battle of chapter ' .. chapter .. ' to load')
  if session.Stage == 'failed' then error('the battle did not start: ' .. session.Fault) end
  marks('battleStarted')
  local fullBlood = session.Controller.CrystalBlood
  local shown = {}
  tasks.WaitUntil(function()
    if session.Stage ~= 'failed' then show(hud, shown, session, fullBlood) end
    return session.Finished or session.Stage == 'failed'
  end)
  marks('battleFinished')
  if session.Stage == 'failed' then error('the battle failed: ' .. session.Fault) end

  local text = session:ReportText()
  local report = cjson.decode(text)
  hud.instance.model.playing = false
  hud.instance.model.victory = report.result == 'won'
  Korvel.Log.Info(string.format('battle: chapter %d %s after %d logic frames (%d rendered), digest %s', chapter,
                                report.result, math.floor(report.logicFrames), session.RenderedFrames, report.digest))
  local replay = { plan = session:PlayedPlanText(), digest = session:ReplayDigest() }
  local frames = session.RenderedFrames
  session:Close()
  return report, text, frames, replay
end

return battle
