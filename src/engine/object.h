// The root of everything the engine owns: scene objects, components and scenes. Each object
// holds a generational handle in a process-wide slot table; `Ref<T>` (engine/ref.h) holds
// that handle, so a stale reference is detected instead of dangling. Main thread only.
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace Engine {

// Names one object: a slot in the table and the generation of its current occupant.
// Generation 0 never names an object.
struct ObjectHandle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  constexpr bool operator==(const ObjectHandle&) const = default;
};

class Object;
template <typename T>
class Ref;

// Thrown when code reaches through an empty or destroyed reference.
class MissingObjectError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

namespace detail {

struct Lifecycle;

struct ObjectSlot {
  Object* object = nullptr;
  std::uint32_t generation = 1;
  std::uint32_t nextFree = std::numeric_limits<std::uint32_t>::max();
};

// The slot table behind every handle. A slot's generation moves on when its object dies.
struct ObjectTable {
  static inline std::vector<ObjectSlot> slots;
  static inline std::uint32_t firstFree = std::numeric_limits<std::uint32_t>::max();

  static Object* Resolve(ObjectHandle handle) {
    if (handle.index >= slots.size()) return nullptr;
    const ObjectSlot& slot = slots[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
  }
  static ObjectHandle Register(Object* object);
  static void Release(ObjectHandle handle);
};

[[noreturn]] void ThrowMissingObject(const char* typeName);

}  // namespace detail

class Object {
 public:
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectHandle Handle() const { return handle_; }
  // A number unique to this object for the life of the process.
  std::int64_t InstanceId() const { return instanceId_; }
  virtual const std::string& Name() const;
  // True from the moment Destroy is called on this object (or an owner of it) until it is gone.
  bool DestroyRequested() const { return destroyRequested_; }

  // Destroys the object at the end of the current frame, or `delaySeconds` of scaled time
  // later. Destroying a scene object takes its components and children with it; destroying
  // a component removes it from its object. References to it stay valid until then. An empty
  // or destroyed reference is ignored.
  static void Destroy(Object* object, float delaySeconds = 0);
  static void Destroy(const Ref<Object>& object, float delaySeconds = 0);
  // Destroys the object now. Prefer Destroy: code later in the frame may still use it.
  static void DestroyImmediate(Object* object);
  static void DestroyImmediate(const Ref<Object>& object);

 protected:
  Object();
  // Runs the destruction. The default only invalidates the handle, for objects owned
  // elsewhere (assets); scene objects, components and scenes free themselves.
  virtual void DestroyNow();
  // Ends the object's life for references: every Ref to it tests false from here on.
  void ReleaseHandle();

 private:
  friend class Runtime;
  friend struct ObjectAccess;
  ObjectHandle handle_;
  std::int64_t instanceId_;
  bool destroyRequested_ = false;
};

// Engine-internal access to the protected parts of Object.
struct ObjectAccess {
  static void DestroyNow(Object& object) { object.DestroyNow(); }
  static void MarkDestroyRequested(Object& object) { object.destroyRequested_ = true; }
};

}  // namespace Engine
