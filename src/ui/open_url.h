// OpenUrl: opens `url` in the system browser on each click of the button on the same scene
// object; an empty url makes clicks do nothing. Main thread only.
#pragma once

#include <string>

#include "engine/button.h"
#include "engine/component.h"
#include "engine/ref.h"

namespace Korvel {

class OpenUrl : public Engine::Component {
 public:
  std::string url;

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void OnClick();

  Engine::Ref<Engine::Button> button_;
};

}  // namespace Korvel
