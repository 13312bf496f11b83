-- game.tasks: the game's flows as Lua coroutines, resumed once a frame from the update
-- manager's tick. Inside a task, the wait helpers yield until their condition holds; an error
-- in a task ends that task and goes to its error handler (by default: logged, and the game
-- fails). A restart resets the Lua environment, which drops every task with it.
local tasks = {}

local running = {}
local ticking = false

local function report(task, message)
  local handler = task.onError or function(text)
    Korvel.Log.Error('task ' .. task.name .. ' failed: ' .. text)
  end
  handler(message)
end

local function resume(task)
  local ok, message = coroutine.resume(task.routine)
  if not ok then
    running[task] = nil
    report(task, debug.traceback(task.routine, message))
  elseif coroutine.status(task.routine) == 'dead' then
    running[task] = nil
  end
end

local function tick()
  for task in pairs(running) do
    if task.waitUntil == nil or task.waitUntil() then
      task.waitUntil = nil
      resume(task)
    end
  end
end

-- Starts `fn` as a task named `name`; it runs at once up to its first wait.
function tasks.Start(name, fn, onError)
  if not ticking then
    Korvel.UpdateManager.Instance.OnUpdate:Add(tick)
    ticking = true
  end
  local task = { name = name, routine = coroutine.create(fn), onError = onError }
  running[task] = true
  resume(task)
  return task
end

function tasks.Stop(task) running[task] = nil end

local function current()
  for task in pairs(running) do
    if task.routine == coroutine.running() then return task end
  end
  error('not inside a task', 3)
end

-- Waits until `condition()` is true (checked once a frame, from the next frame on). With
-- `seconds`, waiting longer than that much game time is an error naming `what`.
function tasks.WaitUntil(condition, seconds, what)
  local task = current()
  if seconds then
    local due = Engine.Time.time + seconds
    local expired = false
    task.waitUntil = function()
      if condition() then return true end
      expired = Engine.Time.time >= due
      return expired
    end
    coroutine.yield()
    if expired then error('waited ' .. seconds .. ' s for ' .. (what or 'a condition') .. ' in vain', 2) end
  else
    task.waitUntil = condition
    coroutine.yield()
  end
end

function tasks.WaitFrames(count)
  local left = count
  tasks.WaitUntil(function() left = left - 1 return left <= 0 end)
end

-- Waits `seconds` of game time.
function tasks.WaitSeconds(seconds)
  local due = Engine.Time.time + seconds
  tasks.WaitUntil(function() return Engine.Time.time >= due end)
end

-- Runs `start(resolve)` and waits until it calls resolve(...); gives back what was resolved.
function tasks.Await(start)
  local results
  start(function(...) results = table.pack(...) end)
  if results == nil then tasks.WaitUntil(function() return results ~= nil end) end
  return table.unpack(results, 1, results.n)
end

return tasks
