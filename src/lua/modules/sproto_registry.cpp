/*
 * Keeps the process's one table of live schemas, so that a raw pointer is looked up as a map key
 * and not dereferenced before it is found. The table owns each registered schema, indexes its
 * types, and lends pointers to the slots; one mutex guards all three. A pointer that a lookup
 * returns stays usable until that schema is deleted, because the lock ends with the call.
 */
#include "lua/modules/sproto_registry.h"

#include <mutex>
#include <unordered_map>

namespace Korvel::Sproto {

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<const void*, std::unique_ptr<Schema>> schemas;
  std::unordered_map<const void*, const Schema*> types;
  const Schema* slots[kSlotCount] = {};
};

Registry& Instance() {
  static Registry registry;
  return registry;
}

}  // namespace

const Schema* Register(std::unique_ptr<Schema> schema) {
  Registry& registry = Instance();
  std::lock_guard lock(registry.mutex);
  const Schema* raw = schema.get();
  for (const auto& type : raw->Types()) registry.types.emplace(type.get(), raw);
  registry.schemas.emplace(raw, std::move(schema));
  return raw;
}

bool Delete(const void* pointer) {
  Registry& registry = Instance();
  // Declared outside the locked block, so the schema is destroyed after the mutex is released.
  std::unique_ptr<Schema> doomed;
  {
    std::lock_guard lock(registry.mutex);
    auto found = registry.schemas.find(pointer);
    if (found == registry.schemas.end()) return false;
    doomed = std::move(found->second);
    registry.schemas.erase(found);
    for (const auto& type : doomed->Types()) registry.types.erase(type.get());
    for (const Schema*& slot : registry.slots) {
      if (slot == doomed.get()) slot = nullptr;
    }
  }
  return true;
}

const Schema* FindSchema(const void* pointer) {
  Registry& registry = Instance();
  std::lock_guard lock(registry.mutex);
  auto found = registry.schemas.find(pointer);
  return found == registry.schemas.end() ? nullptr : found->second.get();
}

const Type* FindType(const void* pointer) {
  Registry& registry = Instance();
  std::lock_guard lock(registry.mutex);
  return registry.types.count(pointer) != 0 ? static_cast<const Type*>(pointer) : nullptr;
}

// The slot indexes the array directly, so it must be from 0 to 15.
void Save(int slot, const Schema* schema) {
  Registry& registry = Instance();
  std::lock_guard lock(registry.mutex);
  registry.slots[slot] = schema;
}

const Schema* Load(int slot) {
  Registry& registry = Instance();
  std::lock_guard lock(registry.mutex);
  return registry.slots[slot];
}

}  // namespace Korvel::Sproto
