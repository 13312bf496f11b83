-- A small runner for the Lua tests that CTest runs with `korvel script` (korvel_script_test
-- in CMake): named cases, checks whose messages say what differed, and frames.
--
--   local T = require('testing')
--   T.case('shows the gold', function()
--     ...
--     T.eq(label.text, '1 200', 'gold label')
--   end)
--   T.run()
--
-- Each case runs in a protected call; T.run prints one line per case and raises an error
-- (so the command exits with 1) when any case failed.
local testing = {}

local cases = {}

function testing.case(name, body)
  cases[#cases + 1] = { name = name, body = body }
end

local function describe(value)
  if type(value) == 'string' then return string.format('%q', value) end
  return tostring(value)
end

function testing.eq(actual, expected, what)
  if actual ~= expected then
    error(string.format('%s: expected %s, got %s', what or 'value', describe(expected), describe(actual)), 2)
  end
end

function testing.near(actual, expected, what, tolerance)
  tolerance = tolerance or 1e-4
  if type(actual) ~= 'number' or math.abs(actual - expected) > tolerance then
    error(string.format('%s: expected %s (within %g), got %s', what or 'value', describe(expected),
                        tolerance, describe(actual)), 2)
  end
end

function testing.truthy(value, what)
  if not value then error((what or 'value') .. ': expected a true value, got ' .. describe(value), 2) end
end

-- Compares two arrays element by element.
function testing.list(actual, expected, what)
  local function text(list)
    local parts = {}
    for i = 1, #list do parts[i] = describe(list[i]) end
    return '{' .. table.concat(parts, ', ') .. '}'
  end
  local same = #actual == #expected
  for i = 1, math.max(#actual, #expected) do same = same and actual[i] == expected[i] end
  if not same then
    error(string.format('%s: expected %s, got %s', what or 'list', text(expected), text(actual)), 2)
  end
end

-- The error message of `f(...)`, which must fail.
function testing.fails(f, ...)
  local ok, message = pcall(f, ...)
  if ok then error('expected an error', 2) end
  return tostring(message)
end

-- A function that records its calls' arguments: calls[n] is the n-th call's first argument.
function testing.recorder()
  local calls = {}
  return calls, function(value) calls[#calls + 1] = value == nil and 'nil' or value end
end

function testing.run()
  local failed = 0
  for _, c in ipairs(cases) do
    local ok, message = xpcall(c.body, debug.traceback)
    if ok then
      print('ok   ' .. c.name)
    else
      failed = failed + 1
      print('FAIL ' .. c.name .. ': ' .. tostring(message))
    end
  end
  cases = {}
  if failed > 0 then error(failed .. ' case(s) failed', 0) end
end

return testing
