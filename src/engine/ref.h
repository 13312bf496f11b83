// Ref<T>: the weak, generational handle everyone outside the engine uses to hold a scene
// object, a component or a scene. It tests false once the object has been destroyed (at the
// end of the frame in which Destroy was called) and never dangles. Reaching through an empty
// or destroyed Ref throws MissingObjectError. Two Refs are equal when they name the same
// object; `ref == nullptr` is true for an empty or destroyed one. Main thread only.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <typeinfo>

#include "engine/object.h"

namespace Engine {

template <typename T>
class Ref {
 public:
  constexpr Ref() = default;
  constexpr Ref(std::nullptr_t) {}
  Ref(T* object) : handle_(object ? object->Handle() : ObjectHandle{}) {}
  Ref(T& object) : handle_(object.Handle()) {}
  template <typename U>
    requires std::convertible_to<U*, T*>
  Ref(const Ref<U>& other) : handle_(other.Handle()) {}

  // The object, or nullptr once it is destroyed.
  T* Get() const { return static_cast<T*>(detail::ObjectTable::Resolve(handle_)); }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Checked(); }
  T& operator*() const { return *Checked(); }

  // The same object seen as U when it is one; an empty Ref otherwise.
  template <typename U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(Get()));
  }

  ObjectHandle Handle() const { return handle_; }
  void Reset() { handle_ = {}; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.handle_ == b.handle_; }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

 private:
  T* Checked() const {
    T* object = Get();
    if (!object) detail::ThrowMissingObject(typeid(T).name());
    return object;
  }

  ObjectHandle handle_;
};

}  // namespace Engine

template <typename T>
struct std::hash<Engine::Ref<T>> {
  std::size_t operator()(const Engine::Ref<T>& ref) const noexcept {
    const auto h = ref.Handle();
    return std::hash<std::uint64_t>{}((static_cast<std::uint64_t>(h.generation) << 32) | h.index);
  }
};
