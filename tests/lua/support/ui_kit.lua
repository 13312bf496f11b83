-- Building blocks for the Lua UI tests: overlay canvases, boxes placed by their centre and
-- size in screen pixels (the screen is 1920 × 1080 unless KORVEL_SCREEN says otherwise),
-- widgets on them, and frames.
local ui = {}

local V2, V3 = Engine.Vector2, Engine.Vector3

-- An overlay canvas with a raycaster, a root object.
function ui.canvas(name, sortingOrder)
  local canvas = Engine.SceneObject(name or 'Canvas', Engine.TransformKind.Rect)
  canvas:AddComponent(Engine.Canvas).sortingOrder = sortingOrder or 0
  canvas:AddComponent(Engine.GraphicRaycaster)
  return canvas
end

-- A UI object under `parent` whose rectangle is centred on (x, y) with the given size.
function ui.box(name, parent, x, y, width, height)
  local object = Engine.SceneObject(name, Engine.TransformKind.Rect)
  local rect = object.transform
  rect:SetParent(parent.transform, false)
  rect.sizeDelta = V2(width or 100, height or 100)
  rect.position = V3(x, y, 0)
  return object
end

-- A box with an image that takes pointer hits, and a component of `class` on it (if given).
function ui.widget(class, name, parent, x, y, width, height)
  local object = ui.box(name, parent, x, y, width, height)
  object:AddComponent(Engine.Image)
  return class and object:AddComponent(class) or object, object
end

-- Adds a watcher of `class` to `object`, aimed at `target` when given.
function ui.watch(object, class, target)
  local watcher = object:AddComponent(class)
  if target ~= nil then watcher.Target = target end
  return watcher
end

-- Runs `n` frames (1 by default), applying queued pointer changes first.
function ui.frames(n)
  Engine.InputDriver.Wait(n or 1)
  Engine.InputDriver.Flush()
end

-- Applies every queued pointer change.
function ui.drive()
  Engine.InputDriver.Flush()
end

return ui
