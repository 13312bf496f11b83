-- ui.main_menu: the main menu (template Views/MainMenu). Model fields: greeting (player's
-- name: the title greets them), gold (int, rolls to each new total), banner (sprite address),
-- newsVisible (bool), logoAnimation (state name: "Idle", "Shine"), version (text, shown once).
-- Actions: onPlay, onSettings, onQuit (no argument), onLogoTapped (three quick taps),
-- onLogoShone (the shine animation's event).
local binding = require('ui.binding')

return function(view, args)
  local self = { actions = {} }
  self.model = binding.bind(view.collector, self.actions)
  -- The greeting takes the player's name as the argument of its key.
  local model = self.model
  self.model = setmetatable({}, {
    __index = model,
    __newindex = function(_, path, value)
      if path == 'greeting' then value = { 'MenuGreeting', value } end
      model[path] = value
    end,
  })
  if args and args.gold then self.model.gold = args.gold end
  return self
end
