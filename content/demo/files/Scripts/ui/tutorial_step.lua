-- ui.tutorial_step: one step of the tutorial (template Views/TutorialStep): the guide finger
-- lets only its target be touched. Model fields: target (scene path of a button or toggle,
-- "" for none), hint (a key, or { key, arguments... }), player (the name the closing words
-- greet), done (bool: hides the overlay and shows the closing words). self:Expect(path,
-- clicks, hint) points at `path` and finishes the step after that many clicks on it.
-- Actions: clicks(count) after each click on the target, onDone when the step finishes.
local binding = require('ui.binding')

return function(view, args)
  local self = { actions = {} }
  local actions = self.actions
  local needed = 1
  self.model = binding.bind(view.collector, setmetatable({}, {
    __index = function(_, path)
      if path == 'clicks' then
        return function(count)
          if actions.clicks then actions.clicks(count) end
          if count >= needed then
            self.model.done = true
            self.model.target = ''
            if actions.onDone then actions.onDone() end
          end
        end
      end
      return actions[path]
    end,
  }))

  function self:Expect(path, clicks, hint)
    needed = clicks or 1
    self.model.done = false
    if hint then self.model.hint = hint end
    self.model.target = path
  end

  self.model.done = false
  return self
end
