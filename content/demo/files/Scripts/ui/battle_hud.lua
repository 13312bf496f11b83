-- ui.battle_hud: the battle's heads-up display (template Views/BattleHud). Model fields:
-- gold (int), wave ({ current, total }), crystalHealth (0..1), crystalColor (Engine.Color),
-- playing (bool: the result panel shows when false), victory (bool: which banner),
-- card<Name>Icon (sprite name in UI/Cards), card<Name>Material ("Gray" or "" for
-- the card's own), card<Name>Cost (int), for Name = Archer, Mage, Cannon; self:SetCard(name,
-- affordable, cost) sets a card's three fields. Actions: onPause(isOn), onFastForward
-- (repeated while held), onFastPressed, onFastReleased, onHelpShown, onHelpHidden(position),
-- onCard<Name>Picked, onCard<Name>Dragged, onCard<Name>Dropped. The gray material comes from
-- the MaterialFinder of the template Views/Materials, which the game loads once at start-up.
local binding = require('ui.binding')

local kCards = { Archer = 'archer', Mage = 'mage', Cannon = 'cannon' }

return function(view, args)
  local self = { actions = {} }
  self.model = binding.bind(view.collector, self.actions)

  function self:SetCard(name, affordable, cost)
    self.model['card' .. name .. 'Icon'] = kCards[name]
    self.model['card' .. name .. 'Material'] = affordable and '' or 'Gray'
    self.model['card' .. name .. 'Cost'] = cost
  end

  self.model.playing = true
  for name in pairs(kCards) do self.model['card' .. name .. 'Icon'] = kCards[name] end
  return self
end
