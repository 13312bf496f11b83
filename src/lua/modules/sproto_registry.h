// The schemas the "sproto.core" module has handed to scripts as light userdata, and the
// process-wide slots of saveproto / loadproto. Scripts only ever hold raw pointers; every
// pointer they pass back is checked here first, so a stale or foreign one is an error rather
// than a crash. Thread-safe.
#pragma once

#include <memory>

#include "lua/modules/sproto_schema.h"

namespace Korvel::Sproto {

constexpr int kSlotCount = 16;

// Takes ownership; the pointer is what scripts see.
const Schema* Register(std::unique_ptr<Schema> schema);
// Frees a registered schema and clears the slots holding it; false if it was not registered.
bool Delete(const void* schema);
// The schema or type behind a pointer from a script, or nullptr when it is not a live one.
const Schema* FindSchema(const void* pointer);
const Type* FindType(const void* pointer);

void Save(int slot, const Schema* schema);
const Schema* Load(int slot);

}  // namespace Korvel::Sproto
