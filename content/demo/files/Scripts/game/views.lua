-- game.views: opening and closing the game's screens (view templates under Views/). A view's
-- module starts once its instance exists and the Lua manager is ready; Open waits for both
-- and gives back the screen: its root object, its script instance (model and actions) and
-- the handle that Close gives back to the loader.
local tasks = require('game.tasks')

local views = {}

local open = {}

function views.Open(name)
  local handle = AddressableManager.LoadPrefabAsync('Views/' .. name)
  tasks.WaitUntil(function() return handle.IsDone end)
  if handle.Status ~= Engine.AsyncOperationStatus.Succeeded then
    error('Views/' .. name .. ' did not load: ' .. handle.OperationException)
  end
  local screen = { name = name, root = handle.Result, handle = handle }
  open[screen] = true
  local behaviour = screen.root:GetComponent(Korvel.LuaBehaviour)
  if behaviour then
    tasks.WaitUntil(function() return behaviour.ScriptInstance ~= nil end)
    screen.instance = behaviour.ScriptInstance
  end
  return screen
end

function views.Close(screen)
  if screen == nil then return end
  open[screen] = nil
  if not Engine.Object.IsNull(screen.root) then screen.handle:Release() end
end

-- Destroys every open screen now, with the functions its watchers hold: before the Lua
-- environment goes (a restart, a quit), nothing native may keep hold of them.
function views.CloseAll()
  for screen in pairs(open) do
    open[screen] = nil
    if not Engine.Object.IsNull(screen.root) then Engine.Object.DestroyImmediate(screen.root) end
  end
end

-- Taps the widget at `target` as the player would: a path from a screen's root
-- ('MainMenu/Play'), or a widget's RectTransform (rows of a list share their names). The tap
-- lands in one of the next frames.
function views.Tap(target)
  if type(target) == 'string' then
    Engine.InputDriver.Click(target)
  else
    Engine.InputDriver.Click(Engine.RectTransformUtility.WorldToScreenPoint(nil, target.position))
  end
end

return views
