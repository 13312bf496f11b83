-- The pointer watchers from a script, fed by the UI event system as the pointer is pressed,
-- moved and released over them, and fed directly through their handlers.
local T = require('testing')
local ui = require('ui_kit')
local W = Korvel.MVVM.Watcher
local Driver = Engine.InputDriver
local V2 = Engine.Vector2

local canvas = ui.canvas('Pointer')

-- A box with an image and the watchers of `classes`, each recording its calls under its name.
local function watched(name, x, y, classes)
  local object = ui.widget(nil, name, canvas, x, y, 200, 200)
  local calls, watchers = {}, {}
  for _, class in ipairs(classes) do
    local watcher = object:AddComponent(W[class])
    watcher.Callback = function(value)
      calls[#calls + 1] = value == nil and class or class .. ' ' .. tostring(value)
    end
    watchers[class] = watcher
  end
  return calls, watchers, object
end

T.case('press, release, enter and exit reach their watchers', function()
  local calls, watchers = watched('Tower', 300, 300,
                                  { 'PointerDownWatcher', 'PointerUpWatcher', 'PointerEnterWatcher', 'PointerExitWatcher' })
  for _, watcher in pairs(watchers) do T.eq(watcher.NotifyType, 2, 'NotifyType') end
  Engine.Input.pointerKind = Engine.PointerKind.Mouse
  Driver.MoveTo(V2(300, 300))
  Driver.Press(V2(310, 300))
  Driver.Release()
  Driver.MoveTo(V2(900, 900))
  ui.drive()
  T.list(calls, { 'PointerEnterWatcher', 'PointerDownWatcher', 'PointerUpWatcher',
                  'PointerExitWatcher (900, 900)' }, 'calls')
  Engine.Input.pointerKind = Engine.PointerKind.Touch
end)

T.case('a drag begins, moves and ends on its watchers', function()
  local calls = watched('Card', 700, 300, { 'BeginDragWatcher', 'DragWatcher', 'EndDragWatcher' })
  Driver.Drag('Pointer/Card', V2(700, 700), 4)
  ui.drive()
  T.eq(calls[1], 'BeginDragWatcher', 'first')
  T.eq(calls[#calls], 'EndDragWatcher', 'last')
  local drags = 0
  for _, call in ipairs(calls) do if call == 'DragWatcher' then drags = drags + 1 end end
  T.truthy(drags >= 1, 'drag moves: ' .. drags)
end)

T.case('a long touch calls back while held, and a short one never', function()
  local calls, watchers = watched('Speed', 1100, 300, { 'LongTouchWatcher' })
  T.eq(watchers.LongTouchWatcher.HoldTime, 0.5, 'default HoldTime')
  T.near(watchers.LongTouchWatcher.Interval, 0.3, 'default Interval')
  Driver.Press('Pointer/Speed')
  Driver.Wait(72)  -- 1.2 s at 60 frames a second
  Driver.Release()
  ui.drive()
  T.eq(#calls, 3, 'calls over 1.2 s')
  Driver.Press('Pointer/Speed')
  Driver.Wait(24)  -- 0.4 s
  Driver.Release()
  ui.drive()
  ui.frames(60)
  T.eq(#calls, 3, 'after a press of 0.4 s')
end)

T.case('a multi-click fires on the counted quick click', function()
  local calls, watchers = watched('Logo', 1500, 300, { 'MultiClickWatcher' })
  watchers.MultiClickWatcher.ClickCount = 3
  Driver.Click('Pointer/Logo')
  Driver.Click('Pointer/Logo')
  ui.drive()
  T.eq(#calls, 0, 'two clicks')
  Driver.Click('Pointer/Logo')
  ui.drive()
  T.eq(#calls, 1, 'three quick clicks')
  ui.frames(40)  -- more than HoldTime later: a new series
  Driver.Click('Pointer/Logo')
  ui.drive()
  T.eq(#calls, 1, 'a lone click')
end)

T.case('scripts feed the handlers events of their own', function()
  local calls, watchers = watched('Fed', 300, 700, { 'PointerExitWatcher', 'MultiClickWatcher', 'PointerDownWatcher' })
  local event = Engine.PointerEvent()
  event.position = V2(12, 34)
  watchers.PointerExitWatcher:OnPointerExit(event)
  watchers.PointerDownWatcher:OnPointerDown()
  watchers.MultiClickWatcher.ClickCount = 2
  event.clickTime = 1.0
  watchers.MultiClickWatcher:OnPointerClick(event)
  event.clickTime = 1.3
  watchers.MultiClickWatcher:OnPointerClick(event)
  T.list(calls, { 'PointerExitWatcher (12, 34)', 'PointerDownWatcher', 'MultiClickWatcher' }, 'calls')
  watchers.PointerDownWatcher.Callback = nil
  watchers.PointerDownWatcher:OnPointerDown()  -- unset: nothing
  T.eq(#calls, 3, 'after clearing the function')
end)

T.run()
