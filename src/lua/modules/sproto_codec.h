// Encoding Lua tables as sproto messages and decoding messages into Lua tables. Both call
// raising Lua API functions (table access may run metamethods), so they run inside a
// protected call whose caller owns the output buffer (module_call.h); their own failures are
// C++ exceptions: EncodeError with the field at fault, and WireError for a malformed message.
// Main thread of the lua_State.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include <lua.hpp>

#include "lua/modules/sproto_encoding.h"
#include "lua/modules/sproto_schema.h"

namespace Korvel::Sproto {

// Appends the message for the table at `tableIndex` to `out`.
void EncodeTable(lua_State* L, const Type& type, int tableIndex, std::string& out);
// Decodes the message at the start of `bytes` into the table at `resultIndex`; returns the
// bytes it spans.
std::size_t DecodeMessage(lua_State* L, const Type& type, std::span<const std::uint8_t> bytes, int resultIndex);
// Pushes a table of the type's defaults.
void PushDefault(lua_State* L, const Type& type);

}  // namespace Korvel::Sproto
