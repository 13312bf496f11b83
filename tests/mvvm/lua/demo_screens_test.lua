-- The demo's screens, opened from the demo catalog with their view modules (content/demo/
-- files/Scripts/ui): each case fills the screen's view model, drives its widgets as a player
-- would and checks what every widget shows and which actions the module reports.
local T = require('testing')
local ui = require('ui_kit')
local Driver = Engine.InputDriver
local V2 = Engine.Vector2
local L = Korvel.Locale.Localization

Korvel.Package.PackageConfig.EnablePackageMode = false  -- the built demo packages, read in place
L.LocaleCode = 'en'
Korvel.LuaManager.Instance.Ready = true

-- Opens the view template and waits for its module to start; gives its root and instance.
local function open(name)
  local handle = AddressableManager.LoadPrefabAsync('Views/' .. name)
  ui.frames(2)
  local root = handle.Result
  T.truthy(root, 'opened ' .. name)
  local instance = root:GetComponent(Korvel.LuaBehaviour).ScriptInstance
  T.truthy(instance, name .. ' module instance')
  return root, instance
end

local function close(root)
  Engine.Object.Destroy(root)
  ui.frames(1)
end

-- The object at a path from a view's root, inactive ones included.
local function find(path)
  local rootName, rest = path:match('^([^/]+)/?(.*)$')
  local root = Engine.SceneObject.Find(rootName)
  local found = root and (rest == '' and root.transform or root.transform:Find(rest))
  if not found then error('no object at ' .. path, 2) end
  return found.gameObject
end
local function text(path) return find(path):GetComponent(Engine.TextGraphic).text end
local function sprite(path)
  local image = find(path):GetComponent(Engine.Image)
  return image.sprite and image.sprite.name or 'none'
end

-- Records the calls of the module's actions: calls[name] is the list of their arguments.
local function record(instance, names)
  local calls = {}
  for _, name in ipairs(names) do
    calls[name] = {}
    instance.actions[name] = function(value) table.insert(calls[name], value == nil and true or value) end
  end
  return calls
end

T.case('main menu', function()
  local root, menu = open('MainMenu')
  local calls = record(menu, { 'onPlay', 'onSettings', 'onQuit', 'onLogoTapped', 'onLogoShone' })
  T.eq(text('MainMenu/Title'), 'Crystal Keep', 'title')
  T.eq(text('MainMenu/Play/Label'), 'Play', 'play label')

  menu.model.greeting = 'Ann'
  T.eq(text('MainMenu/Greeting'), 'Welcome back, Ann!', 'greeting')
  menu.model.gold = 0
  menu.model.gold = 1200
  T.eq(text('MainMenu/Gold'), '0', 'gold before it rolls')
  ui.frames(40)
  T.eq(text('MainMenu/Gold'), '1 200', 'gold after it rolls')
  menu.model.banner = 'UI/Banners/Spring'
  menu.model.version = 'Version 1.0.15'
  menu.model.version = 'changed'  -- a static label takes its first value only
  ui.frames(1)
  T.eq(sprite('MainMenu/Banner'), 'Spring', 'banner')
  T.eq(sprite('MainMenu/Flag'), 'en', 'flag')
  T.eq(text('MainMenu/Version'), 'Version 1.0.15', 'version')

  menu.model.newsVisible = false
  T.eq(find('MainMenu/News'):GetComponent(Engine.CanvasGroup).alpha, 0, 'news hidden')
  menu.model.newsVisible = true
  T.eq(find('MainMenu/News'):GetComponent(Engine.CanvasGroup).alpha, 1, 'news shown')

  menu.model.logoAnimation = 'Shine'
  T.eq(find('MainMenu/Logo'):GetComponent(Engine.Animator).currentStateName, 'Shine', 'logo state')
  ui.frames(30)
  T.eq(#calls.onLogoShone, 1, 'the shine reported its event')

  for _, button in ipairs({ 'Play', 'Settings', 'Quit' }) do Driver.Click('MainMenu/' .. button) end
  for _ = 1, 3 do Driver.Click('MainMenu/Logo') end
  ui.drive()
  T.eq(#calls.onPlay .. #calls.onSettings .. #calls.onQuit .. #calls.onLogoTapped, '1111', 'actions')

  -- A language change re-renders every localized text and picture.
  L.LocaleCode = 'fr'
  ui.frames(1)
  T.eq(text('MainMenu/Title'), 'Donjon de Cristal', 'title in French')
  T.eq(text('MainMenu/Greeting'), 'Bon retour, Ann !', 'greeting in French')
  T.eq(text('MainMenu/Quit/Label'), 'Quitter', 'quit label in French')
  T.eq(sprite('MainMenu/Flag'), 'fr', 'flag in French')
  L.LocaleCode = 'en'
  close(root)
end)

T.case('chapter list fed by the recycling list', function()
  local root, chapters = open('ChapterList')
  local calls = record(chapters, { 'onBack', 'onChapter' })
  local list = find('ChapterList/Scroll'):GetComponent(Korvel.OptimizedScrollView)
  local all = {}
  for n = 1, 10000 do all[n] = { name = 'Pass ' .. n, stars = n % 4, locked = n > 3 } end
  chapters:SetChapters(all)
  T.eq(list.itemCount, 10000, 'items')
  T.truthy(list.rowsCreated <= 8, 'rows made for 10 000 chapters: ' .. list.rowsCreated)
  T.eq(find('ChapterList/Empty').activeSelf, false, 'no empty hint')
  local first = list:GetRow(0)
  T.eq(first:Find('Name'):GetComponent(Engine.Text).text, 'Chapter 1: Pass 1', 'first row')
  T.near(list:GetRow(2):Find('Stars'):GetComponent(Engine.Image).fillAmount, 1, 'third row stars')
  T.eq(list:GetRow(3):Find('Lock').gameObject.activeSelf, true, 'fourth row locked')

  Driver.Click(Driver.ScreenPointOf('ChapterList/Scroll/Content/' .. first.gameObject.name))
  ui.drive()
  T.list(calls.onChapter, { 1 }, 'a row clicked')

  local made = list.rowsCreated
  chapters:ScrollToChapter(5000)
  ui.frames(1)
  T.eq(list:GetRow(4999):Find('Name'):GetComponent(Engine.Text).text, 'Chapter 5000: Pass 5000', 'row of chapter 5000')
  T.truthy(list.rowsCreated <= made + 2, 'rows made for the jump: ' .. list.rowsCreated - made)
  T.truthy(list.rowsReused > 0, 'rows reused')

  chapters.model.scrollable = false
  T.eq(find('ChapterList/Scroll'):GetComponent(Engine.ScrollRect).enabled, false, 'scrolling off')
  chapters:SetChapters({})
  T.eq(find('ChapterList/Empty').activeSelf, true, 'empty hint')
  Driver.Click('ChapterList/Back')
  ui.drive()
  T.eq(#calls.onBack, 1, 'back')
  close(root)
end)

T.case('battle HUD', function()
  AddressableManager.LoadPrefabAsync('Views/Materials')  -- the game's material finder, loaded at start-up
  local root, hud = open('BattleHud')
  local calls = record(hud, { 'onPause', 'onFastForward', 'onFastPressed', 'onFastReleased', 'onHelpShown',
                              'onHelpHidden', 'onCardArcherPicked', 'onCardArcherDragged', 'onCardArcherDropped' })
  hud.model.gold = 12500
  hud.model.wave = { 3, 10 }
  hud.model.crystalHealth = 0.4
  hud.model.crystalColor = Engine.Color.red
  hud:SetCard('Mage', false, 120)
  hud:SetCard('Archer', true, 80)
  ui.frames(1)
  T.eq(text('BattleHud/Gold'), '12 500', 'gold')
  T.eq(text('BattleHud/Wave'), 'Wave 3/10', 'wave')
  local crystal = find('BattleHud/Crystal'):GetComponent(Engine.Image)
  T.near(crystal.fillAmount, 0.4, 'crystal health')
  T.eq(crystal.color, Engine.Color.red, 'crystal colour')
  T.eq(find('BattleHud/Cards/Mage'):GetComponent(Engine.Image).material.name, 'Gray', 'mage unaffordable')
  T.eq(find('BattleHud/Cards/Archer'):GetComponent(Engine.Image).material, nil, 'archer affordable')
  T.eq(text('BattleHud/Cards/Mage/Cost'), '120', 'mage cost')
  T.eq(sprite('BattleHud/Cards/Mage'), 'mage', 'mage icon')
  T.eq(sprite('BattleHud/Cards/Cannon'), 'cannon', 'cannon icon')

  Driver.Drag('BattleHud/Cards/Archer', V2(960, 600), 5)
  Driver.Click('BattleHud/Pause')
  Driver.Press('BattleHud/Fast')
  Driver.Wait(72)
  Driver.Release()
  ui.drive()
  T.eq(#calls.onCardArcherPicked, 1, 'card picked')
  T.truthy(#calls.onCardArcherDragged >= 1, 'card dragged')
  T.eq(#calls.onCardArcherDropped, 1, 'card dropped')
  T.list(calls.onPause, { true }, 'pause')
  T.eq(#calls.onFastForward, 3, 'fast forward repeats while held')
  T.eq(#calls.onFastPressed .. #calls.onFastReleased, '11', 'fast pressed and released')

  Engine.Input.pointerKind = Engine.PointerKind.Mouse
  local help = Driver.ScreenPointOf('BattleHud/Help')
  Driver.MoveTo(help)
  Driver.MoveTo(V2(960, 540))
  ui.drive()
  Engine.Input.pointerKind = Engine.PointerKind.Touch
  T.eq(#calls.onHelpShown, 1, 'help shown')
  T.eq(calls.onHelpHidden[1], V2(960, 540), 'help hidden where the pointer went')

  T.eq(find('BattleHud/Playing').activeSelf, true, 'playing')
  hud.model.victory = true
  hud.model.playing = false
  T.eq(find('BattleHud/Result').activeSelf, true, 'result shown')
  T.eq(find('BattleHud/Result/Victory').activeSelf, true, 'victory banner')
  T.eq(find('BattleHud/Result/Defeat').activeSelf, false, 'no defeat banner')
  hud.model.victory = false
  T.eq(text('BattleHud/Result/Defeat'), 'The crystal has fallen', 'defeat banner')
  T.eq(find('BattleHud/Result/Defeat').activeSelf, true, 'defeat shown')
  close(root)
end)

T.case('settings', function()
  local root, settings = open('Settings')
  local calls = record(settings, { 'music', 'volume', 'onVolumeDragged', 'playerName', 'motto', 'onClose' })
  local music = find('Settings/Music'):GetComponent(Engine.Toggle)
  settings.model.music = false
  settings.model.sound = true
  T.eq(music.isOn, false, 'music off')
  T.eq(find('Settings/Sound'):GetComponent(Engine.Toggle).isOn, true, 'sound on')
  Driver.Click('Settings/Music')
  ui.drive()
  T.eq(settings.model.music, true, 'music turned on by the player')
  T.list(calls.music, { true }, 'music change heard')

  settings.model.volume = 0.5
  T.near(find('Settings/Volume'):GetComponent(Engine.Slider).value, 0.5, 'volume')
  Driver.Drag('Settings/Volume', V2(Driver.ScreenPointOf('Settings/Volume').x - 250, 600), 4)
  ui.drive()
  T.near(settings.model.volume, 0, 'volume dragged to the left end')
  T.truthy(#calls.onVolumeDragged > 0, 'volume drag heard')

  local dropdown = find('Settings/Language'):GetComponent(Engine.Dropdown)
  T.eq(#dropdown.options, 2, 'languages offered')
  T.eq(dropdown.options[2].text, 'Français', 'second language')
  T.eq(dropdown.value, 0, 'English chosen')
  Driver.Click('Settings/Language')
  ui.drive()
  dropdown:ChooseOption(1)
  T.eq(L.LocaleCode, 'fr', 'picking French loads its table')
  T.eq(settings.model.language, 1, 'language index')
  T.eq(text('Settings/Music/Caption'), 'Musique', 'captions in French')
  T.eq(text('Settings/Language/Value'), 'Français', 'dropdown caption')

  Driver.TypeInto('Settings/Name', 'Ann')
  ui.drive()
  T.eq(settings.model.playerName, 'Ann', 'name typed')
  T.list(calls.playerName, { 'A', 'An', 'Ann' }, 'each change heard')
  settings.model.playerName = 'Bo'
  T.eq(find('Settings/Name'):GetComponent(Engine.InputField).text, 'Bo', 'name set by the model')
  T.eq(text('Settings/Name/Text'), 'Bo', 'name shown')
  Driver.TypeInto('Settings/Motto', 'Hold')
  ui.drive()
  T.eq(settings.model.motto, 'Hold', 'motto typed')
  settings.model.motto = '<b>Never</b> yield'
  T.eq(find('Settings/Motto/Text'):GetComponent(Engine.RichText).shownText, 'Never yield', 'motto shown')
  Driver.Click('Settings/Close')
  ui.drive()
  T.eq(#calls.onClose, 1, 'close')
  L.LocaleCode = 'en'
  close(root)
end)

T.case('tutorial step with the guide finger', function()
  local root, step = open('TutorialStep')
  local calls = record(step, { 'clicks', 'onDone' })
  local skipped = 0
  find('TutorialStep/Panel/Skip'):GetComponent(Engine.Button).onClick:Add(function() skipped = skipped + 1 end)
  step:Expect('TutorialStep/Panel/Start', 2, { 'TutorialStartWave', '1' })
  T.eq(text('TutorialStep/Overlay/Hint'), 'Tap Start to send wave 1.', 'hint')
  local guide = find('TutorialStep/Overlay'):GetComponent(Korvel.GuideFinger)
  T.eq(guide.Target.gameObject.name, 'Start', 'guide target')
  T.eq(find('TutorialStep/Panel/Start/Finger').activeSelf, true, 'finger on the target')

  Driver.Click('TutorialStep/Panel/Skip')  -- anything else is covered by the overlay
  Driver.Click('TutorialStep/Panel/Start')
  ui.drive()
  T.eq(skipped, 0, 'skip not reachable')
  T.list(calls.clicks, { 1 }, 'first click counted')
  T.eq(find('TutorialStep/Done').activeSelf, false, 'not done yet')

  step.model.player = 'Ann'
  Driver.Click('TutorialStep/Panel/Start')
  ui.drive()
  T.list(calls.clicks, { 1, 2 }, 'clicks counted')
  T.eq(#calls.onDone, 1, 'done')
  T.eq(find('TutorialStep/Done').activeSelf, true, 'closing words shown')
  T.eq(text('TutorialStep/Done'), 'Well done, Ann!', 'closing words')
  T.eq(root.transform:Find('Overlay').gameObject.activeSelf, false, 'overlay hidden')
  T.eq(guide.Target, nil, 'target removed')
  Driver.Click('TutorialStep/Panel/Skip')
  ui.drive()
  T.eq(skipped, 1, 'skip reachable once the overlay is gone')
  close(root)
end)

T.run()
