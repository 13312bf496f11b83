-- The localized-label and guide-finger watchers from a script, with the demo's locale table:
-- keys and arguments by string, number and list, and the guide's target by path.
local T = require('testing')
local ui = require('ui_kit')
local W = Korvel.MVVM.Watcher

Korvel.Package.PackageConfig.EnablePackageMode = false
Korvel.Locale.Localization.LocaleCode = 'en'
local canvas = ui.canvas('Labels')

local function label(name)
  local object = ui.box(name, canvas, 100, 100)
  local text = object:AddComponent(Engine.Text)
  local localized = object:AddComponent(Korvel.Locale.LocalizedText)
  return text, localized, object
end

T.case('LocalizedTextWatcher sets the key, or the key and its arguments', function()
  local text, localized, object = label('Chapter')
  local watcher = ui.watch(object, W.LocalizedTextWatcher, localized)
  watcher:OnValueChanged('MenuPlay')
  T.eq(text.text, 'Play', 'a key')
  watcher:OnValueChanged({ 'ChapterName', 'Ann', 3 })
  T.eq(text.text, 'Chapter Ann: 3', 'a key and two arguments')
  T.list(localized.Args, { 'Ann', '3' }, 'arguments as texts')
  watcher:OnValueChanged({ 'Back' })
  T.eq(text.text, 'Back', 'a list of one is the key')
  watcher:OnValueChanged({})
  watcher:OnValueChanged(nil)
  T.eq(text.text, 'Back', 'an empty or missing list changes nothing')
  watcher:OnValueChanged('Nothing')
  T.eq(text.text, '[Nothing]', 'a key the table lacks')
end)

T.case('LocalizedTextArgsWatcher sets the arguments by number, string or list', function()
  local text, localized, object = label('Wave')
  localized.Key = 'HudWave'
  local watcher = ui.watch(object, W.LocalizedTextArgsWatcher, localized)
  watcher:OnValueChanged({ 2, 5 })
  T.eq(text.text, 'Wave 2/5', 'a list')
  localized.Key = 'MenuVersion'
  watcher:OnValueChanged(7)
  T.eq(text.text, 'Version 7', 'an integer')
  watcher:OnValueChanged('1.0.15')
  T.eq(text.text, 'Version 1.0.15', 'a string')
  watcher:OnValueChanged(nil)
  T.eq(text.text, 'Version 1.0.15', 'nil changes nothing')
  Korvel.Locale.Localization.LocaleCode = 'fr'
  T.eq(text.text, 'Version 1.0.15', 'the French label')  -- the same words in French
  watcher:OnValueChanged({ 2, 5 })
  localized.Key = 'HudWave'
  T.eq(text.text, 'Vague 2/5', 'the French wave')
  Korvel.Locale.Localization.LocaleCode = 'en'
  T.eq(text.text, 'Wave 2/5', 'back in English')
end)

T.case('guide finger watchers point at a path and report clicks', function()
  local start = ui.widget(Engine.Button, 'Start', canvas, 500, 500)
  local overlay = ui.widget(nil, 'Overlay', ui.canvas('Guide', 5), 960, 540, 1920, 1080)
  local guide = overlay:AddComponent(Korvel.GuideFinger)
  local target = ui.watch(overlay, W.GuideFingerTargetWatcher, guide)
  local clicks = ui.watch(overlay, W.GuideFingerClickWatcher, guide)
  T.eq(target.NotifyType .. clicks.NotifyType, '01', 'NotifyType')
  local seen, record = T.recorder()
  clicks.OnViewChanged = record
  target:OnValueChanged('Labels/Start')
  T.eq(guide.Target.gameObject.name, 'Start', 'target by path')
  Engine.InputDriver.Click('Labels/Start')
  Engine.InputDriver.Click('Labels/Start')
  ui.drive()
  T.list(seen, { 1, 2 }, 'click counts')
  target:OnValueChanged('')
  T.eq(guide.Target, nil, 'an empty path removes the target')
  start:Click()
  T.eq(#seen, 2, 'no counting without a target')
end)

T.run()
