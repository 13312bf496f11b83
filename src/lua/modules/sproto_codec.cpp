/*
 * Walks a schema Type to turn a Lua table into a sproto message and a message back into a Lua
 * table. When encoding, WriteStruct asks a callback for a field's word; Value and Array answer
 * with an inline word, or append a data chunk to the output and return 0, and nested structs
 * recurse into Struct. Decoding mirrors this: ReadFields hands fields to a callback, Value or
 * Array pushes one Lua value, and Struct stores it by name. The Lua stack is the shared workspace,
 * so the methods depend on each other leaving it balanced.
 */
#include "lua/modules/sproto_codec.h"

#include <cmath>
#include <cstring>

#include "lua/modules/sproto_encoding.h"
#include "lua/modules/sproto_wire.h"

namespace Korvel::Sproto {

namespace {

// The encoder and decoder frames hold only references and trivially destructible values: a
// Lua error may unwind them.
class Encoder {
 public:
  Encoder(lua_State* L, std::string& out) : L_(L), out_(out) {}

  // Encodes one struct; push(field) pushes that field's value (nil when absent).
  template <typename Push>
  void Struct(const Type& type, int depth, Push&& push) {
    // A Lua table can contain itself, and this limit is what ends the recursion through such a
    // cycle. The message's own struct is depth 0.
    if (depth > kMaxDepth) throw EncodeError(type.name + " is nested more than 64 levels deep");
    luaL_checkstack(L_, 8, "sproto encode");
    WriteStruct(out_, type, [&](const Field& field) -> std::optional<std::uint16_t> {
      push(field);
      if (lua_isnil(L_, -1)) {
        lua_pop(L_, 1);
        return std::nullopt;
      }
      const std::uint16_t word = field.array ? Array(type, field, depth) : Value(type, field, 0, depth);
      lua_pop(L_, 1);
      return word;
    });
  }

  // The fields of the table at `index`, by name.
  auto FieldsOf(int index) {
    // lua_getfield honours __index, so a field may come from a metatable. `index` must be
    // absolute, because the stack grows while the fields are read.
    return [this, index](const Field& field) { lua_getfield(L_, index, field.name.c_str()); };
  }

 private:
  // Builds messages such as "Person.phones[2] is not a string (Is a nil)"; element 0 leaves the
  // brackets out.
  [[noreturn]] void Fail(const Type& type, const Field& field, lua_Integer element, const char* what, int index) {
    std::string message = type.name + "." + field.name;
    if (element > 0) message.append("[").append(std::to_string(element)).append("]");
    message += std::string(" ") + what + " (Is a " + lua_typename(L_, lua_type(L_, index)) + ")";
    throw EncodeError(message);
  }

  void Grow(std::size_t bytes) { Sproto::Grow(out_, bytes); }
  std::size_t BeginChunk() { return Sproto::BeginChunk(out_); }
  void EndChunk(std::size_t start) { Sproto::EndChunk(out_, start); }

  // A field with decimals takes a number and scales it, failing when the scaled value is out of
  // range. Otherwise lua_tointegerx also takes floats with an integral value and numeric strings,
  // so 3.0 and "7" pass and 3.5 fails.
  lua_Integer Integer(const Type& type, const Field& field, lua_Integer element, int index) {
    int ok = 0;
    if (field.decimals > 0) {
      const lua_Number number = lua_tonumberx(L_, index, &ok);
      if (!ok) Fail(type, field, element, "is not a number", index);
      const auto scaled = ScaleDecimal(static_cast<double>(number), field.scale);
      if (!scaled) Fail(type, field, element, "is out of range", index);
      return static_cast<lua_Integer>(*scaled);
    }
    const lua_Integer value = lua_tointegerx(L_, index, &ok);
    if (!ok) Fail(type, field, element, "is not an integer", index);
    return value;
  }

  void AppendInteger(lua_Integer value, bool wide) { Sproto::AppendInteger(out_, value, wide); }
  void AppendDouble(lua_Number number) { Sproto::AppendDouble(out_, static_cast<double>(number)); }

  // Encodes the non-array value on top of the stack: returns its inline word, or 0 after
  // appending its data chunk. `element` is the array position in messages, 0 outside arrays.
  std::uint16_t Value(const Type& type, const Field& field, lua_Integer element, int depth) {
    const int index = lua_gettop(L_);
    switch (field.type) {
      case FieldType::Integer: return IntegerField(out_, Integer(type, field, element, index));
      case FieldType::Boolean:
        // lua_toboolean turns every value except nil and false into true, so without this check a
        // 0 would be sent as true.
        if (lua_type(L_, index) != LUA_TBOOLEAN) Fail(type, field, element, "is not a boolean", index);
        return BooleanWord(lua_toboolean(L_, index));
      case FieldType::Double: {
        int ok = 0;
        const lua_Number number = lua_tonumberx(L_, index, &ok);
        if (!ok) Fail(type, field, element, "is not a number", index);
        return DoubleField(out_, static_cast<double>(number));
      }
      case FieldType::String: {
        // Numbers are refused although lua_tolstring could convert them; the conversion would also
        // rewrite the stack slot in place.
        if (lua_type(L_, index) != LUA_TSTRING) Fail(type, field, element, "is not a string", index);
        std::size_t size = 0;
        const char* data = lua_tolstring(L_, index, &size);
        return StringField(out_, data, size);
      }
      case FieldType::Struct: {
        if (lua_type(L_, index) != LUA_TTABLE) Fail(type, field, element, "is not a table", index);
        // The chunk's size is known only once the nested struct is written, so BeginChunk's
        // position is kept for EndChunk. It is an offset, which survives the output string
        // reallocating as it grows.
        const std::size_t chunk = BeginChunk();
        Struct(*field.structType, depth + 1, FieldsOf(index));
        Grow(0);
        EndChunk(chunk);
        return 0;
      }
    }
    return 0;
  }

  // Encodes the array (a table) on top of the stack as one data chunk; returns 0.
  std::uint16_t Array(const Type& type, const Field& field, int depth) {
    const int table = lua_gettop(L_);
    if (lua_type(L_, table) != LUA_TTABLE) Fail(type, field, 0, "is not a table", table);
    const std::size_t chunk = BeginChunk();
    // These tables are indexed by key, so luaL_len says nothing reliable about their number of
    // elements and they are walked with lua_next instead.
    if (field.type == FieldType::Struct && (field.key >= 0 || field.map)) {
      KeyedArray(type, field, table, depth);
    } else {
      const lua_Integer count = luaL_len(L_, table);
      // An empty table leaves an empty chunk without even a width byte, which the decoder reads
      // back as an empty table.
      if (count > 0) PlainArray(type, field, table, count, depth);
    }
    EndChunk(chunk);
    return 0;
  }

  // Elements 1 to count must all be present: a hole reads as nil, which fails the type check of
  // every kind of element.
  void PlainArray(const Type& type, const Field& field, int table, lua_Integer count, int depth) {
    switch (field.type) {
      case FieldType::Integer: {
        // The width is 8 for all elements once one needs it.
        bool wide = false;
        // The width byte comes before the elements, so a first pass finds the width. {1, 2} takes
        // 1 + 2 * 4 = 9 bytes, while {1, 3000000000} takes 1 + 2 * 8 = 17. Once a wide element is
        // found, the ones after it are converted and checked only in the second pass.
        for (lua_Integer i = 1; i <= count; ++i) {
          lua_geti(L_, table, i);
          wide = wide || !FitsInt32(Integer(type, field, i, lua_gettop(L_)));
          lua_pop(L_, 1);
        }
        Grow(1 + static_cast<std::size_t>(count) * (wide ? 8 : 4));
        out_.push_back(static_cast<char>(wide ? 8 : 4));
        for (lua_Integer i = 1; i <= count; ++i) {
          lua_geti(L_, table, i);
          AppendInteger(Integer(type, field, i, lua_gettop(L_)), wide);
          lua_pop(L_, 1);
        }
        return;
      }
      case FieldType::Boolean:
        Grow(static_cast<std::size_t>(count));
        for (lua_Integer i = 1; i <= count; ++i) {
          lua_geti(L_, table, i);
          if (lua_type(L_, -1) != LUA_TBOOLEAN) Fail(type, field, i, "is not a boolean", lua_gettop(L_));
          out_.push_back(lua_toboolean(L_, -1) ? 1 : 0);
          lua_pop(L_, 1);
        }
        return;
      case FieldType::Double:
        Grow(1 + static_cast<std::size_t>(count) * 8);
        out_.push_back(8);
        for (lua_Integer i = 1; i <= count; ++i) {
          lua_geti(L_, table, i);
          int ok = 0;
          const lua_Number number = lua_tonumberx(L_, -1, &ok);
          if (!ok) Fail(type, field, i, "is not a number", lua_gettop(L_));
          AppendDouble(number);
          lua_pop(L_, 1);
        }
        return;
      case FieldType::String:
      case FieldType::Struct:
        for (lua_Integer i = 1; i <= count; ++i) {
          lua_geti(L_, table, i);
          if (field.type == FieldType::String) {
            // A string's chunk (size, bytes) is exactly an element's form.
            Value(type, field, i, depth);
          } else {
            if (lua_type(L_, -1) != LUA_TTABLE) Fail(type, field, i, "is not a table", lua_gettop(L_));
            const std::size_t element = BeginChunk();
            Struct(*field.structType, depth + 1, FieldsOf(lua_gettop(L_)));
            EndChunk(element);
          }
          lua_pop(L_, 1);
        }
        return;
    }
  }

  // Keyed arrays and maps travel as struct arrays, in the table's own order.
  void KeyedArray(const Type& type, const Field& field, int table, int depth) {
    const Type& element = *field.structType;
    lua_pushnil(L_);
    lua_Integer position = 0;
    // lua_next needs the previous key back on top, so only the value is popped at the end of a
    // round. The position merely counts rounds, for messages.
    while (lua_next(L_, table) != 0) {
      ++position;
      const int value = lua_gettop(L_);
      const int key = value - 1;
      const std::size_t chunk = BeginChunk();
      if (field.map) {
        // A map entry is a struct made on the fly: the table's key becomes the first field and its
        // value the second, so {[7] = "ann"} travels as one struct holding 7 and "ann". Copies are
        // pushed because Struct pops what it is given, while lua_next still needs the original
        // key.
        Struct(element, depth + 1, [this, &element, key, value](const Field& f) {
          if (&f == &element.fields[0]) lua_pushvalue(L_, key);
          else if (&f == &element.fields[1]) lua_pushvalue(L_, value);
          else lua_pushnil(L_);
        });
      } else {
        if (lua_type(L_, value) != LUA_TTABLE) Fail(type, field, position, "is not a table", value);
        // The table's own key is not sent; the decoder takes the key from the element's key field.
        Struct(element, depth + 1, FieldsOf(value));
      }
      EndChunk(chunk);
      lua_pop(L_, 1);
    }
  }

  lua_State* L_;
  std::string& out_;
};

class Decoder {
 public:
  explicit Decoder(lua_State* L) : L_(L) {}

  // Fills the table at stack index `result`. Value and Array each leave exactly one value on top,
  // which lua_setfield pops; fields the callback is not given stay unset.
  std::size_t Struct(const Type& type, std::span<const std::uint8_t> bytes, int result, int depth) {
    luaL_checkstack(L_, 8, "sproto decode");
    return ReadFields(type, bytes, depth, [&](const Field& field, const WireField& wire) {
      if (field.array) Array(field, DecodeChunk(wire, "array"), depth);
      else Value(field, wire, depth);
      lua_setfield(L_, result, field.name.c_str());
    });
  }

 private:
  void PushInteger(const Field& field, std::int64_t value) {
    // Undoes the encoder's scaling: with a scale of 100, 1234 on the wire becomes 12.34.
    if (field.decimals > 0) lua_pushnumber(L_, static_cast<lua_Number>(value) / static_cast<lua_Number>(field.scale));
    else lua_pushinteger(L_, static_cast<lua_Integer>(value));
  }

  void Value(const Field& field, const WireField& wire, int depth) {
    switch (field.type) {
      case FieldType::Integer: PushInteger(field, DecodeInteger(wire)); return;
      case FieldType::Boolean: lua_pushboolean(L_, DecodeBoolean(wire)); return;
      case FieldType::Double: lua_pushnumber(L_, static_cast<lua_Number>(DecodeDouble(wire))); return;
      case FieldType::String: {
        const auto data = DecodeChunk(wire, "string");
        lua_pushlstring(L_, reinterpret_cast<const char*>(data.data()), data.size());
        return;
      }
      case FieldType::Struct: {
        const auto data = DecodeChunk(wire, "struct");
        lua_createtable(L_, 0, static_cast<int>(field.structType->fields.size()));
        Struct(*field.structType, data, lua_gettop(L_), depth + 1);
        return;
      }
    }
  }

  void Array(const Field& field, std::span<const std::uint8_t> chunk, int depth) {
    lua_newtable(L_);
    const int table = lua_gettop(L_);
    if (chunk.empty()) return;
    switch (field.type) {
      case FieldType::Integer:
      case FieldType::Double: {
        const std::size_t width = ArrayWidth(field, chunk);
        lua_Integer index = 0;
        // Elements start after the width byte: a 9-byte chunk of width 4 is read at 1 and 5,
        // giving two elements.
        for (std::size_t at = 1; at < chunk.size(); at += width) {
          if (field.type == FieldType::Double) lua_pushnumber(L_, static_cast<lua_Number>(ReadDouble(chunk, at)));
          else PushInteger(field, ReadInteger(chunk, at, width));
          lua_rawseti(L_, table, ++index);
        }
        return;
      }
      case FieldType::Boolean:
        for (std::size_t at = 0; at < chunk.size(); ++at) {
          lua_pushboolean(L_, chunk[at] != 0);
          lua_rawseti(L_, table, static_cast<lua_Integer>(at + 1));
        }
        return;
      case FieldType::String:
      case FieldType::Struct: {
        ElementReader elements(chunk);
        std::span<const std::uint8_t> element;
        lua_Integer index = 0;
        while (elements.Next(element)) {
          if (field.type == FieldType::String) {
            lua_pushlstring(L_, reinterpret_cast<const char*>(element.data()), element.size());
            lua_rawseti(L_, table, ++index);
            continue;
          }
          const Type& type = *field.structType;
          lua_createtable(L_, 0, static_cast<int>(type.fields.size()));
          const int item = lua_gettop(L_);
          Struct(type, element, item, depth + 1);
          // A map entry collapses to its key and value, and the entry's own table is discarded. A
          // duplicate key overwrites the earlier entry, and a missing value assigns nil, so the
          // key ends up unset.
          if (field.map) {
            lua_getfield(L_, item, type.fields[0].name.c_str());
            lua_getfield(L_, item, type.fields[1].name.c_str());
            if (lua_isnil(L_, -2)) throw WireError("map entry without key");
            lua_rawset(L_, table);
          } else if (field.key >= 0) {
            // The whole element is stored under the value of its key field, and that field stays
            // in the element.
            lua_getfield(L_, item, type.FieldByTag(field.key)->name.c_str());
            if (lua_isnil(L_, -1)) throw WireError("keyed element without key");
            lua_pushvalue(L_, item);
            lua_rawset(L_, table);
          } else {
            lua_pushvalue(L_, item);
            lua_rawseti(L_, table, ++index);
          }
          lua_settop(L_, item - 1);
        }
        return;
      }
    }
  }

  lua_State* L_;
};

}  // namespace

void EncodeTable(lua_State* L, const Type& type, int tableIndex, std::string& out) {
  Encoder encoder(L, out);
  // A relative index such as -1 would mean another slot after the first push, so it is made
  // absolute before the walk.
  encoder.Struct(type, 0, encoder.FieldsOf(lua_absindex(L, tableIndex)));
}

std::size_t DecodeMessage(lua_State* L, const Type& type, std::span<const std::uint8_t> bytes, int resultIndex) {
  return Decoder(L).Struct(type, bytes, lua_absindex(L, resultIndex), 0);
}

// Scalars get zero, false or an empty string. A struct field becomes {__type = name} and an array
// {__array = element default}, so *Person gives {__array = "Person"}. Nested types are named and
// not expanded, so a type that refers to itself cannot recurse forever.
void PushDefault(lua_State* L, const Type& type) {
  lua_createtable(L, 0, static_cast<int>(type.fields.size()));
  for (const Field& field : type.fields) {
    const auto pushElement = [&] {
      switch (field.type) {
        case FieldType::Integer:
          if (field.decimals > 0) lua_pushnumber(L, 0.0);
          else lua_pushinteger(L, 0);
          break;
        case FieldType::Boolean: lua_pushboolean(L, 0); break;
        case FieldType::Double: lua_pushnumber(L, 0.0); break;
        case FieldType::String: lua_pushliteral(L, ""); break;
        case FieldType::Struct: lua_pushstring(L, field.structType->name.c_str()); break;
      }
    };
    if (field.array) {
      lua_createtable(L, 0, 1);
      pushElement();
      lua_setfield(L, -2, "__array");
    } else if (field.type == FieldType::Struct) {
      lua_createtable(L, 0, 1);
      pushElement();
      lua_setfield(L, -2, "__type");
    } else {
      pushElement();
    }
    lua_setfield(L, -2, field.name.c_str());
  }
}

}  // namespace Korvel::Sproto
