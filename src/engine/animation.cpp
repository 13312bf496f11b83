#include "engine/animation.h"

#include <algorithm>

#include "base/text.h"
#include "engine/console.h"
#include "engine/live_list.h"

namespace Engine {

AnimationState::AnimationState(std::string name, std::shared_ptr<const AnimationClip> clip)
    : name_(std::move(name)), clip_(std::move(clip)) {}

float AnimationState::normalizedTime() const {
  const float clipLength = length();
  return clipLength > 0 ? time / clipLength : 0.0f;
}

void Animation::SetClip(std::shared_ptr<const AnimationClip> clip) {
  clip_ = std::move(clip);
  if (clip_ && !GetState(clip_->name)) AddClip(clip_);
}

void Animation::SetClips(const std::vector<std::shared_ptr<const AnimationClip>>& clips) {
  for (const auto& clip : clips) AddClip(clip);
}

void Animation::AddClip(std::shared_ptr<const AnimationClip> clip, std::string name) {
  if (!clip) return;
  if (name.empty()) name = clip->name;
  RemoveClip(name);
  auto state = std::make_shared<AnimationState>(std::move(name), std::move(clip));
  state->wrapMode = wrapMode_;
  states_.push_back(std::move(state));
}

void Animation::RemoveClip(const std::string& name) {
  std::erase_if(states_, [&](const auto& state) { return state->name() == name; });
  if (current_ && current_->name() == name) current_.reset();
}

const std::shared_ptr<AnimationState>* Animation::Lookup(std::string_view name) const {
  for (const auto& state : states_) {
    if (state->name() == name) return &state;
  }
  return nullptr;
}

std::shared_ptr<AnimationState> Animation::GetState(const std::string& name) const {
  const auto* state = Lookup(name);
  return state ? *state : nullptr;
}

bool Animation::HasState(std::string_view name) const { return Lookup(name) != nullptr; }

const std::shared_ptr<AnimationState>* Animation::Find(const std::string& name, const char* action) const {
  const auto* state = Lookup(name);
  if (!state) {
    Console::Warning(Korvel::Format(
        "The animation state '{0}' could not be {1} on '{2}' because it couldn't be found", name,
        action, Name()));
  }
  return state;
}

void Animation::SetwrapMode(WrapMode mode) {
  wrapMode_ = mode;
  for (const auto& state : States()) state->wrapMode = mode;
}

WrapMode Animation::ModeOf(const AnimationState& state) {
  if (state.wrapMode != WrapMode::Default) return state.wrapMode;
  if (state.clip_ && state.clip_->wrapMode != WrapMode::Default) return state.clip_->wrapMode;
  return WrapMode::Once;
}

void Animation::StopState(AnimationState& state) {
  state.enabled = false;
  state.time = 0;
  state.weight = 0;
  state.fadeRate_ = 0;
}

bool Animation::Play() {
  if (!clip_) {
    Console::Warning(Korvel::Format("'{0}' has no default animation clip to play", Name()));
    return false;
  }
  return Play(clip_->name);
}

bool Animation::Play(const std::string& name) {
  const auto* found = Find(name, "played");
  if (!found) return false;
  AnimationState* target = found->get();
  for (const auto& state : States()) {
    if (state.get() != target) StopState(*state);
  }
  target->enabled = true;
  target->weight = 1;
  target->fadeRate_ = 0;
  current_ = *found;
  return true;
}

void Animation::CrossFade(const std::string& name, float fadeLength) {
  const auto* found = Find(name, "faded in");
  if (!found) return;
  AnimationState* target = found->get();
  if (!(fadeLength > 0)) {
    Play(name);
    return;
  }
  if (!target->enabled) {
    target->enabled = true;
    target->time = 0;
    target->weight = 0;
  }
  for (const auto& state : States()) {
    if (!state->enabled) continue;
    state->fadeTarget_ = state.get() == target ? 1.0f : 0.0f;
    state->fadeRate_ = 1.0f / fadeLength;
  }
  current_ = *found;
}

bool Animation::IsPlaying(const std::string& name) const {
  const auto* state = Lookup(name);
  return state && (*state)->enabled;
}

bool Animation::isPlaying() const {
  const auto& states = States();
  return std::any_of(states.begin(), states.end(), [](const auto& state) { return state->enabled; });
}

std::string Animation::currentStateName() const {
  return current_ && current_->enabled ? current_->name() : std::string();
}

void Animation::Stop() {
  for (const auto& state : States()) StopState(*state);
}

void Animation::Stop(const std::string& name) {
  if (const auto* state = Find(name, "stopped")) StopState(**state);
}

void Animation::Rewind() {
  for (const auto& state : States()) state->time = 0;
}

void Animation::Rewind(const std::string& name) {
  if (const auto* state = Find(name, "rewound")) (*state)->time = 0;
}

// Inline in AdvanceAll, which calls it for every enabled animation each frame.
inline void Animation::Advance(float deltaTime) {
  for (const auto& state : states_) {
    if (!state->enabled) continue;
    state->time += deltaTime * state->speed;
    if (ModeOf(*state) == WrapMode::Once &&
        (state->speed >= 0 ? state->time >= state->length() : state->time <= 0)) {
      StopState(*state);
      continue;
    }
    if (state->fadeRate_ > 0) {
      const float step = state->fadeRate_ * deltaTime;
      if (state->weight < state->fadeTarget_) {
        state->weight = std::min(state->fadeTarget_, state->weight + step);
      } else {
        state->weight = std::max(state->fadeTarget_, state->weight - step);
      }
      if (state->weight == state->fadeTarget_) state->fadeRate_ = 0;
      if (state->weight <= 0 && state->fadeTarget_ <= 0) StopState(*state);
    }
  }
}

auto Animation::Advancing() -> detail::LiveList<Animation, &Animation::advancingSlot_>& {
  static detail::LiveList<Animation, &Animation::advancingSlot_> list;
  return list;
}

void Animation::AdvanceAll(float deltaTime) {
  Advancing().ForEach([deltaTime](Animation& animation) { animation.Advance(deltaTime); });
}

Animation::~Animation() { Advancing().Remove(*this); }

void Animation::OnEnable() {
  Advancing().Add(*this);
  if (playAutomatically && clip_ && !isPlaying()) Play();
}

void Animation::OnDisable() { Advancing().Remove(*this); }

}  // namespace Engine
