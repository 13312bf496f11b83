// Animations, particle systems and tweens under "Engine". Animation states are shared with
// scripts; tweens are shared objects whose setters hand the tween back, so calls chain:
//   Engine.Tween.Move(coin.transform, target, 1):SetEase(Engine.Ease.InOutQuint):OnComplete(fn)
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/animation.h"
#include "engine/easing.h"
#include "engine/particle_system.h"
#include "engine/rect_transform.h"
#include "engine/tween.h"
#include "lua/bind/component_class.h"

namespace Korvel::LuaBind {

using namespace Engine;

namespace {

// Turns a nullable pointer from Lua into the reference the tween factories take. The text in what
// completes the message, so "rect transform" gives "a tween needs a rect transform".
template <typename T>
T& Required(T* object, const char* what) {
  // The test has to come before the dereference, because a script can pass nil for the object to
  // animate.
  if (!object) throw std::invalid_argument(std::string("a tween needs a ") + what);
  return *object;
}

// Name, clip and length have only a getter here, so scripts can read but not assign them. The
// Field entries bind the data members directly, while normalizedTime is written through its
// setter.
void BindAnimationState(lua_State* L) {
  Class<AnimationState>(L, "Engine.AnimationState")
      .Property("name", [](const AnimationState& s) { return s.name(); })
      .Property("clip", [](const AnimationState& s) { return s.clip(); })
      .Property("length", &AnimationState::length)
      .Field("speed", &AnimationState::speed)
      .Field("time", &AnimationState::time)
      .Field("weight", &AnimationState::weight)
      .Field("enabled", &AnimationState::enabled)
      .Field("wrapMode", &AnimationState::wrapMode)
      .Property("normalizedTime", &AnimationState::normalizedTime, &AnimationState::SetnormalizedTime);
}

// Binds the tween enums and the Tween class. It needs a Lua state, so DeclareEngineAnimation calls
// it only for a Lua target.
void BindTweens(lua_State* L) {
  // Each curve is listed by hand, so a new Ease value needs its own entry before scripts can name
  // it.
  Enum<Ease>(L, "Engine.Ease")
      .Value("Linear", Ease::Linear)
      .Value("InSine", Ease::InSine).Value("OutSine", Ease::OutSine).Value("InOutSine", Ease::InOutSine)
      .Value("InQuad", Ease::InQuad).Value("OutQuad", Ease::OutQuad).Value("InOutQuad", Ease::InOutQuad)
      .Value("InCubic", Ease::InCubic).Value("OutCubic", Ease::OutCubic)
      .Value("InOutCubic", Ease::InOutCubic)
      .Value("InQuart", Ease::InQuart).Value("OutQuart", Ease::OutQuart)
      .Value("InOutQuart", Ease::InOutQuart)
      .Value("InQuint", Ease::InQuint).Value("OutQuint", Ease::OutQuint)
      .Value("InOutQuint", Ease::InOutQuint)
      .Value("InExpo", Ease::InExpo).Value("OutExpo", Ease::OutExpo).Value("InOutExpo", Ease::InOutExpo)
      .Value("InCirc", Ease::InCirc).Value("OutCirc", Ease::OutCirc).Value("InOutCirc", Ease::InOutCirc)
      .Value("InBack", Ease::InBack).Value("OutBack", Ease::OutBack).Value("InOutBack", Ease::InOutBack);
  Enum<LoopType>(L, "Engine.LoopType").Value("Restart", LoopType::Restart).Value("Yoyo", LoopType::Yoyo);
  Enum<TweenState>(L, "Engine.TweenState")
      .Value("Delayed", TweenState::Delayed)
      .Value("Playing", TweenState::Playing)
      .Value("Completed", TweenState::Completed)
      .Value("Killed", TweenState::Killed);

  // The static factories start a tween, and the Set methods and OnComplete return the same tween,
  // so calls chain. The C++ setters return a plain reference; shared_from_this turns it back into
  // a shared pointer, which requires that the tween is already owned by one. Everything bound with
  // Property has a getter alone, so a running tween is changed through its methods.
  Class<Tween>(L, "Engine.Tween")
      .Static("Move", [](Transform* t, Vector3 end, float duration) {
        // A nil transform ends in an exception from Required before any tween is made.
        return Tween::Move(Required(t, "transform"), end, duration);
      })
      .Static("MoveLocal", [](Transform* t, Vector3 end, float duration) {
        return Tween::MoveLocal(Required(t, "transform"), end, duration);
      })
      .Static("MoveAnchored", [](RectTransform* t, Vector2 end, float duration) {
        // Takes a RectTransform and a Vector2 end, unlike Move and MoveLocal, which take a
        // Transform and a Vector3.
        return Tween::MoveAnchored(Required(t, "rect transform"), end, duration);
      })
      .Static("Scale",
              [](Transform* t, Vector3 end, float duration) {
                // The first Scale form takes a Vector3 end, the second a single number. The type
                // of the second argument is what tells them apart, so Scale(t, 2, 0.5) fits the
                // form with the float end.
                return Tween::Scale(Required(t, "transform"), end, duration);
              },
              [](Transform* t, float end, float duration) {
                return Tween::Scale(Required(t, "transform"), end, duration);
              })
      .Static("To", [](Object* owner, std::function<float()> getter, std::function<void(float)> setter,
                       float end, float duration) {
        // The owner is not passed through Required, so a nil owner becomes a Ref around a null
        // pointer instead of raising the "a tween needs a" error. The getter and setter are moved,
        // since the tween has to keep them beyond this call.
        return Tween::To(Ref<Object>(owner), std::move(getter), std::move(setter), end, duration);
      })
      .Static("KillAllOf", [](Object* target, std::optional<bool> complete) {
        // A nil target gives 0 without calling the engine, which takes the target by reference.
        // Leaving out complete means false, as it does for KillAll and Kill.
        return target ? Tween::KillAllOf(*target, complete.value_or(false)) : 0;
      })
      .Static("KillAll", [](std::optional<bool> complete) { Tween::KillAll(complete.value_or(false)); })
      .StaticProperty("ActiveCount", &Tween::ActiveCount)
      .Static("Evaluate", &Engine::Evaluate)
      .Method("SetEase", [](Tween& t, Ease ease) { return t.SetEase(ease).shared_from_this(); })
      .Method("SetDelay", [](Tween& t, float seconds) { return t.SetDelay(seconds).shared_from_this(); })
      .Method("SetLoops", [](Tween& t, int loops, std::optional<LoopType> type) {
        // The loop type may be left out: SetLoops(3) is the same as SetLoops(3,
        // Engine.LoopType.Restart).
        return t.SetLoops(loops, type.value_or(LoopType::Restart)).shared_from_this();
      })
      // Tied to the tween's target: dropped once the target is gone.
      .Method("OnComplete", [](Tween& t, std::function<void()> callback) {
        // Returns the tween like the setters do, so OnComplete can stand anywhere in a chain.
        return t.OnComplete(std::move(callback)).shared_from_this();
      })
      .Method("Kill", [](Tween& t, std::optional<bool> complete) { t.Kill(complete.value_or(false)); })
      .Property("state", &Tween::state)
      .Property("IsActive", &Tween::IsActive)
      .Property("IsComplete", &Tween::IsComplete)
      .Property("target", [](const Tween& t) { return t.target(); })
      .Property("duration", &Tween::duration)
      .Property("delay", &Tween::delay)
      .Property("ease", &Tween::ease)
      .Property("loops", &Tween::loops)
      .Property("loopType", &Tween::loopType)
      .Property("completedLoops", &Tween::completedLoops)
      .Property("elapsed", &Tween::elapsed);
}

}  // namespace

// Runs once for each kind of target. With the registry target there is no Lua state, so L() is
// null and the plain classes and enums are skipped; the component declarations are made for both
// targets.
void DeclareEngineAnimation(ComponentTarget target) {
  if (lua_State* L = target.L()) BindAnimationState(L);
  // The Authored entries name the fields that catalogs may set: clip, clips, wrapMode and
  // playAutomatically. The other entries are for scripts. Note that clips is declared with a
  // setter alone. Play, Stop and Rewind are overloaded in C++, so Of picks each signature by its
  // type; without it the member pointer would be ambiguous.
  ComponentClass<Animation>(target, "Engine.Animation")
      .Base<Component>()
      .AuthoredProperty("clip", &Animation::clip, &Animation::SetClip)
      .AuthoredOnly("clips", &Animation::SetClips)
      .AuthoredProperty("wrapMode", &Animation::wrapMode, &Animation::SetwrapMode)
      .Authored("playAutomatically", &Animation::playAutomatically)
      .Property("isPlaying", &Animation::isPlaying)
      .Property("currentStateName", &Animation::currentStateName)
      .Property("states", [](const Animation& a) { return a.States(); })
      .Method("Play", Of<bool()>(&Animation::Play), Of<bool(const std::string&)>(&Animation::Play))
      .Method("CrossFade", [](Animation& a, const std::string& name, std::optional<float> fadeLength) {
        // CrossFade("run") fades with a length of 0.3; a number given as second argument replaces
        // it.
        a.CrossFade(name, fadeLength.value_or(0.3f));
      })
      .Method("IsPlaying", &Animation::IsPlaying)
      .Method("Stop", Of<void()>(&Animation::Stop), Of<void(const std::string&)>(&Animation::Stop))
      .Method("Rewind", Of<void()>(&Animation::Rewind), Of<void(const std::string&)>(&Animation::Rewind))
      .Method("GetState", &Animation::GetState)
      .Method("AddClip", [](Animation& a, std::shared_ptr<const AnimationClip> clip,
                            std::optional<std::string> name) {
        a.AddClip(std::move(clip), name.value_or(""));
      })
      .Method("RemoveClip", &Animation::RemoveClip)
      .Method("GetClipCount", &Animation::GetClipCount);

  // The enum exists only for scripts, so it is bound only when the target has a Lua state.
  if (lua_State* L = target.L()) {
    Enum<ParticleSystemStopBehavior>(L, "Engine.ParticleSystemStopBehavior")
        .Value("StopEmittingAndClear", ParticleSystemStopBehavior::StopEmittingAndClear)
        .Value("StopEmitting", ParticleSystemStopBehavior::StopEmitting);
  }
  // As with Animation, the Authored fields, duration to simulationSpeed, are shared with catalogs,
  // while the playback state is read-only for scripts. The methods are wrapped in lambdas so that
  // their arguments can be left out.
  ComponentClass<ParticleSystem>(target, "Engine.ParticleSystem")
      .Base<Component>()
      .Authored("duration", &ParticleSystem::duration)
      .Authored("loop", &ParticleSystem::loop)
      .Authored("playOnAwake", &ParticleSystem::playOnAwake)
      .Authored("startDelay", &ParticleSystem::startDelay)
      .Authored("startLifetime", &ParticleSystem::startLifetime)
      .Authored("simulationSpeed", &ParticleSystem::simulationSpeed)
      .Property("isPlaying", &ParticleSystem::isPlaying)
      .Property("isPaused", &ParticleSystem::isPaused)
      .Property("isStopped", &ParticleSystem::isStopped)
      .Property("isEmitting", &ParticleSystem::isEmitting)
      .Property("time", &ParticleSystem::time)
      .Method("Play", [](ParticleSystem& p, std::optional<bool> withChildren) {
        // Play() acts on the children too; a script passes false to limit it to this system. Stop,
        // Pause, Clear and IsAlive use the same default.
        p.Play(withChildren.value_or(true));
      })
      .Method("Stop", [](ParticleSystem& p, std::optional<bool> withChildren,
                         std::optional<ParticleSystemStopBehavior> behavior) {
        // Both arguments have their own default, so Stop() becomes Stop(true, StopEmitting). To
        // choose only the behavior, a script passes nil first: Stop(nil,
        // Engine.ParticleSystemStopBehavior.StopEmittingAndClear).
        p.Stop(withChildren.value_or(true),
               behavior.value_or(ParticleSystemStopBehavior::StopEmitting));
      })
      .Method("Pause", [](ParticleSystem& p, std::optional<bool> withChildren) {
        p.Pause(withChildren.value_or(true));
      })
      .Method("Clear", [](ParticleSystem& p, std::optional<bool> withChildren) {
        p.Clear(withChildren.value_or(true));
      })
      .Method("IsAlive", [](const ParticleSystem& p, std::optional<bool> withChildren) {
        return p.IsAlive(withChildren.value_or(true));
      });

  // Tweens are not components and have nothing to register, so a registry target skips them.
  if (lua_State* L = target.L()) BindTweens(L);
}

}  // namespace Korvel::LuaBind
