-- game.views: opening and closing the game's screens (view templates under Views/). A view's
-- module starts once its instance exists and the Lua manager is ready; Open waits for both
-- and gives back the screen: its root object, its script instance (model and actions) and
-- the handle that Close gives back to the loader.
local tasks = require('game.tasks')

local views = {}

function views.Open(name)
  local handle = AddressableManager.LoadPrefabAsync('Views/' .. name)
  tasks.WaitUntil(function() return handle.IsDone end)
  if handle.Status ~= Engine.AsyncOperationStatus.Succeeded then
    error('Views/' .. name .. ' did not load: ' .. handle.OperationException)
  end
  local screen = { name = name, root = handle.Result, handle = handle }
  local behaviour = screen.root:GetComponent(Korvel.LuaBehaviour)
  if behaviour then
    tasks.WaitUntil(function() return behaviour.ScriptInstance ~= nil end)
    screen.instance = behaviour.ScriptInstance
  end
  return screen
end

function views.Close(screen)
  if screen and not Engine.Object.IsNull(screen.root) then screen.handle:Release() end
end

-- Taps the widget at `path` (from a screen's root: 'MainMenu/Play') as the player would; the
-- tap lands in one of the next frames.
function views.Tap(path)
  Engine.InputDriver.Click(path)
end

return views
