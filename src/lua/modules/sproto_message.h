// Sproto messages in C++, without a Lua state: a message is an insertion-ordered map of field
// name to value (integer, boolean, string, double, nested message, or array of those), encoded
// and decoded by a Schema's types with the same wire rules as the scripts' sproto.core.
//
// integer(N) fields take an integer (already scaled) or a double, and decode as a double;
// binary fields are strings. Keyed arrays and maps travel as arrays of their element messages
// and decode as such, in wire order. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/ordered_map.h"
#include "lua/modules/sproto_encoding.h"
#include "lua/modules/sproto_schema.h"

namespace Korvel::Sproto {

class Value;
using Message = OrderedMap<std::string, Value>;
using Array = std::vector<Value>;

class Value {
 public:
  using Data = std::variant<std::int64_t, bool, std::string, double, Message, Array>;

  Value() : data_(std::int64_t{0}) {}
  Value(std::int64_t value) : data_(value) {}
  Value(int value) : data_(std::int64_t{value}) {}
  Value(bool value) : data_(value) {}
  Value(double value) : data_(value) {}
  Value(std::string value) : data_(std::move(value)) {}
  Value(std::string_view value) : data_(std::string(value)) {}
  Value(const char* value) : data_(std::string(value)) {}
  Value(Message value) : data_(std::move(value)) {}
  Value(Array value) : data_(std::move(value)) {}

  const Data& Get() const { return data_; }
  template <typename T>
  const T* As() const { return std::get_if<T>(&data_); }

 private:
  Data data_;
};

// The field's value in `message` when it is there and of type T; nullptr otherwise.
template <typename T>
const T* FieldOf(const Message& message, const std::string& name) {
  const Value* value = message.Find(name);
  return value ? value->As<T>() : nullptr;
}

// Appends `message` encoded as `type` to `out`. Throws EncodeError naming the field at fault:
// a name the type does not have, or a value of the wrong kind ("verify.gold is not an
// integer").
void Encode(const Type& type, const Message& message, std::string& out);
std::string Encode(const Type& type, const Message& message);

// Decodes the message of `type` at the start of `bytes`; `consumed` (when given) receives the
// bytes it spans. Throws WireError for a malformed message. Fields the type does not know are
// skipped.
Message Decode(const Type& type, std::span<const std::uint8_t> bytes, std::size_t* consumed = nullptr);

}  // namespace Korvel::Sproto
