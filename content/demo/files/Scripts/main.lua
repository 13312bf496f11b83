-- The demo's main module. The launch calls Start once the launch scene is gone, and Quit when
-- the game restarts or quits.
local flow = require('game.flow')

local main = {}

function main.Start()
  Korvel.Log.Info("main: Start (content " .. Korvel.Package.PackageConfig.Version .. ", locale "
                  .. Korvel.Locale.Localization.LocaleCode .. ")")
  AnalyticsMgr.TrackEvent("game_start", '{"locale": "' .. Korvel.Locale.Localization.LocaleCode .. '"}')
  Korvel.LuaManager.Instance.Ready = true
  flow.Start()
end

function main.Quit()
  Korvel.Log.Info("main: Quit")
  flow.Stop()
end

return main
