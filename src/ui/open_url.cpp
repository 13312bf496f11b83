/*
 * Hooks the button's click in Start, unhooks it in OnDestroy, and reads the url at click time, so
 * later changes to it count.
 */
#include "ui/open_url.h"

#include "engine/platform.h"
#include "engine/scene_object.h"

namespace Korvel {

void OpenUrl::Start() {
  button_ = GetComponent<Engine::Button>();
  if (button_) button_->onClick.Add(this, &OpenUrl::OnClick);
}

void OpenUrl::OnDestroy() {
  if (button_) button_->onClick.Remove(this, &OpenUrl::OnClick);
}

void OpenUrl::OnClick() {
  if (!url.empty()) Engine::Platform::OpenURL(url);
}

}  // namespace Korvel
