-- ui.binding: connects a view's watchers to a view model, by path.
--
--   local binding = require('ui.binding')
--   local vm = binding.bind(view.collector, actions)
--   vm.gold = 120            -- shown by every watcher whose Path is "gold"
--   print(vm.playerName)     -- the value last set, by the script or by the player
--
-- Setting a field of the model pushes the value to each watcher of that path that shows
-- values (OnValueChanged). A watcher that reports the player's changes (OnViewChanged) stores
-- the new value in the model, shows it on the path's other watchers and then calls
-- actions[path](value) if there is one; a watcher that reports actions (Callback) calls
-- actions[path](...) with the action's arguments. A change a widget reports while the model
-- is pushing a value to it (a toggle set by the model raises its own change) is not taken as
-- the player's. The actions table is read at the moment of each call, so functions may be
-- added or replaced at any time. A watcher marked Static is given its path's value once, the
-- first time it is set, and never again.
local binding = {}

local kViewChanged = Korvel.MVVM.ViewWatcher.kNotifyViewChanged
local kUserAction = Korvel.MVVM.ViewWatcher.kNotifyUserAction

function binding.bind(collector, actions)
  actions = actions or {}
  local values, shows, fed, pushing = {}, {}, {}, {}
  local model = {}

  local function push(path, value, except)
    pushing[path] = true
    for _, watcher in ipairs(shows[path] or {}) do
      if watcher ~= except and not (watcher.Static and fed[watcher]) then
        fed[watcher] = true
        local ok, message = pcall(watcher.OnValueChanged, watcher, value)
        if not ok then
          pushing[path] = nil
          error(message, 0)
        end
      end
    end
    pushing[path] = nil
  end

  local list = collector:Collect(true)
  for i = 1, #list do
    local watcher = list[i]
    local path = watcher.Path
    if watcher.OnValueChanged ~= nil then
      shows[path] = shows[path] or {}
      table.insert(shows[path], watcher)
    end
    if watcher.NotifyType & kViewChanged ~= 0 then
      watcher.OnViewChanged = function(value)
        if pushing[path] then return end
        values[path] = value
        push(path, value, watcher)
        local action = actions[path]
        if action then action(value) end
      end
    end
    if watcher.NotifyType & kUserAction ~= 0 then
      watcher.Callback = function(...)
        local action = actions[path]
        if action then action(...) end
      end
    end
  end

  return setmetatable(model, {
    __index = values,
    __newindex = function(_, path, value)
      values[path] = value
      push(path, value)
    end,
  })
end

return binding
