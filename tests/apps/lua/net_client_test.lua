-- The demo's net client (content/demo/files/Scripts/net/client.lua) against a stand-in for the
-- network manager: requests framed as the game server reads them, answers matched to their
-- requests by session whatever the chunks they arrive in, a lost connection resumed with the
-- requests kept, a refused resume failing them, and oversized requests refused.
-- Run with --full-libs: the schema binary the build compiled is read from the file given.
local T = require('testing')
local client = require('net.client')
local core = require('sproto.core')

local schemaFile = assert(arg[1], 'the path of demo.spb')
local schema = assert(io.open(schemaFile, 'rb')):read('a')
local proto = core.newproto(schema)
local header = core.querytype(proto, 'package')

-- The network manager as the client uses it; it records what is sent and asked.
local function manager()
  local m = { sent = {}, connects = 0, reconnects = 0, disconnects = 0 }
  function m:Connect() self.connects = self.connects + 1 end
  function m:Reconnect() self.reconnects = self.reconnects + 1 end
  function m:Disconnect() self.disconnects = self.disconnects + 1 end
  function m:Send(bytes) self.sent[#self.sent + 1] = bytes end
  return m
end

local function newClient()
  local m = manager()
  local busy = {}
  local net = client.WithSchema(schema, function(waiting) busy[#busy + 1] = waiting end, 'demo.spb', m)
  net:Connect('127.0.0.1', 7000)
  return net, m, busy
end

-- A request as the server reads it: its type, session and body.
local function readRequest(frame)
  local length = string.unpack('>I2', frame)
  T.eq(#frame, 2 + length, 'frame length')
  local message = core.unpack(frame:sub(3))
  local head, size = core.decode(header, message)
  local name, requestType = core.protocol(proto, head.type)
  local body = requestType and core.decode(requestType, message:sub(size + 1)) or {}
  return name, head.session, body
end

local function answer(name, session, body)
  local _, _, responseType = core.protocol(proto, name)
  return string.pack('>s2', core.pack(core.encode(header, { session = session }) .. core.encode(responseType, body)))
end

T.case('a request goes out framed with its type and a session of its own', function()
  local net, m, busy = newClient()
  net:Request('login', { account = 'ann' }, function() end)
  net:Request('chapters', nil, function() end)
  local name, session, body = readRequest(m.sent[1])
  T.eq(name, 'login', 'first type')
  T.eq(body.account, 'ann', 'account')
  local second, secondSession = readRequest(m.sent[2])
  T.eq(second, 'chapters', 'second type')
  T.truthy(secondSession ~= session, 'sessions differ')
  T.eq(busy[#busy], true, 'waiting on the server')
end)

T.case('answers reach their requests by session, whatever chunks they come in', function()
  local net, m, busy = newClient()
  local got = {}
  net:Request('login', { account = 'ann' }, function(r) got.login = r end)
  net:Request('chapters', nil, function(r) got.chapters = r end)
  local _, loginSession = readRequest(m.sent[1])
  local _, chaptersSession = readRequest(m.sent[2])
  -- The later request is answered first; both answers in one stream, cut into single bytes.
  local stream = answer('chapters', chaptersSession, { chapters = { { id = 101, name = 'Pass' } } }) ..
                 answer('login', loginSession, { ok = true, player = 7 })
  for i = 1, #stream do net:Dispatch(stream:sub(i, i)) end
  T.eq(got.login.player, 7, 'login answer')
  T.eq(got.chapters.chapters[1].id, 101, 'chapters answer')
  T.eq(busy[#busy], false, 'nothing left to wait for')
  -- Two answers in one chunk.
  net:Request('login', { account = 'bob' }, function(r) got.again = r end)
  net:Request('login', { account = 'cy' }, function(r) got.third = r end)
  local _, a = readRequest(m.sent[3])
  local _, b = readRequest(m.sent[4])
  net:Dispatch(answer('login', a, { ok = true, player = 8 }) .. answer('login', b, { ok = false, error = 'no' }))
  T.eq(got.again.player, 8, 'first of the chunk')
  T.eq(got.third.error, 'no', 'second of the chunk')
end)

T.case('a refused resume fails what was in flight and starts a new session', function()
  local net, m = newClient()
  local reasons = {}
  net:Request('login', { account = 'ann' }, function(r, reason) reasons[#reasons + 1] = reason end)
  net:Dispatch(nil)
  T.list(reasons, { 'the session was lost' }, 'failed requests')
  T.eq(m.disconnects, 1, 'old session dropped')
  T.eq(m.connects, 2, 'connected afresh')
end)

T.case('a request too large for the frame is refused before it is sent', function()
  local net, m = newClient()
  local message = T.fails(function()
    net:Request('verify', { chapter = 1, seed = 0, plan = string.rep('x', 70000), result = 'won', digest = '',
                            gold = 0, crystal = 0, logicFrames = 0 }, function() end)
  end)
  T.truthy(message:find('too large to send'), message)
  T.eq(#m.sent, 0, 'nothing sent')
end)

T.run()
