-- The widget watchers from a script, on real widgets driven as a player would: model to view
-- (OnValueChanged), view to model (OnViewChanged), user actions (Callback), unset functions,
-- overloads picked by the value's type, and a Target given after the watcher was added.
local T = require('testing')
local ui = require('ui_kit')
local W = Korvel.MVVM.Watcher
local Driver = Engine.InputDriver
local V2 = Engine.Vector2

local canvas = ui.canvas('Widgets')

T.case('GameObjectActiveWatcher shows and hides its own object', function()
  local panel = ui.box('Panel', canvas, 100, 100)
  local watcher = ui.watch(panel, W.GameObjectActiveWatcher)
  watcher:OnValueChanged(false)
  T.eq(panel.activeSelf, false, 'after false')
  watcher:OnValueChanged(true)
  T.eq(panel.activeSelf, true, 'after true')
  T.eq(watcher.NotifyType, 0, 'NotifyType')
end)

T.case('ButtonClickWatcher calls back on each click, and not once unset', function()
  local button, object = ui.widget(Engine.Button, 'Ok', canvas, 300, 100)
  local watcher = ui.watch(object, W.ButtonClickWatcher, button)
  T.eq(watcher.NotifyType, 2, 'NotifyType')
  Driver.Click('Widgets/Ok')  -- unset: nothing happens
  ui.drive()
  local clicks = 0
  watcher.Callback = function() clicks = clicks + 1 end
  Driver.Click('Widgets/Ok')
  Driver.Click('Widgets/Ok')
  ui.drive()
  T.eq(clicks, 2, 'clicks')
  local replaced = 0
  watcher.Callback = function() replaced = replaced + 1 end
  Driver.Click('Widgets/Ok')
  ui.drive()
  T.eq(clicks .. '/' .. replaced, '2/1', 'after replacing the function')
  watcher.Callback = nil
  Driver.Click('Widgets/Ok')
  ui.drive()
  T.eq(replaced, 1, 'after clearing it')
end)

T.case('A watcher given another Target hears that one only', function()
  local first, object = ui.widget(Engine.Button, 'First', canvas, 500, 100)
  local watcher = ui.watch(object, W.ButtonClickWatcher, first)
  local second = ui.widget(Engine.Button, 'Second', canvas, 700, 100)
  local clicks = 0
  watcher.Callback = function() clicks = clicks + 1 end
  watcher.Target = second
  first:Click()
  second:Click()
  T.eq(clicks, 1, 'clicks heard')
  T.eq(first.onClick.Count, 0, 'subscriptions left on the first button')
  Engine.Object.DestroyImmediate(watcher)
  T.eq(second.onClick.Count, 0, 'subscriptions left once the watcher is gone')
end)

T.case('Toggle watchers set the toggle and report its changes', function()
  local toggle, object = ui.widget(Engine.Toggle, 'Music', canvas, 900, 100)
  local value = ui.watch(object, W.ToggleValueWatcher, toggle)
  local action = ui.watch(object, W.ToggleActionWatcher, toggle)
  T.eq(value.NotifyType .. action.NotifyType, '12', 'NotifyType')
  local seen, record = T.recorder()
  local acted, recordAction = T.recorder()
  value.OnViewChanged = record
  action.Callback = recordAction
  value:OnValueChanged(false)
  T.eq(toggle.isOn, false, 'model to view')
  Driver.Click('Widgets/Music')
  ui.drive()
  T.list(seen, { false, true }, 'OnViewChanged')
  T.list(acted, { false, true }, 'Callback')
  value.OnViewChanged = nil
  action.Callback = nil
  Driver.Click('Widgets/Music')
  ui.drive()
  T.eq(#seen + #acted, 4, 'unset functions')
end)

T.case('Slider watchers set the value and report drags', function()
  local slider, object = ui.widget(Engine.Slider, 'Volume', canvas, 500, 300, 400, 40)
  local value = ui.watch(object, W.SliderValueWatcher, slider)
  local action = ui.watch(object, W.SliderActionWatcher, slider)
  T.eq(value.NotifyType .. action.NotifyType, '12', 'NotifyType')
  value:OnValueChanged(0.25)
  T.near(slider.value, 0.25, 'model to view')
  local seen, record = T.recorder()
  local acted, recordAction = T.recorder()
  value.OnViewChanged = record
  action.Callback = recordAction
  Driver.Drag('Widgets/Volume', V2(700, 300), 4)  -- to the right end
  ui.drive()
  T.truthy(#seen > 0 and #seen == #acted, 'changes reported: ' .. #seen)
  T.near(seen[#seen], 1, 'last reported value')
  T.near(acted[#acted], 1, 'last action value')
end)

T.case('Dropdown watchers replace the options, select and report choices', function()
  local dropdown, object = ui.widget(Engine.Dropdown, 'Language', canvas, 500, 500, 300, 60)
  local options = ui.watch(object, W.DropdownOptionsWatcher, dropdown)
  local value = ui.watch(object, W.DropdownValueWatcher, dropdown)
  local action = ui.watch(object, W.DropdownActionWatcher, dropdown)
  T.eq(options.NotifyType .. value.NotifyType .. action.NotifyType, '012', 'NotifyType')
  options:OnValueChanged({ 'English', 'Français', 3 })
  local texts = {}
  for i, option in ipairs(dropdown.options) do texts[i] = option.text end
  T.list(texts, { 'English', 'Français', '3' }, 'options')
  local seen, record = T.recorder()
  local acted, recordAction = T.recorder()
  value.OnViewChanged = record
  action.Callback = recordAction
  value:OnValueChanged(2)
  T.eq(dropdown.value, 2, 'model to view')
  Driver.Click('Widgets/Language')
  ui.drive()
  T.eq(dropdown.isExpanded, true, 'opened by a click')
  dropdown:ChooseOption(1)
  T.list(seen, { 2, 1 }, 'OnViewChanged')
  T.list(acted, { 2, 1 }, 'Callback')
  options:OnValueChanged(nil)
  T.eq(#dropdown.options, 0, 'nil removes every option')
end)

T.case('Input field watchers set the text and report typing', function()
  for _, kind in ipairs({ { Engine.InputField, W.InputFieldValueWatcher, 'Name' },
                          { Engine.RichInputField, W.TMPInputFieldValueWatcher, 'Motto' } }) do
    local field, object = ui.widget(kind[1], kind[3], canvas, 500, 700, 300, 60)
    local watcher = ui.watch(object, kind[2], field)
    T.eq(watcher.NotifyType, 1, kind[3] .. ' NotifyType')
    watcher:OnValueChanged('Bo')
    T.eq(field.text, 'Bo', kind[3] .. ' model to view')
    local seen, record = T.recorder()
    watcher.OnViewChanged = record
    Driver.TypeInto('Widgets/' .. kind[3], 'b')
    ui.drive()
    T.list(seen, { 'Bob' }, kind[3] .. ' OnViewChanged')
    watcher:OnValueChanged(nil)
    T.eq(field.text, '', kind[3] .. ' nil empties the field')
    object:SetActive(false)
  end
end)

T.case('Label watchers write numbers and texts', function()
  local plain = ui.box('Gold', canvas, 100, 900)
  local text = plain:AddComponent(Engine.Text)
  local watcher = ui.watch(plain, W.TextValueWatcher, text)
  watcher:OnValueChanged(1000000)
  T.eq(text.text, '1 000 000', 'an integer')
  watcher:OnValueChanged(-1500)
  T.eq(text.text, '-1 500', 'a negative integer')
  watcher:OnValueChanged('abc')
  T.eq(text.text, 'abc', 'a string')
  local rich = ui.box('Title', canvas, 300, 900):AddComponent(Engine.RichText)
  local richWatcher = ui.watch(rich.gameObject, W.TMPTextValueWatcher, rich)
  richWatcher:OnValueChanged('<b>Wave</b> 3')
  T.eq(rich.shownText, 'Wave 3', 'rich text shown without its markup')
  T.eq(watcher.NotifyType + richWatcher.NotifyType, 0, 'NotifyType')
end)

T.case('Image watchers tint and fill', function()
  local image, object = ui.widget(Engine.Image, 'Crystal', canvas, 700, 900)
  local color = ui.watch(object, W.ImageColorWatcher, image)
  local fill = ui.watch(object, W.ImageFillWatcher, image)
  color:OnValueChanged(Engine.Color(1, 0, 0, 0.5))
  T.eq(image.color, Engine.Color(1, 0, 0, 0.5), 'tint')
  fill:OnValueChanged(0.3)
  T.near(image.fillAmount, 0.3, 'fill amount')
end)

T.case('ScrollRectEnableWatcher enables the scroll view only', function()
  local scroll, object = ui.widget(Engine.ScrollRect, 'List', canvas, 900, 900)
  local watcher = ui.watch(object, W.ScrollRectEnableWatcher, scroll)
  watcher:OnValueChanged(false)
  T.eq(scroll.enabled, false, 'disabled')
  T.eq(object.activeSelf, true, 'the object stays active')
  watcher:OnValueChanged(true)
  T.eq(scroll.enabled, true, 'enabled')
end)

T.case('Animator watchers play states and report animation events', function()
  local object = ui.box('Logo', canvas, 1100, 900)
  local animator = object:AddComponent(Engine.Animator)
  local shown = Engine.AnimatorState()
  shown.name = 'Shown'
  shown.length = 0.5
  local event = Engine.AnimationEvent()
  event.time = 0.25
  event.functionName = 'TriggerEvent'
  shown.events = { event }
  animator.states:Add(shown)
  local play = ui.watch(object, W.AnimatorPlayWatcher, animator)
  local events = ui.watch(object, W.AnimatorEventWatcher, animator)
  T.eq(play.NotifyType .. events.NotifyType, '02', 'NotifyType')
  local fired = 0
  events.Callback = function() fired = fired + 1 end
  play:OnValueChanged('Shown')
  T.eq(animator.currentStateName, 'Shown', 'state played')
  ui.frames(30)
  T.eq(fired, 1, 'the animation event called back')
  events:TriggerEvent()
  T.eq(fired, 2, 'TriggerEvent called directly')
  play:OnValueChanged('')
  T.eq(animator.enabled, false, 'an empty state disables the animator')
  play:OnValueChanged('Shown')
  T.eq(animator.enabled, true, 'playing enables it again')
end)

T.run()
