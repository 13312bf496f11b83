// Engine-internal: the frame loop's animation step. Each frame, after the routines and before
// LateUpdate, animations, particle systems and tweens advance, in that order, by the frame's
// scaled time. Not for use outside src/engine.
#pragma once

namespace Engine::detail {

void AdvanceAnimation(float deltaTime);

}  // namespace Engine::detail
