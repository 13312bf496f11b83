-- ui.chapter_list: the chapter list (template Views/ChapterList), rows made by its recycling
-- list from Views/ChapterRow. self:SetChapters(chapters) shows a list of
-- { name = text, stars = 0..3, locked = bool }; self:ScrollToChapter(n) centres chapter n
-- (1-based) once its row is in view. Model fields: scrollable (bool), emptyVisible (bool,
-- set by SetChapters). Actions: onBack, onChapter(n) when a row is clicked.
local binding = require('ui.binding')

return function(view, args)
  local self = { actions = {}, chapters = {} }
  self.model = binding.bind(view.collector, self.actions)
  local scroll = view.gameObject.transform:Find('Scroll').gameObject
  local list = scroll:GetComponent(Korvel.OptimizedScrollView)
  local centre = scroll:GetComponent(Korvel.ScrollToChild)

  local source = {}
  function source:SetupNode(row, index)
    local chapter = self.chapters[index + 1]
    local name = row:Find('Name'):GetComponent(Korvel.Locale.LocalizedText)
    name:Format('ChapterName', { tostring(index + 1), chapter.name })
    row:Find('Stars'):GetComponent(Engine.Image).fillAmount = chapter.stars / 3
    row:Find('Lock').gameObject:SetActive(chapter.locked == true)
    local button = row:GetComponent(Engine.Button)
    button.interactable = not chapter.locked
    -- A reused row drops the click of the item it showed before.
    if self.clicks[row] then button.onClick:Remove(self.clicks[row]) end
    self.clicks[row] = function()
      local action = self.owner.actions.onChapter
      if action then action(index + 1) end
    end
    button.onClick:Add(self.clicks[row])
  end
  source.chapters = self.chapters
  source.owner = self
  source.clicks = {}
  list.DataSource = source

  function self:SetChapters(chapters)
    self.chapters = chapters
    source.chapters = chapters
    self.model.emptyVisible = #chapters == 0
    list:ResetItems(#chapters)
  end

  function self:ScrollToChapter(n)
    list:ScrollTo(n - 1)
    local row = list:GetRow(n - 1)
    if row then centre.Child = row end
  end

  if args and args.chapters then self:SetChapters(args.chapters) end
  return self
end
