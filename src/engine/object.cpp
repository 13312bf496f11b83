/*
 * Gives every object a slot and generation at construction and retires that pair at its end, so
 * old handles stop resolving. Destroy only queues a handle with a due time in the world, while
 * DestroyImmediate ends the object on the spot unless its own code is running. Freed slots form a
 * linked list through nextFree, with the largest uint32 marking its end.
 */
#include "engine/object.h"

#include <string>

#include "base/text.h"
#include "engine/console.h"
#include "engine/ref.h"
#include "engine/time.h"
#include "engine/world.h"

namespace Engine {
namespace detail {

ObjectHandle ObjectTable::Register(Object* object) {
  std::uint32_t index;
  if (firstFree != std::numeric_limits<std::uint32_t>::max()) {
    index = firstFree;
    firstFree = slots[index].nextFree;
  } else {
    index = static_cast<std::uint32_t>(slots.size());
    slots.emplace_back();
  }
  ObjectSlot& slot = slots[index];
  slot.object = object;
  slot.nextFree = std::numeric_limits<std::uint32_t>::max();
  return {index, slot.generation};
}

void ObjectTable::Release(ObjectHandle handle) {
  if (handle.index >= slots.size()) return;
  ObjectSlot& slot = slots[handle.index];
  // The destructor may release again after DestroyNow has done so. With handle {3, 5} the first
  // release moves slot 3 to generation 6, so the second stops here and the slot is not linked into
  // the free list twice.
  if (slot.generation != handle.generation) return;
  slot.object = nullptr;
  // Generation 0 is reserved for "no object".
  if (++slot.generation == 0) slot.generation = 1;
  slot.nextFree = firstFree;
  firstFree = handle.index;
}

void ThrowMissingObject(const char* typeName) {
  throw MissingObjectError(std::string("an object of type ") + typeName +
                           " was used after it was destroyed, or was never set");
}

}  // namespace detail

namespace {
std::int64_t nextInstanceId = 1;
}

Object::Object() : handle_(detail::ObjectTable::Register(this)), instanceId_(nextInstanceId++) {}

Object::~Object() { ReleaseHandle(); }

const std::string& Object::Name() const {
  static const std::string empty;
  return empty;
}

void Object::ReleaseHandle() { detail::ObjectTable::Release(handle_); }

void Object::DestroyNow() { ReleaseHandle(); }

void Object::Destroy(Object* object, float delaySeconds) {
  if (!object || !detail::ObjectTable::Resolve(object->handle_)) return;
  auto& world = detail::GetWorld();
  // A delayed request leaves the flag unset.
  if (delaySeconds <= 0) object->destroyRequested_ = true;
  // The due time is in scaled time: at 10 with a delay of 2 it is 12, and a negative delay counts
  // as 0.
  world.pendingDestroy.push_back(
      {object->handle_, world.clock.scaledTime + (delaySeconds > 0 ? delaySeconds : 0)});
}

void Object::Destroy(const Ref<Object>& object, float delaySeconds) {
  Destroy(object.Get(), delaySeconds);
}

void Object::DestroyImmediate(Object* object) {
  if (!object || !detail::ObjectTable::Resolve(object->handle_)) return;
  if (detail::Lifecycle::RunningCodeIn(*object)) {
    // Freeing it now would free the running hook or script under it.
    Console::Warning(Korvel::Format(
        "DestroyImmediate of '{0}' waits for the end of the frame: a hook of it is running",
        object->Name()));
    Destroy(object);
    return;
  }
  object->destroyRequested_ = true;
  object->DestroyNow();
}

void Object::DestroyImmediate(const Ref<Object>& object) { DestroyImmediate(object.Get()); }

}  // namespace Engine
