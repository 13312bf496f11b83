// The sproto schema: types with tagged fields and protocols, read from a schema binary (a
// sproto message of the meta-schema). Reading validates everything a decoder or an encoder
// later relies on, so a malformed binary is refused up front. Immutable once read; a schema
// may be shared between threads for reading.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Korvel::Sproto {

enum class FieldType { Integer = 0, Boolean = 1, String = 2, Double = 3, Struct = 4 };

struct Type;

struct Field {
  std::string name;
  int tag = -1;
  FieldType type = FieldType::Integer;
  const Type* structType = nullptr;  // for Struct
  bool array = false;
  int key = -1;         // keyed array: the tag of the element's key field
  bool map = false;     // map: element's first field is the key, second the value
  int decimals = 0;     // integer(N): N decimal digits
  std::int64_t scale = 1;  // 10^decimals
  bool binary = false;  // string(1): bytes
};

struct Type {
  std::string name;
  std::vector<Field> fields;  // ascending tags
  const Field* FieldByTag(std::int64_t tag) const;
  const Field* FieldByName(std::string_view name) const;
};

struct Protocol {
  std::string name;
  int tag = 0;
  const Type* request = nullptr;
  const Type* response = nullptr;
  bool confirm = false;  // declared "response nil"
};

class Schema {
 public:
  // Reads a schema binary; nullptr when it is malformed.
  static std::unique_ptr<Schema> Read(std::span<const std::uint8_t> binary);

  const Type* FindType(std::string_view name) const;
  const Protocol* FindProtocol(std::string_view name) const;
  const Protocol* FindProtocol(int tag) const;
  // Types sorted by name, protocols by tag.
  const std::vector<std::unique_ptr<Type>>& Types() const { return types_; }
  const std::vector<Protocol>& Protocols() const { return protocols_; }
  // A readable listing of types and protocols.
  std::string Dump() const;

 private:
  std::vector<std::unique_ptr<Type>> types_;
  std::vector<Protocol> protocols_;
};

}  // namespace Korvel::Sproto
