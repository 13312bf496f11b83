-- ui.settings: the settings screen (template Views/Settings). Model fields: music, sound
-- (bools), volume (0..1), languages (list of option texts), language (index of the chosen
-- option), playerName, motto (texts, also set as the player types). Actions: the same paths
-- hear the player's changes (music(isOn), sound(isOn), volume(value), language(index),
-- playerName(text), motto(text)); onVolumeDragged(value), onLanguagePicked(index) and onClose
-- hear the actions. By default picking a language switches the locale table to it (codes in
-- self.codes, parallel to the options).
local binding = require('ui.binding')

return function(view, args)
  local self = { actions = {}, codes = { 'en', 'fr' } }
  self.model = binding.bind(view.collector, self.actions)
  self.model.languages = {
    Korvel.Locale.Localization.Get('LanguageEnglish') or 'English',
    Korvel.Locale.Localization.Get('LanguageFrench') or 'Français',
  }
  for i, code in ipairs(self.codes) do
    if code == Korvel.Locale.Localization.LocaleCode then self.model.language = i - 1 end
  end
  self.actions.onLanguagePicked = function(index)
    local code = self.codes[index + 1]
    if code then Korvel.Locale.Localization.LocaleCode = code end
  end
  return self
end
