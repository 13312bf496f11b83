/*
 * Turns a schema binary into linked types and protocols and answers lookups on them. Read works in
 * passes: it collects the chunks, creates empty types, fills their fields, checks keys and maps,
 * then reads the protocols. The order matters, since fields and protocols name types by index, and
 * a field may name a later type. Both a failed check and a WireError end in nullptr. Fields and
 * protocols hold plain pointers to types the schema owns, so those are valid only as long as it
 * lives.
 */
#include "lua/modules/sproto_schema.h"

#include <algorithm>

#include "lua/modules/sproto_wire.h"

namespace Korvel::Sproto {

const Field* Type::FieldByTag(std::int64_t tag) const {
  // Binary search works because Read accepts only strictly ascending tags.
  auto found = std::lower_bound(fields.begin(), fields.end(), tag, [](const Field& f, std::int64_t t) { return f.tag < t; });
  return found != fields.end() && found->tag == tag ? &*found : nullptr;
}

const Field* Type::FieldByName(std::string_view fieldName) const {
  for (const Field& field : fields) {
    if (field.name == fieldName) return &field;
  }
  return nullptr;
}

namespace {

std::string Text(std::span<const std::uint8_t> data) { return std::string(data.begin(), data.end()); }

// The elements of a struct array chunk.
std::vector<std::span<const std::uint8_t>> Elements(std::span<const std::uint8_t> chunk) {
  std::vector<std::span<const std::uint8_t>> result;
  ElementReader reader(chunk);
  std::span<const std::uint8_t> element;
  while (reader.Next(element)) result.push_back(element);
  return result;
}

// Meta-schema values are small integers, inline or (past 32766) 4-byte chunks.
int InlineOf(const WireField& field) {
  if (field.inlineValue) return static_cast<int>(*field.inlineValue);
  if (field.data.size() != 4) throw WireError("schema value is not an integer");
  const auto value = static_cast<std::int32_t>(ReadUint32(field.data, 0));
  // With negatives refused, a -1 left in RawField or Field can only mean that the value was
  // absent.
  if (value < 0) throw WireError("schema value is negative");
  return value;
}

// A field as read, before it is settled what typeValue means: decimals for an integer, the binary
// mark for a string, or a type index when buildin is absent.
struct RawField {
  Field field;
  int buildin = -1;
  int typeValue = -1;
};

RawField ReadField(std::span<const std::uint8_t> bytes) {
  RawField raw;
  for (const WireField& wire : ReadStruct(bytes).fields) {
    switch (wire.tag) {
      case 0:
        if (wire.inlineValue) throw WireError("field name is not a string");
        raw.field.name = Text(wire.data);
        break;
      case 1: raw.buildin = InlineOf(wire); break;
      case 2: raw.typeValue = InlineOf(wire); break;
      case 3: raw.field.tag = InlineOf(wire); break;
      case 4: raw.field.array = InlineOf(wire) != 0; break;
      case 5: raw.field.key = InlineOf(wire); break;
      case 6: raw.field.map = InlineOf(wire) != 0; break;
      default: break;  // attributes of a later meta-schema
    }
  }
  return raw;
}

bool IsKeyType(const Field& field) {
  return !field.array && (field.type == FieldType::Integer || field.type == FieldType::String ||
                          field.type == FieldType::Boolean);
}

}  // namespace

std::unique_ptr<Schema> Schema::Read(std::span<const std::uint8_t> binary) {
  try {
    auto schema = std::make_unique<Schema>();
    std::vector<std::span<const std::uint8_t>> typeChunks;
    std::vector<std::span<const std::uint8_t>> protocolChunks;
    for (const WireField& wire : ReadStruct(binary).fields) {
      if (wire.tag > 1) continue;
      if (wire.inlineValue) return nullptr;
      if (wire.tag == 0) typeChunks = Elements(wire.data);
      else protocolChunks = Elements(wire.data);
    }
    // Types first (fields refer to them by index), then their fields.
    for (size_t n = 0; n < typeChunks.size(); ++n) schema->types_.push_back(std::make_unique<Type>());
    // All type objects exist by now and are held by pointer, so a field of type 0 can already
    // point at type 5.
    for (size_t n = 0; n < typeChunks.size(); ++n) {
      Type& type = *schema->types_[n];
      for (const WireField& wire : ReadStruct(typeChunks[n]).fields) {
        if (wire.tag == 0 && !wire.inlineValue) {
          type.name = Text(wire.data);
        } else if (wire.tag == 1 && !wire.inlineValue) {
          for (auto element : Elements(wire.data)) {
            RawField raw = ReadField(element);
            Field& field = raw.field;
            if (field.name.empty() || field.tag < 0) return nullptr;
            if (raw.buildin >= 0) {
              // Struct, 4, is not a valid buildin: a struct field is recognised by having none.
              if (raw.buildin >= static_cast<int>(FieldType::Struct)) return nullptr;
              field.type = static_cast<FieldType>(raw.buildin);
              if (field.type == FieldType::Integer && raw.typeValue > 0) {
                // 10^18 fits the signed 64-bit scale and 10^19 does not; 2 decimals give a scale
                // of 100.
                if (raw.typeValue > 18) return nullptr;
                field.decimals = raw.typeValue;
                for (int d = 0; d < field.decimals; ++d) field.scale *= 10;
              } else if (field.type == FieldType::String && raw.typeValue >= 0) {
                field.binary = raw.typeValue == 1;
              }
            } else {
              // Also catches a field with neither value, whose typeValue is still -1.
              if (raw.typeValue < 0 || raw.typeValue >= static_cast<int>(typeChunks.size())) return nullptr;
              field.type = FieldType::Struct;
              field.structType = schema->types_[raw.typeValue].get();
            }
            // Strict order refuses duplicates as well, and FieldByTag's search depends on it.
            if (!type.fields.empty() && field.tag <= type.fields.back().tag) return nullptr;
            // Guarantees a structType for the key pass below, which dereferences it untested.
            if ((field.key >= 0 || field.map) && !(field.array && field.type == FieldType::Struct)) return nullptr;
            type.fields.push_back(std::move(field));
          }
        } else if (wire.tag <= 1) {
          return nullptr;
        }
      }
      if (type.name.empty()) return nullptr;
    }
    // Keys and maps refer to the element types' fields, all known by now.
    for (const auto& type : schema->types_) {
      for (Field& field : type->fields) {
        if (field.map) {
          // A map is tested first, so a key tag given along with it is not looked at; the element
          // must be exactly a key and a value.
          if (field.structType->fields.size() != 2 || !IsKeyType(field.structType->fields[0])) return nullptr;
        } else if (field.key >= 0) {
          // The key is found by tag, not by position: key 3 needs an element field tagged 3 that
          // is a single integer, string or boolean.
          const Field* key = field.structType->FieldByTag(field.key);
          if (!key || !IsKeyType(*key)) return nullptr;
        }
      }
    }
    for (auto chunk : protocolChunks) {
      Protocol protocol;
      // Tag 0 is valid and also the default, so a flag has to record whether the tag was present.
      bool hasTag = false;
      for (const WireField& wire : ReadStruct(chunk).fields) {
        switch (wire.tag) {
          case 0:
            if (wire.inlineValue) return nullptr;
            protocol.name = Text(wire.data);
            break;
          case 1:
            protocol.tag = InlineOf(wire);
            hasTag = true;
            break;
          case 2:
          case 3: {
            const int index = InlineOf(wire);
            // Only the upper end needs a test, as InlineOf never returns a negative.
            if (index >= static_cast<int>(schema->types_.size())) return nullptr;
            (wire.tag == 2 ? protocol.request : protocol.response) = schema->types_[index].get();
            break;
          }
          case 4: protocol.confirm = InlineOf(wire) != 0; break;
          default: break;
        }
      }
      if (protocol.name.empty() || !hasTag) return nullptr;
      // Ascending order makes each tag unique, so the lookup by tag has at most one match.
      if (!schema->protocols_.empty() && protocol.tag <= schema->protocols_.back().tag) return nullptr;
      schema->protocols_.push_back(std::move(protocol));
    }
    return schema;
  } catch (const WireError&) {
    return nullptr;
  }
}

const Type* Schema::FindType(std::string_view name) const {
  for (const auto& type : types_) {
    if (type->name == name) return type.get();
  }
  return nullptr;
}

const Protocol* Schema::FindProtocol(std::string_view name) const {
  // Names are not checked for duplicates while reading; the first match in tag order wins.
  for (const Protocol& protocol : protocols_) {
    if (protocol.name == name) return &protocol;
  }
  return nullptr;
}

const Protocol* Schema::FindProtocol(int tag) const {
  for (const Protocol& protocol : protocols_) {
    if (protocol.tag == tag) return &protocol;
  }
  return nullptr;
}

std::string Schema::Dump() const {
  static const char* const kNames[] = {"integer", "boolean", "string", "double"};
  std::string out = "=== " + std::to_string(types_.size()) + " types ===\n";
  for (const auto& type : types_) {
    out += type->name + "\n";
    for (const Field& field : type->fields) {
      out += "\t" + field.name + " (" + std::to_string(field.tag) + ") " + (field.array ? "*" : "");
      // Struct must be handled before kNames, which has no entry for it. A keyed struct array
      // prints as, for example, items (4) *item key[0].
      if (field.type == FieldType::Struct) out += field.structType->name;
      else if (field.type == FieldType::String && field.binary) out += "binary";
      else out += kNames[static_cast<int>(field.type)];
      if (field.decimals > 0) out.append("(").append(std::to_string(field.decimals)).append(")");
      if (field.key >= 0) out += " key[" + std::to_string(field.key) + "]";
      if (field.map) out += " map";
      out += "\n";
    }
  }
  out += "=== " + std::to_string(protocols_.size()) + " protocols ===\n";
  for (const Protocol& protocol : protocols_) {
    out += "\t" + protocol.name + " (" + std::to_string(protocol.tag) + ")";
    out += " request:" + (protocol.request ? protocol.request->name : std::string("(null)"));
    // A protocol without a response type prints nil when confirm is set and (null) otherwise.
    out += " response:" + (protocol.response ? protocol.response->name : std::string(protocol.confirm ? "nil" : "(null)"));
    out += "\n";
  }
  return out;
}

}  // namespace Korvel::Sproto
