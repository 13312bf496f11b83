/*
 * Turns Message values into sproto wire bytes and back. Encoding starts at Encoder::Struct, which
 * checks the field names and lets WriteStruct ask for each field of the type in turn; Scalar
 * yields an inline word, or 0 after appending a chunk to the shared output string, and ArrayChunk
 * appends one chunk for a whole array. Decoding mirrors this: ReadFields hands over the known wire
 * fields, and Scalar or ArrayOf builds their Values. Nested messages go back through Struct in
 * both directions with depth one higher, which bounds the recursion.
 */
#include "lua/modules/sproto_message.h"

#include <optional>

#include "lua/modules/sproto_wire.h"

namespace Korvel::Sproto {
namespace {

class Encoder {
 public:
  explicit Encoder(std::string& out) : out_(out) {}

  // Depth counts from 0 at the outermost message, so depth 64 still encodes and depth 65 throws.
  void Struct(const Type& type, const Message& message, int depth) {
    if (depth > kMaxDepth) throw EncodeError(type.name + " is nested more than 64 levels deep");
    // WriteStruct walks the type's fields and not the message's, so without this pass an unknown
    // name would be dropped silently.
    for (const auto& [name, value] : message) {
      if (!type.FieldByName(name)) throw EncodeError(type.name + " has no field " + name);
    }
    WriteStruct(out_, type, [&](const Field& field) -> std::optional<std::uint16_t> {
      const Value* value = message.Find(field.name);
      if (!value) return std::nullopt;
      // Element 0 marks a value outside an array. Array elements count from 1, so a bad third
      // element of phones is reported as Person.phones[3].
      if (!field.array) return Scalar(type, field, *value, 0, depth);
      const Array* array = value->As<Array>();
      if (!array) Fail(type, field, 0, "is not an array");
      ArrayChunk(type, field, *array, depth);
      return 0;
    });
  }

 private:
  // Always throws, so Integer needs no final return and the cases in Scalar that end in Fail do
  // not run on into the next one.
  [[noreturn]] static void Fail(const Type& type, const Field& field, std::size_t element, const char* what) {
    std::string message = type.name + "." + field.name;
    if (element > 0) message.append("[").append(std::to_string(element)).append("]");
    throw EncodeError(message + " " + what);
  }

  // An integer passes unchanged even when the field has decimals, while a double is multiplied
  // first. With a scale of 100, integer 5 travels as 5 and decodes as 0.05, but double 5.0 travels
  // as 500.
  static std::int64_t Integer(const Type& type, const Field& field, const Value& value, std::size_t element) {
    if (const auto* integer = value.As<std::int64_t>()) return *integer;
    if (field.decimals > 0) {
      if (const auto* number = value.As<double>()) {
        if (const auto scaled = ScaleDecimal(*number, field.scale)) return *scaled;
        Fail(type, field, element, "is out of range");
      }
      Fail(type, field, element, "is not a number");
    }
    Fail(type, field, element, "is not an integer");
  }

  // The word of a non-array value (0 after appending its chunk).
  std::uint16_t Scalar(const Type& type, const Field& field, const Value& value, std::size_t element, int depth) {
    switch (field.type) {
      case FieldType::Integer: return IntegerField(out_, Integer(type, field, value, element));
      case FieldType::Boolean:
        // As matches the exact kind held by the Value, so integer 1 is refused as a boolean.
        if (const auto* flag = value.As<bool>()) return BooleanWord(*flag);
        Fail(type, field, element, "is not a boolean");
      case FieldType::Double:
        if (const auto* number = value.As<double>()) return DoubleField(out_, *number);
        if (const auto* integer = value.As<std::int64_t>()) return DoubleField(out_, static_cast<double>(*integer));
        Fail(type, field, element, "is not a number");
      case FieldType::String:
        if (const auto* text = value.As<std::string>()) return StringField(out_, text->data(), text->size());
        Fail(type, field, element, "is not a string");
      case FieldType::Struct: {
        const auto* message = value.As<Message>();
        if (!message) Fail(type, field, element, "is not a message");
        // The chunk is remembered as an offset, not a pointer, because writing the nested struct
        // may reallocate the string.
        const std::size_t chunk = BeginChunk(out_);
        Struct(*field.structType, *message, depth + 1);
        // WriteStruct appends its header and field words without calling Grow, so the size limit
        // is checked once they are in place.
        Grow(out_, 0);
        EndChunk(out_, chunk);
        return 0;
      }
    }
    return 0;
  }

  // An empty array becomes a chunk of size 0 with no width byte, which ArrayOf reads back as
  // empty.
  void ArrayChunk(const Type& type, const Field& field, const Array& array, int depth) {
    const std::size_t chunk = BeginChunk(out_);
    if (!array.empty()) {
      switch (field.type) {
        case FieldType::Integer: {
          // The width is 8 for all elements once one needs it.
          bool wide = false;
          // This pass also rejects bad elements before the width byte is written. For {1, 2,
          // 3000000000} the last value exceeds INT32_MAX, so the payload takes 1 + 3 * 8 = 25
          // bytes.
          for (std::size_t i = 0; i < array.size(); ++i) wide = wide || !FitsInt32(Integer(type, field, array[i], i + 1));
          Grow(out_, 1 + array.size() * (wide ? 8 : 4));
          out_.push_back(static_cast<char>(wide ? 8 : 4));
          for (std::size_t i = 0; i < array.size(); ++i) AppendInteger(out_, Integer(type, field, array[i], i + 1), wide);
          break;
        }
        case FieldType::Boolean:
          Grow(out_, array.size());
          for (std::size_t i = 0; i < array.size(); ++i) {
            const auto* flag = array[i].As<bool>();
            if (!flag) Fail(type, field, i + 1, "is not a boolean");
            out_.push_back(*flag ? 1 : 0);
          }
          break;
        case FieldType::Double:
          Grow(out_, 1 + array.size() * 8);
          out_.push_back(8);
          for (std::size_t i = 0; i < array.size(); ++i) {
            const auto* number = array[i].As<double>();
            const auto* integer = array[i].As<std::int64_t>();
            if (!number && !integer) Fail(type, field, i + 1, "is not a number");
            AppendDouble(out_, number ? *number : static_cast<double>(*integer));
          }
          break;
        case FieldType::String:
        case FieldType::Struct:
          // A string's chunk (size, bytes) is exactly an element's form; a struct's is made so.
          for (std::size_t i = 0; i < array.size(); ++i) Scalar(type, field, array[i], i + 1, depth);
          break;
      }
    }
    EndChunk(out_, chunk);
  }

  std::string& out_;
};

class Decoder {
 public:
  // A field absent from the wire gets no entry in the message, not a default. `consumed` is set
  // only after the whole struct was read, so a throw leaves it untouched.
  Message Struct(const Type& type, std::span<const std::uint8_t> bytes, int depth, std::size_t* consumed) {
    Message message;
    const std::size_t size = ReadFields(type, bytes, depth, [&](const Field& field, const WireField& wire) {
      message[field.name] = field.array ? Value(ArrayOf(field, DecodeChunk(wire, "array"), depth)) : Scalar(field, wire, depth);
    });
    if (consumed) *consumed = size;
    return message;
  }

 private:
  // Undoes ScaleDecimal: with a scale of 100, 1234 on the wire becomes 12.34.
  static Value IntegerValue(const Field& field, std::int64_t value) {
    if (field.decimals > 0) return static_cast<double>(value) / static_cast<double>(field.scale);
    return value;
  }

  Value Scalar(const Field& field, const WireField& wire, int depth) {
    switch (field.type) {
      case FieldType::Integer: return IntegerValue(field, DecodeInteger(wire));
      case FieldType::Boolean: return DecodeBoolean(wire);
      case FieldType::Double: return DecodeDouble(wire);
      case FieldType::String: {
        const auto data = DecodeChunk(wire, "string");
        return std::string(data.begin(), data.end());
      }
      case FieldType::Struct: return Struct(*field.structType, DecodeChunk(wire, "struct"), depth + 1, nullptr);
    }
    return {};
  }

  Array ArrayOf(const Field& field, std::span<const std::uint8_t> chunk, int depth) {
    Array array;
    // Has to come before ArrayWidth, which reads the chunk's first byte.
    if (chunk.empty()) return array;
    switch (field.type) {
      case FieldType::Integer:
      case FieldType::Double: {
        const std::size_t width = ArrayWidth(field, chunk);
        // Elements start after the width byte. ArrayWidth has checked that the rest divides
        // evenly, so a 9-byte chunk of width 4 is read at 1 and 5.
        for (std::size_t at = 1; at < chunk.size(); at += width) {
          if (field.type == FieldType::Double) array.emplace_back(ReadDouble(chunk, at));
          else array.push_back(IntegerValue(field, ReadInteger(chunk, at, width)));
        }
        return array;
      }
      case FieldType::Boolean:
        // Booleans take one byte each and have no width byte in front.
        for (std::uint8_t byte : chunk) array.emplace_back(byte != 0);
        return array;
      case FieldType::String:
      case FieldType::Struct: {
        ElementReader elements(chunk);
        std::span<const std::uint8_t> element;
        while (elements.Next(element)) {
          if (field.type == FieldType::String) array.emplace_back(std::string(element.begin(), element.end()));
          else array.emplace_back(Struct(*field.structType, element, depth + 1, nullptr));
        }
        return array;
      }
    }
    return array;
  }
};

}  // namespace

// Appends after whatever `out` already holds, and those bytes count toward kMaxEncodedSize too.
// After a throw, `out` may end in a partly written message.
void Encode(const Type& type, const Message& message, std::string& out) { Encoder(out).Struct(type, message, 0); }

std::string Encode(const Type& type, const Message& message) {
  std::string out;
  Encode(type, message, out);
  return out;
}

Message Decode(const Type& type, std::span<const std::uint8_t> bytes, std::size_t* consumed) {
  return Decoder().Struct(type, bytes, 0, consumed);
}

}  // namespace Korvel::Sproto
