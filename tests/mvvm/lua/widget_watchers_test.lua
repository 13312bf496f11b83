-- The one-line watchers from a script: model to view, view to model, user actions, unset
-- functions, and a Target given after the watcher was added.
local T = require('testing')
local W = Korvel.MVVM.Watcher

-- A UI object with a widget of `class` and a watcher of `watcherClass` targeting it.
local function widgetWith(class, watcherClass, name)
  local go = Engine.SceneObject(name or 'Widget', Engine.TransformKind.Rect)
  local widget = go:AddComponent(class)
  local watcher = go:AddComponent(watcherClass)
  watcher.Target = widget
  return widget, watcher
end

T.case('GameObjectActiveWatcher shows and hides its own object', function()
  local go = Engine.SceneObject('Panel')
  local watcher = go:AddComponent(W.GameObjectActiveWatcher)
  watcher:OnValueChanged(false)
  T.eq(go.activeSelf, false, 'after false')
  watcher:OnValueChanged(true)
  T.eq(go.activeSelf, true, 'after true')
  T.eq(watcher.NotifyType, 0, 'NotifyType')
end)

T.case('ButtonClickWatcher calls back on each click, and not once unset', function()
  local button, watcher = widgetWith(Engine.Button, W.ButtonClickWatcher)
  T.eq(watcher.NotifyType, 2, 'NotifyType')
  button:Click()  -- unset: nothing happens
  local clicks = 0
  watcher.Callback = function() clicks = clicks + 1 end
  button:Click()
  button:Click()
  T.eq(clicks, 2, 'clicks')
  local replaced = 0
  watcher.Callback = function() replaced = replaced + 1 end
  button:Click()
  T.eq(clicks .. '/' .. replaced, '2/1', 'after replacing the function')
  watcher.Callback = nil
  button:Click()
  T.eq(replaced, 1, 'after clearing it')
end)

T.case('ToggleValueWatcher sets the toggle and reports its changes', function()
  local toggle, watcher = widgetWith(Engine.Toggle, W.ToggleValueWatcher)
  T.eq(watcher.NotifyType, 1, 'NotifyType')
  local seen, record = T.recorder()
  watcher.OnViewChanged = record
  watcher:OnValueChanged(false)
  T.eq(toggle.isOn, false, 'model to view')
  toggle:Click()
  T.list(seen, { false, true }, 'OnViewChanged')
  watcher.OnViewChanged = nil
  toggle:Click()
  T.eq(#seen, 2, 'unset OnViewChanged')
end)

T.case('ToggleActionWatcher calls back with the new value', function()
  local toggle, watcher = widgetWith(Engine.Toggle, W.ToggleActionWatcher)
  T.eq(watcher.NotifyType, 2, 'NotifyType')
  local seen, record = T.recorder()
  watcher.Callback = record
  toggle:Click()
  toggle:Click()
  T.list(seen, { false, true }, 'Callback')
end)

T.case('A watcher given another Target hears that one only', function()
  local first, watcher = widgetWith(Engine.Button, W.ButtonClickWatcher, 'First')
  local second = Engine.SceneObject('Second', Engine.TransformKind.Rect):AddComponent(Engine.Button)
  local clicks = {}
  watcher.Callback = function() clicks[#clicks + 1] = 'click' end
  watcher.Target = second
  first:Click()
  second:Click()
  T.eq(#clicks, 1, 'clicks heard')
  T.eq(first.onClick.Count, 0, 'subscriptions left on the first button')
  Engine.Object.DestroyImmediate(watcher)
  T.eq(second.onClick.Count, 0, 'subscriptions left once the watcher is gone')
end)

T.run()
