#include "engine/animator.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <type_traits>

#include "base/text.h"
#include "engine/console.h"
#include "engine/scene_object.h"
#include "engine/time.h"
#include "engine/world.h"

namespace Engine {
namespace {

// Loops raised within one step at most, so a tiny clip and a long frame stay bounded.
constexpr int kMaxLoopsPerStep = 64;

std::vector<Animator*>& Animators() {
  static std::vector<Animator*> animators;
  return animators;
}

void CheckKeys(const CatalogJson& json, const FieldPlace& at,
               std::initializer_list<const char*> keys) {
  if (!json.is_object()) at.Fail("expected an object");
  for (const auto& item : json.items()) {
    if (std::none_of(keys.begin(), keys.end(), [&](const char* key) { return item.key() == key; })) {
      at.Member(item.key()).Fail("unknown key");
    }
  }
}

template <typename V>
FieldValue Member(const CatalogJson& json, const FieldPlace& at, const char* key, V fallback) {
  if (!json.contains(key)) return FieldValue{std::move(fallback)};
  return FieldCodec<std::conditional_t<std::is_same_v<V, double>, float, V>>::Parse(json[key], at.Member(key));
}

}  // namespace

FieldValue FieldCodec<AnimationEvent>::Parse(const CatalogJson& json, const FieldPlace& at) {
  CheckKeys(json, at, {"time", "function", "string", "float", "int"});
  if (!json.contains("function")) at.Fail("an animation event needs a \"function\"");
  return {FieldValue::List{Member(json, at, "time", 0.0), Member(json, at, "function", std::string()),
                           Member(json, at, "string", std::string()), Member(json, at, "float", 0.0),
                           Member(json, at, "int", std::int64_t{0})}};
}

void FieldCodec<AnimationEvent>::Assign(AnimationEvent& target, const FieldValue& value,
                                        FieldResolver&) {
  const auto& parts = std::get<FieldValue::List>(value.data);
  target.time = static_cast<float>(std::get<double>(parts[0].data));
  target.functionName = std::get<std::string>(parts[1].data);
  target.stringParameter = std::get<std::string>(parts[2].data);
  target.floatParameter = static_cast<float>(std::get<double>(parts[3].data));
  target.intParameter = static_cast<int>(std::get<std::int64_t>(parts[4].data));
}

FieldValue FieldCodec<AnimatorState>::Parse(const CatalogJson& json, const FieldPlace& at) {
  CheckKeys(json, at, {"name", "length", "loop", "next", "events"});
  if (!json.contains("name")) at.Fail("an animator state needs a \"name\"");
  FieldValue events{FieldValue::List{}};
  if (json.contains("events")) {
    events = FieldCodec<std::vector<AnimationEvent>>::Parse(json["events"], at.Member("events"));
  }
  return {FieldValue::List{Member(json, at, "name", std::string()), Member(json, at, "length", 1.0),
                           Member(json, at, "loop", false), Member(json, at, "next", std::string()),
                           std::move(events)}};
}

void FieldCodec<AnimatorState>::Assign(AnimatorState& target, const FieldValue& value,
                                       FieldResolver& resolver) {
  const auto& parts = std::get<FieldValue::List>(value.data);
  target.name = std::get<std::string>(parts[0].data);
  target.length = static_cast<float>(std::get<double>(parts[1].data));
  target.loop = std::get<bool>(parts[2].data);
  target.next = std::get<std::string>(parts[3].data);
  FieldCodec<std::vector<AnimationEvent>>::Assign(target.events, parts[4], resolver);
}

const AnimatorState* Animator::FindState(const std::string& stateName) const {
  for (const auto& state : states) {
    if (state.name == stateName) return &state;
  }
  return nullptr;
}

bool Animator::HasState(const std::string& stateName) const { return FindState(stateName) != nullptr; }

void Animator::Play(const std::string& stateName, int, float normalizedTime) {
  const AnimatorState* state = FindState(stateName);
  if (!state) {
    Console::Warning(Korvel::Format("Animator of '{0}' has no state '{1}'", Name(), stateName));
    return;
  }
  current_ = state->name;
  const float fraction = std::clamp(normalizedTime, 0.0f, 1.0f);
  time_ = state->length * fraction;
  loops_ = 0;
  startPending_ = true;
  ++playCount_;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
  const AnimatorState* state = FindState(current_);
  if (!state) return {};
  const float fraction = state->length > 0 ? time_ / state->length : 1.0f;
  return {state->name, state->length, static_cast<float>(loops_) + fraction, state->loop};
}

bool Animator::IsPlaying() const {
  const AnimatorState* state = FindState(current_);
  return state && (state->loop || time_ < state->length);
}

void Animator::AddEventListener(const std::string& stateName, float time, Ref<Object> owner,
                                std::function<void()> callback) {
  listeners_.push_back({stateName, time, std::move(owner), std::move(callback)});
}

bool Animator::RaiseEvents(float from, float to, bool fromIncluded) {
  const Ref<Animator> self(this);
  const std::uint64_t play = playCount_;
  const std::string stateName = current_;
  auto passed = [&](float at) { return (fromIncluded ? at >= from : at > from) && at <= to; };
  auto stillPlaying = [&] { return self && playCount_ == play; };

  const AnimatorState* state = FindState(stateName);
  const std::vector<AnimationEvent> events = state ? state->events : std::vector<AnimationEvent>{};
  for (const auto& event : events) {
    if (!passed(event.time)) continue;
    std::vector<Ref<Component>> receivers;
    for (std::size_t i = 0; i < sceneObject().ComponentCount(); ++i) {
      Component& component = sceneObject().ComponentAt(i);
      if (dynamic_cast<AnimationEventReceiver*>(&component)) receivers.emplace_back(&component);
    }
    for (const auto& receiver : receivers) {
      if (!receiver || !receiver->IsActiveAndEnabled()) continue;
      Component& component = *receiver;
      detail::Lifecycle::CallOut(component, "OnAnimationEvent", [&] {
        dynamic_cast<AnimationEventReceiver&>(component).OnAnimationEvent(event);
      });
      if (!stillPlaying()) return false;
    }
  }
  std::erase_if(listeners_, [](const Listener& listener) { return !listener.owner; });
  const std::vector<Listener> listeners = listeners_;
  for (const auto& listener : listeners) {
    if (listener.state != stateName || !passed(listener.time) || !listener.owner) continue;
    const std::string name = listener.owner->Name();
    try {
      listener.callback();
    } catch (...) {
      detail::Lifecycle::ReportException("Animation event", name);
    }
    if (!stillPlaying()) return false;
  }
  return true;
}

void Animator::Advance(float seconds) {
  // A state that ends hands over to its next one; bounded so that states naming each other
  // with no length cannot spin.
  for (std::size_t handovers = 0; handovers <= states.size(); ++handovers) {
    const AnimatorState* state = FindState(current_);
    if (!state || seconds < 0) return;
    const float length = std::max(state->length, 0.0f);
    const bool fromIncluded = startPending_;
    startPending_ = false;
    if (state->loop && length > 0) {
      float from = time_;
      float to = time_ + seconds;
      bool included = fromIncluded;
      for (int loop = 0; to > length && loop < kMaxLoopsPerStep; ++loop) {
        if (!RaiseEvents(from, length, included)) return;
        to -= length;
        from = 0;
        included = true;
        ++loops_;
      }
      to = std::fmod(to, length);
      if (!RaiseEvents(from, to, included)) return;
      time_ = to;
      return;
    }
    const float to = std::min(time_ + seconds, length);
    const float left = time_ + seconds - to;
    const bool ends = time_ + seconds >= length;
    if (!RaiseEvents(time_, to, fromIncluded)) return;
    time_ = to;
    if (!ends || state->next.empty()) return;
    const std::string next = state->next;
    Play(next);
    if (current_ != next) return;
    seconds = left;
  }
}

void Animator::AdvanceAll() {
  const float delta = Time::DeltaTime();
  std::vector<Ref<Animator>> animators;
  for (Animator* animator : Animators()) animators.emplace_back(animator);
  for (const auto& animator : animators) {
    if (!animator || !animator->IsActiveAndEnabled()) continue;
    Animator& playing = *animator;
    detail::Lifecycle::CallOut(playing, "Animator", [&] { playing.Advance(delta * playing.speed); });
  }
}

void Animator::OnEnable() {
  auto& animators = Animators();
  if (std::find(animators.begin(), animators.end(), this) == animators.end()) animators.push_back(this);
  if (!defaultPlayed_ && current_.empty() && !defaultState.empty()) {
    defaultPlayed_ = true;
    Play(defaultState);
  }
}

void Animator::OnDisable() { std::erase(Animators(), this); }

}  // namespace Engine
