-- net.client: the game's requests to the game server, over the session of
-- Korvel.NetworkManager. Every message is a 2-byte big-endian length and then that many bytes:
-- the sproto-packed header (`package`: type and session for a request, session alone for a
-- response) followed by the body. Each request gets a session number of its own, and its
-- answer goes to the callback given with it. A lost connection is resumed (Reconnect), so
-- requests in flight survive it; a refused resume starts a new session and fails what was in
-- flight. `onBusy(waiting)` hears when the client starts and stops waiting on the server.
local core = require('sproto.core')
local tasks = require('game.tasks')

local client = {}
client.__index = client

local kLengthLimit = 0xFFFF
local kReconnectsMax = 5
local kReconnectDelaySeconds = 0.2

-- A client speaking the schema binary at `schemaPath` (read from the content packages).
function client.New(schemaPath, onBusy)
  local bytes = Korvel.Package.PackageLoader.ReadAllBytes(schemaPath)
  if bytes == nil then error('no message schema at ' .. schemaPath) end
  return client.WithSchema(bytes, onBusy, schemaPath)
end

-- A client speaking the schema binary `bytes`; `manager` stands in for the network manager.
function client.WithSchema(bytes, onBusy, name, manager)
  local proto = core.newproto(bytes)
  if proto == nil then error('the message schema ' .. (name or '') .. ' does not load') end
  return setmetatable({
    proto = proto,
    header = core.querytype(proto, 'package'),
    manager = manager or Korvel.NetworkManager.Instance,
    pending = {},
    lastSession = 0,
    buffer = '',
    reconnects = 0,
    onBusy = onBusy or function() end,
  }, client)
end

function client:Busy()
  self.onBusy(next(self.pending) ~= nil)
end

function client:Connect(host, port)
  self.host, self.port = host, port
  self.manager.LuaDispatch = function(event) self:Dispatch(event) end
  self.manager:Connect(host, port)
end

function client:Close()
  self:FailAll('the client closed')
  self.manager:Disconnect()
  self.manager.LuaDispatch = nil
end

function client:Dispatch(event)
  if event == true then
    self.reconnects = 0
  elseif event == false then
    -- Lost, or not reached: resume the same session after a moment, a few times over.
    self.reconnects = self.reconnects + 1
    if self.reconnects > kReconnectsMax then
      self:FailAll('the game server cannot be reached')
      return
    end
    Korvel.Log.Warn('net: connection lost, resuming (attempt ' .. self.reconnects .. ')')
    tasks.Start('reconnect', function()
      tasks.WaitSeconds(kReconnectDelaySeconds)
      self.manager:Reconnect()
    end)
  elseif event == nil then
    Korvel.Log.Warn('net: the server refused to resume; starting a new session')
    self:FailAll('the session was lost')
    self.buffer = ''
    self.manager:Disconnect()
    self.manager:Connect(self.host, self.port)
  else
    self:Receive(event)
  end
end

function client:FailAll(reason)
  local pending = self.pending
  self.pending = {}
  self:Busy()
  for _, request in pairs(pending) do request.callback(nil, reason) end
end

-- Sends request `name` with `body`; callback(response) gets the answer, callback(nil, reason)
-- a failure.
function client:Request(name, body, callback)
  local tag, requestType, responseType = core.protocol(self.proto, name)
  if tag == nil then error('no message ' .. name .. ' in the schema') end
  self.lastSession = self.lastSession + 1
  local session = self.lastSession
  local message = core.encode(self.header, { type = tag, session = session })
  if requestType then message = message .. core.encode(requestType, body or {}) end
  local packed = core.pack(message)
  if #packed > kLengthLimit then error(name .. ' is too large to send (' .. #packed .. ' bytes)') end
  self.pending[session] = { name = name, responseType = responseType, callback = callback }
  self:Busy()
  self.manager:Send(string.pack('>s2', packed))
end

-- Inside a task: sends the request and waits for its answer; a failure is an error.
function client:Call(name, body)
  local response, reason = tasks.Await(function(resolve) self:Request(name, body, resolve) end)
  if response == nil then error(name .. ' failed: ' .. reason, 2) end
  return response
end

function client:Receive(bytes)
  self.buffer = self.buffer .. bytes
  while #self.buffer >= 2 do
    local length = string.unpack('>I2', self.buffer)
    if #self.buffer < 2 + length then break end
    local packed = self.buffer:sub(3, 2 + length)
    self.buffer = self.buffer:sub(3 + length)
    self:Answer(core.unpack(packed))
  end
end

function client:Answer(message)
  local header, size = core.decode(self.header, message)
  if header.type ~= nil then
    Korvel.Log.Warn('net: the server sent a request (' .. header.type .. '); the game takes none')
    return
  end
  local request = self.pending[header.session]
  if request == nil then
    Korvel.Log.Warn('net: an answer to no request (session ' .. tostring(header.session) .. ')')
    return
  end
  self.pending[header.session] = nil
  self:Busy()
  local response = {}
  if request.responseType then response = core.decode(request.responseType, message:sub(size + 1)) end
  request.callback(response)
end

return client
