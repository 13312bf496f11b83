-- game.flow: the game as a player goes through it — the main menu, a login and the chapter
-- list from the game server, Play, a chapter picked from the list, the battle, its result sent
-- to the server for verification, a moment on the result screen, and quit. The host that runs
-- the game (korvel run's RunHost) says where the server is and what to play, and taps for the
-- player; without a host the menu waits for a player's own taps. Without a server the game
-- plays offline, and there is nothing to verify.
local battle = require('game.battle')
local client = require('net.client')
local tasks = require('game.tasks')
local views = require('game.views')

local flow = {}

local kAccount = 'demo-player'
local kSchema = 'Scripts/net/demo.spb'
local kTapSeconds = 5
local kResultSeconds = 1
local kOfflineChapter = 101

local function hostOr(name, default)
  if RunHost == nil then return default end
  return RunHost[name]
end

local function report(name, value)
  if RunHost then RunHost.Report(name, tostring(value)) end
end

local function mark(name)
  if RunHost then RunHost.Mark(name) end
end

local function connect()
  local server = hostOr('Server', '')
  if server == '' then return nil end
  local host, port = server:match('^(.+):(%d+)$')
  if host == nil then error('the game server address ' .. server .. ' is not HOST:PORT') end
  local net = client.New(kSchema, function(waiting)
    if RunHost then RunHost.AwaitingNetwork = waiting end
  end)
  net:Connect(host, tonumber(port))
  return net
end

local function login(net, menu)
  local answer = net:Call('login', { account = kAccount })
  if not answer.ok then error('login refused: ' .. tostring(answer.error)) end
  Korvel.Log.Info('main: logged in as ' .. kAccount .. ', player ' .. answer.player)
  menu.instance.model.greeting = kAccount
  report('player', answer.player)
  return answer.player
end

local function chapters(net)
  if net == nil then
    local chapter = hostOr('Chapter', 0)
    return { { id = chapter ~= 0 and chapter or kOfflineChapter, name = 'offline' } }
  end
  local list = net:Call('chapters').chapters or {}
  if #list == 0 then error('the server lists no chapters') end
  return list
end

-- The host taps for the player; a player of their own takes their time.
local function tap(path, what)
  if RunHost == nil then return nil end
  views.Tap(path)
  return kTapSeconds, what
end

-- The player taps Play on the main menu, then the chapter's row in the list.
local function pickChapter(menu, list)
  local played = false
  menu.instance.actions.onPlay = function() played = true end
  tasks.WaitUntil(function() return played end, tap('MainMenu/Play', 'the tap on Play'))
  views.Close(menu)

  local screen = views.Open('ChapterList')
  local rows = {}
  for _, chapter in ipairs(list) do rows[#rows + 1] = { name = chapter.name, stars = 0, locked = false } end
  screen.instance:SetChapters(rows)
  local wanted, index = hostOr('Chapter', 0), 1
  for i, chapter in ipairs(list) do
    if chapter.id == wanted then index = i end
  end
  if wanted ~= 0 and list[index].id ~= wanted then error('the server lists no chapter ' .. wanted) end
  local picked
  screen.instance.actions.onChapter = function(n) picked = n end
  screen.instance:ScrollToChapter(index)
  tasks.WaitFrames(2)
  local row = screen.root:GetComponentInChildren(Korvel.OptimizedScrollView):GetRow(index - 1)
  tasks.WaitUntil(function() return picked ~= nil end, tap(row, 'the tap on chapter ' .. index))
  views.Close(screen)
  return list[picked]
end

-- What the game tells the server of the battle; a tampering host falsifies one field.
local function claim(chapter, seed, plan, result, digest)
  local claimed = {
    chapter = chapter, seed = seed, plan = plan, result = result.result, digest = digest,
    gold = math.floor(result.totals.KillGoldTotal), crystal = math.floor(result.crystal.CrystalBlood),
    logicFrames = math.floor(result.logicFrames),
  }
  local tamper = hostOr('Tamper', '')
  if tamper == 'gold' then claimed.gold = claimed.gold + 999 end
  if tamper == 'digest' then claimed.digest = string.rep('0', #claimed.digest) end
  return claimed
end

local function verify(net, claimed)
  local answer = net:Call('verify', claimed)
  local reason = answer.reason and answer.reason ~= '' and (' (' .. answer.reason .. ')') or ''
  Korvel.Log.Info('main: the server says ' .. tostring(answer.verdict) .. reason)
  report('verdict', answer.verdict)
  if answer.reason then report('reason', answer.reason) end
  if answer.digest then report('serverDigest', answer.digest) end
end

function flow.Play()
  mark('mainMenu')
  AddressableManager.LoadPrefabAsync('Views/Materials')
  local menu = views.Open('MainMenu')
  local model = menu.instance.model
  model.version = Korvel.Package.PackageConfig.Version
  model.greeting = 'guest'
  model.gold = 0
  local news = Korvel.Package.PackageLoader.ReadAllText('Texts/news.txt')
  model.newsVisible = news ~= nil
  if news then Korvel.Log.Info('main: news: ' .. news:gsub('%s+$', '')) end

  local net = connect()
  flow.net = net
  if net then
    mark('login')
    login(net, menu)
    if hostOr('RestartAfterLogin', false) and RunHost.Reported('restarted') == '' then
      report('restarted', 1)
      Korvel.Log.Info('main: restarting once after the login')
      Korvel.GameApp.Instance:Restart()
      return
    end
  else
    Korvel.Log.Info('main: no game server; playing offline')
  end

  mark('chapterList')
  local chapter = pickChapter(menu, chapters(net))
  mark('battleLoading')
  local seed, plan = hostOr('Seed', 0), hostOr('Plan', '')
  local auto = hostOr('Auto', false)
  local result, text, frames, replay = battle.Play(chapter.id, seed, plan, auto, mark)
  report('battle', text)
  report('renderedFrames', frames)
  if net then
    mark('verify')
    -- The server replays the player's inputs: what the automatic player did goes as a plan,
    -- with the digest of that plan's report.
    verify(net, claim(chapter.id, seed, auto and replay.plan or plan, result, auto and replay.digest or result.digest))
  end
  mark('resultScreen')
  tasks.WaitSeconds(kResultSeconds)
  flow.Stop()
  mark('quit')
  Korvel.GameApp.Instance:Quit()
end

-- The game is going (a restart or a quit): the screens and the connection let go of the
-- scripts' functions.
function flow.Stop()
  views.CloseAll()
  if flow.net then flow.net:Close() end
  flow.net = nil
end

function flow.Start()
  tasks.Start('game', flow.Play, function(message)
    Korvel.Log.Error('main: the game stopped: ' .. message)
    if RunHost then RunHost.Fail('the game stopped: ' .. message) end
  end)
end

return flow
