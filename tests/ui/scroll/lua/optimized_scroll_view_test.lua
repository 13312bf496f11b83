-- The recycling list fed from a script: a table's SetupNode fills the rows of a 10,000-item
-- list; only the rows in view are made, and scrolling by drag or by item hands them on.
local T = require('testing')
local V2 = Engine.Vector2

-- A 400 × 300 scroll view at (500, 500) on an overlay canvas, rows of 100 pixels.
local function makeList(name)
  local canvas = Engine.SceneObject(name, Engine.TransformKind.Rect)
  canvas:AddComponent(Engine.Canvas)
  canvas:AddComponent(Engine.GraphicRaycaster)
  local view = Engine.SceneObject('Chapters', Engine.TransformKind.Rect)
  local rect = view:GetComponent(Engine.RectTransform)
  rect:SetParent(canvas.transform, false)
  rect.sizeDelta = V2(400, 300)
  rect.position = Engine.Vector3(500, 500, 0)
  view:AddComponent(Engine.Image)
  local scroll = view:AddComponent(Engine.ScrollRect)
  scroll.horizontal = false
  scroll.movementType = Engine.MovementType.Clamped
  local content = Engine.SceneObject('Content', Engine.TransformKind.Rect):GetComponent(Engine.RectTransform)
  content:SetParent(rect, false)
  content.anchorMin = V2(0, 1)
  content.anchorMax = V2(1, 1)
  content.pivot = V2(0.5, 1)
  content.sizeDelta = V2(0, 0)
  scroll.content = content
  local list = view:AddComponent(Korvel.OptimizedScrollView)
  list.scrollRect = scroll
  list.itemSize = 100
  list.rowFactory = function()
    local row = Engine.SceneObject('Row', Engine.TransformKind.Rect)
    local label = Engine.SceneObject('Label', Engine.TransformKind.Rect)
    label.transform:SetParent(row.transform, false)
    label:AddComponent(Engine.Text)
    return row:GetComponent(Engine.RectTransform)
  end
  return list
end

local function frames(n)
  Engine.InputDriver.Wait(n)
  Engine.InputDriver.Flush()
end

T.case('only the rows in view are made and each is filled for its item', function()
  local list = makeList('CanvasA')
  local setups = {}
  local source = {}
  function source:SetupNode(transform, index)
    setups[#setups + 1] = index
    transform:Find('Label'):GetComponent(Engine.Text).text = 'Chapter ' .. (index + 1)
  end
  list.DataSource = source
  T.eq(list.DataSource, source, 'DataSource reads back the table')
  list:ResetItems(10000)
  T.eq(list.itemCount, 10000, 'items')
  T.list(setups, { 0, 1, 2, 3 }, 'rows filled at first')
  T.eq(list.rowsCreated, 4, 'rows made for a 300-pixel view of 100-pixel rows')
  T.eq(list:GetRow(2):Find('Label'):GetComponent(Engine.Text).text, 'Chapter 3', 'third row')

  -- Dragging the view up by 250 pixels scrolls the list down the items.
  Engine.InputDriver.Drag('CanvasA/Chapters', V2(500, 770), 5)
  Engine.InputDriver.Flush()
  frames(1)
  T.truthy(list:GetRow(4) ~= nil, 'item 4 is in view after the drag')
  T.truthy(list.rowsCreated <= 6, 'rows made: ' .. list.rowsCreated)

  setups = {}
  list:ScrollTo(9000)
  frames(1)
  T.truthy(#setups > 0, 'rows handed to new items were set up again')
  for _, index in ipairs(setups) do T.truthy(index >= 8990 and index <= 9010, 'set up for item ' .. index) end
  T.eq(list:GetRow(9000):Find('Label'):GetComponent(Engine.Text).text, 'Chapter 9001', 'row of item 9000')
  T.truthy(list.rowsCreated <= 6, 'no new rows for a jump: ' .. list.rowsCreated)
  T.truthy(list.rowsReused > 0, 'rows reused')
end)

T.case('a DataSource must have a SetupNode function', function()
  local list = makeList('CanvasB')
  local message = T.fails(function() list.DataSource = { Setup = function() end } end)
  T.truthy(message:find('SetupNode', 1, true), message)
  T.eq(list.DataSource, nil, 'no source was taken')
end)

T.run()
