// ScrollToChild: scrolls a scroll view so that a child of its content sits in the middle of
// its viewport, on each axis the view scrolls (horizontal first, then vertical), as far as the
// content allows. The scroll is immediate; Duration is kept for scripts that read it. Main
// thread only.
#pragma once

#include "engine/component.h"
#include "engine/rect_transform.h"
#include "engine/ref.h"
#include "engine/scroll_rect.h"

namespace Korvel {

class ScrollToChild : public Engine::Component {
 public:
  Engine::Ref<Engine::ScrollRect> ScrollRect;
  float Duration = 0.5f;

  const Engine::Ref<Engine::RectTransform>& Child() const { return child_; }
  // Stores the child and centres it.
  void SetChild(Engine::Ref<Engine::RectTransform> child);

  // Moves the normalized position on each scrolled axis by the child's distance from the
  // viewport's centre over the content's hidden length, kept within 0–1. An axis on which
  // the content is no larger than the viewport stays where it is; without a scroll view or a
  // child nothing moves.
  void ScrollToCenter(const Engine::Ref<Engine::RectTransform>& child);

 private:
  Engine::Ref<Engine::RectTransform> child_;
};

}  // namespace Korvel
