/*
 * Gives components access to their owning object, an enabled state, and two ways to run work
 * later: routines and delayed calls. Both kinds of work live in lists on the shared world, not in
 * the component; each entry carries a Ref to its owner, and the methods here match entries by
 * comparing handles. State changes, destruction and resuming are handed to detail::Lifecycle. Most
 * methods need the owner to be set already; only SetEnabled and IsActiveAndEnabled test for it.
 */
#include "engine/component.h"

#include <stdexcept>

#include "base/text.h"
#include "engine/console.h"
#include "engine/world.h"

namespace Engine {

Component::Component() = default;
Component::~Component() = default;

// Reached only by components that do not override the hook: their passes skip them from now.
void Component::Update() { skippedHooks_ |= detail::Lifecycle::kSkipUpdate; }
void Component::LateUpdate() { skippedHooks_ |= detail::Lifecycle::kSkipLateUpdate; }
void Component::FixedUpdate() { skippedHooks_ |= detail::Lifecycle::kSkipFixedUpdate; }

Transform& Component::transform() const { return owner_->transform(); }
const std::string& Component::Name() const { return owner_->Name(); }
bool Component::CompareTag(std::string_view tag) const { return owner_->CompareTag(tag); }

// Refresh runs only on a real change. Without an owner just the flag is stored.
void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (owner_) detail::Lifecycle::Refresh(*this);
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->ActiveInHierarchy();
}

void Component::DestroyNow() { detail::Lifecycle::DestroyComponentNow(*this); }

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!routine) return {};
  if (destroying_ || !owner_->ActiveInHierarchy()) {
    Console::Error(Korvel::Format(
        "Routine couldn't be started because the scene object '{0}' is inactive", Name()));
    return {};
  }
  auto state = std::make_shared<detail::RoutineState>();
  state->routine = std::move(routine);
  state->owner = Ref<Component>(this);
  ++routines_;
  detail::GetWorld().routines.push_back(state);
  // The routine is already in the world's list when it is first resumed, so code it runs can find
  // it there.
  detail::Lifecycle::Resume(*state, state->Top());
  return RoutineHandle(state);
}

void Component::StopRoutine(const RoutineHandle& routine) {
  // Ignores an empty handle and one whose routine belongs to another component.
  if (routine.state_ && routine.state_->owner.Handle() == Handle()) {
    routine.state_->End(RoutineStatus::Stopped);
  }
}

void Component::StopAllRoutines() { detail::Lifecycle::StopRoutinesOf(*this); }

void Component::Invoke(std::string name, float delaySeconds, std::function<void()> call) {
  auto& world = detail::GetWorld();
  detail::DelayedCall entry;
  entry.id = ++world.lastCallId;
  entry.owner = Ref<Component>(this);
  entry.name = std::move(name);
  // Measured on the scaled clock. A negative or NaN delay counts as 0: at time 12, a delay of 1.5
  // is due at 13.5 and a delay of -3 at 12.
  entry.due = world.clock.scaledTime + (delaySeconds > 0 ? delaySeconds : 0);
  entry.frame = world.clock.frameCount;
  entry.call = std::move(call);
  world.delayedCalls.push_back(std::move(entry));
  invoked_ = true;
}

void Component::Invoke(std::function<void()> call, float delaySeconds) {
  Invoke(std::string(), delaySeconds, std::move(call));
}

void Component::InvokeRepeating(std::string name, float delaySeconds, float repeatSeconds,
                                std::function<void()> call) {
  // The negated comparison also rejects NaN, which a test for <= 0 would let through.
  if (!(repeatSeconds > 0)) throw std::invalid_argument("InvokeRepeating: the repeat interval must be above 0");
  Invoke(std::move(name), delaySeconds, std::move(call));
  // Invoke has just appended its entry, so the last one is this call; nothing may be queued
  // between the two lines.
  detail::GetWorld().delayedCalls.back().repeat = repeatSeconds;
}

void Component::CancelInvoke(std::string_view name) {
  for (auto& call : detail::GetWorld().delayedCalls) {
    // Marks the entry instead of erasing it, so a walk over the list that is under way stays
    // valid. IsInvoking passes over marked entries.
    if (call.owner.Handle() == Handle() && call.name == name) call.cancelled = true;
  }
}

void Component::CancelInvoke() { detail::Lifecycle::CancelCallsOf(*this); }

bool Component::IsInvoking(std::string_view name) const {
  for (const auto& call : detail::GetWorld().delayedCalls) {
    if (!call.cancelled && call.owner.Handle() == Handle() && call.name == name) return true;
  }
  return false;
}

bool Component::IsInvoking() const {
  for (const auto& call : detail::GetWorld().delayedCalls) {
    if (!call.cancelled && call.owner.Handle() == Handle()) return true;
  }
  return false;
}

}  // namespace Engine
