/*
 * Compiles sproto schema text into the binary schema, which is itself written as sproto structs.
 * The constructor splits the whole text into tokens, a recursive-descent parser collects types and
 * protocols in the order they appear, and Emit sorts them, resolves the type names and writes the
 * bytes. Type names are looked up only in Emit, so a field may use a type defined further down.
 * The first schema error stops the compilation with a SchemaSyntaxError giving the source and
 * line.
 */
#include "lua/modules/sproto_compiler.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "lua/modules/sproto_wire.h"

namespace Korvel::Sproto {
namespace {

constexpr std::int64_t kMaxTag = 0x7fffffff;
// Ten to the 18th is the largest power of ten that fits a signed 64-bit integer.
constexpr int kMaxDecimals = 18;
// The largest value that fits a field's 16-bit word, which sproto writes as (value + 1) * 2: 32766
// gives 65534, while 32767 would need 65536.
constexpr std::uint32_t kMaxInlineValue = 0x7ffe;

enum class TokenKind { Name, Number, Punctuation, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;
  int line = 0;
};

std::string Describe(const Token& token) {
  return token.kind == TokenKind::End ? "the end of the text" : "'" + token.text + "'";
}

bool NameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool NamePart(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

struct FieldText {
  std::string name;
  std::int64_t tag = 0;
  std::string typeName;
  bool array = false;
  // Unset without parentheses, but set and empty for "()", which asks for a map.
  std::optional<std::string> argument;  // the text in parentheses after the type, when given
  int line = 0;
};

struct TypeText {
  std::string name;  // full name, dotted for nested and inline types
  std::vector<FieldText> fields;
  int line = 0;
};

struct ProtocolText {
  std::string name;
  std::int64_t tag = 0;
  std::optional<std::string> request, response;  // full type names
  // Set by "response nil"; it excludes a response type.
  bool confirm = false;
  int line = 0;
  int requestLine = 0, responseLine = 0;
};

// Holds views of the text and the source name, which must outlive it. Compile uses up the tokens
// and fills the type and protocol lists, so an object serves one call.
class Compiler {
 public:
  Compiler(std::string_view text, std::string_view source) : text_(text), source_(source) { Tokenize(); }

  std::string Compile() {
    while (Peek().kind != TokenKind::End) {
      if (Peek().text == "." && Peek().kind == TokenKind::Punctuation) {
        TypeDefinition("");
      } else {
        Protocol();
      }
    }
    return Emit();
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& what) const {
    throw SchemaSyntaxError(std::string(source_) + ":" + std::to_string(line) + ": " + what);
  }

  // Every token keeps its line for messages. A # comment stops short of its newline, so that the
  // newline branch still counts the line.
  void Tokenize() {
    int line = 1;
    for (std::size_t at = 0; at < text_.size();) {
      const char c = text_[at];
      if (c == '\n') {
        ++line;
        ++at;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++at;
      } else if (c == '#') {
        while (at < text_.size() && text_[at] != '\n') ++at;
      } else if (NameStart(c)) {
        const std::size_t start = at;
        // Dotted names (Person.Phone) are one token; a dot before a name is punctuation.
        while (at < text_.size() && (NamePart(text_[at]) ||
                                     (text_[at] == '.' && at + 1 < text_.size() && NameStart(text_[at + 1])))) {
          ++at;
        }
        tokens_.push_back({TokenKind::Name, std::string(text_.substr(start, at - start)), line});
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        const std::size_t start = at;
        while (at < text_.size() && NamePart(text_[at])) ++at;
        // Letters after the digits are taken in too, so 12ab is one bad number and not the number
        // 12 followed by a name.
        const std::string number(text_.substr(start, at - start));
        if (!std::all_of(number.begin(), number.end(), [](char d) { return std::isdigit(static_cast<unsigned char>(d)); })) {
          Fail(line, "bad number " + number);
        }
        tokens_.push_back({TokenKind::Number, number, line});
      } else if (std::string_view("{}:*().").find(c) != std::string_view::npos) {
        tokens_.push_back({TokenKind::Punctuation, std::string(1, c), line});
        ++at;
      } else {
        Fail(line, std::string("unexpected character '") + c + "'");
      }
    }
    // The End token guarantees that Peek has something to return: Next does not step past it, so
    // at_ stays in range wherever the text breaks off.
    tokens_.push_back({TokenKind::End, "", line});
  }

  const Token& Peek() const { return tokens_[at_]; }
  // The reference stays valid across later calls, since tokens_ does not change after the
  // constructor.
  const Token& Next() {
    const Token& token = tokens_[at_];
    if (token.kind != TokenKind::End) ++at_;
    return token;
  }
  bool IsPunctuation(const Token& token, const char* text) const {
    return token.kind == TokenKind::Punctuation && token.text == text;
  }
  void Expect(const char* punctuation, const char* where) {
    const Token& token = Next();
    if (!IsPunctuation(token, punctuation)) {
      Fail(token.line, std::string("expected '") + punctuation + "' " + where + ", found " + Describe(token));
    }
  }
  const Token& ExpectName(const char* what) {
    const Token& token = Next();
    if (token.kind != TokenKind::Name) Fail(token.line, std::string("expected ") + what + ", found " + Describe(token));
    return token;
  }
  std::int64_t ExpectNumber(const char* what, std::int64_t max) {
    const Token& token = Next();
    if (token.kind != TokenKind::Number) Fail(token.line, std::string("expected ") + what + ", found " + Describe(token));
    // The length is tested before std::stoll, which throws on numbers too long for it. Ten digits
    // are enough for the largest tag, 2147483647; a small number padded with zeros to eleven
    // digits is refused as well.
    if (token.text.size() > 10 || std::stoll(token.text) > max) Fail(token.line, std::string(what) + " " + token.text + " is out of range");
    return std::stoll(token.text);
  }

  // Full names share one namespace, so a protocol login with an inline request clashes with a type
  // login that nests a type request: both are login.request.
  void AddType(TypeText type) {
    if (typeIndex_.contains(type.name)) Fail(type.line, "redefined type " + type.name);
    typeIndex_[type.name] = types_.size();
    types_.push_back(std::move(type));
  }

  // '.' NAME '{' body '}' inside the type named `scope` ("" at the top).
  void TypeDefinition(const std::string& scope) {
    const int line = Next().line;  // the dot
    const Token& name = ExpectName("a type name after '.'");
    if (name.text.find('.') != std::string::npos) Fail(name.line, "bad type name " + name.text);
    const std::string full = scope.empty() ? name.text : scope + "." + name.text;
    Expect("{", "after the type name");
    TypeBody(full, line);
  }

  // The fields and nested types up to the closing brace; then the type is added.
  void TypeBody(const std::string& full, int line) {
    TypeText type{full, {}, line};
    // Reserve the name first, so that nested types may refer to it.
    const std::size_t slot = types_.size();
    AddType(type);
    // An unclosed body ends in Field, which fails on the End token.
    for (;;) {
      const Token& token = Peek();
      if (IsPunctuation(token, "}")) {
        Next();
        break;
      }
      if (IsPunctuation(token, ".")) {
        TypeDefinition(full);
        continue;
      }
      type.fields.push_back(Field(type));
    }
    // Nested definitions may have grown types_ and moved its elements, so the entry is reached
    // through its index and not a reference kept from before. Until now it had no fields.
    types_[slot].fields = std::move(type.fields);
  }

  // NAME NUMBER ':' ['*'] TYPENAME ['(' [NAME | NUMBER] ')']
  FieldText Field(const TypeText& type) {
    FieldText field;
    const Token& name = ExpectName("a field name or '}'");
    field.name = name.text;
    field.line = name.line;
    if (field.name.find('.') != std::string::npos) Fail(field.line, "bad field name " + field.name);
    field.tag = ExpectNumber("tag", kMaxTag);
    Expect(":", "after the tag");
    if (IsPunctuation(Peek(), "*")) {
      Next();
      field.array = true;
    }
    field.typeName = ExpectName("a type").text;
    if (IsPunctuation(Peek(), "(")) {
      Next();
      // integer(2) gives "2", *Person(id) gives "id" and *Entry() keeps the empty string.
      // EmitField checks whether the argument suits the type.
      field.argument = "";
      if (Peek().kind == TokenKind::Name || Peek().kind == TokenKind::Number) field.argument = Next().text;
      Expect(")", "after the type's argument");
    }
    for (const FieldText& other : type.fields) {
      if (other.name == field.name) Fail(field.line, "redefined field " + field.name + " in type " + type.name);
      if (other.tag == field.tag) Fail(field.line, "redefined tag " + std::to_string(field.tag) + " in type " + type.name);
    }
    return field;
  }

  // NAME NUMBER '{' (('request' | 'response') (TYPENAME | '{' body '}' | 'nil'))* '}'
  void Protocol() {
    ProtocolText protocol;
    const Token& name = ExpectName("a type definition or a protocol name");
    protocol.name = name.text;
    protocol.line = name.line;
    protocol.tag = ExpectNumber("protocol tag", kMaxTag);
    Expect("{", "after the protocol tag");
    for (;;) {
      const Token& word = Next();
      if (IsPunctuation(word, "}")) break;
      const bool request = word.text == "request";
      if (word.kind != TokenKind::Name || (!request && word.text != "response")) {
        Fail(word.line, "expected request, response or '}', found " + Describe(word));
      }
      std::optional<std::string>& slot = request ? protocol.request : protocol.response;
      // request and response may each appear once, and a nil response counts as one.
      if (slot || (!request && protocol.confirm)) Fail(word.line, "redefined " + word.text + " of protocol " + protocol.name);
      (request ? protocol.requestLine : protocol.responseLine) = word.line;
      const Token& what = Peek();
      if (IsPunctuation(what, "{")) {
        Next();
        slot = protocol.name + "." + word.text;
        TypeBody(*slot, what.line);
      } else if (!request && what.kind == TokenKind::Name && what.text == "nil") {
        Next();
        // Only a response can be nil; after request, the word is taken for a type's name.
        protocol.confirm = true;
      } else {
        slot = ExpectName("a type name or '{'").text;
      }
    }
    for (const ProtocolText& other : protocols_) {
      if (other.name == protocol.name) Fail(protocol.line, "redefined protocol " + protocol.name);
      if (other.tag == protocol.tag) Fail(protocol.line, "redefined protocol tag " + std::to_string(protocol.tag));
    }
    protocols_.push_back(std::move(protocol));
  }

  // A field's type name seen from inside `scope`: Scope.Name, then outwards to Name.
  std::optional<std::size_t> Resolve(std::string scope, const std::string& name) const {
    // From scope Person.Phone, Country is tried as Person.Phone.Country, Person.Country and
    // Country, and the innermost match wins. The result is a position in types_, not the type
    // number written to the output.
    for (;;) {
      const auto found = typeIndex_.find(scope.empty() ? name : scope + "." + name);
      if (found != typeIndex_.end()) return found->second;
      if (scope.empty()) return std::nullopt;
      const std::size_t dot = scope.rfind('.');
      scope = dot == std::string::npos ? "" : scope.substr(0, dot);
    }
  }

  // Fields of these types decode to one plain Lua value that can serve as a table key; arrays,
  // structs, binary and double are refused.
  static bool IsKeyType(const FieldText& field) {
    return !field.array && (field.typeName == "integer" || field.typeName == "string" || field.typeName == "boolean");
  }

  static void AddValue(StructWriter& writer, int tag, std::int64_t value) {
    // A tag of 32766 goes inline and 32767 takes four data bytes. Tags are at most 0x7fffffff, so
    // the casts do not cut them.
    if (value <= kMaxInlineValue) {
      writer.AddInline(tag, static_cast<std::uint32_t>(value));
    } else {
      std::string bytes;
      AppendUint32(bytes, static_cast<std::uint32_t>(value));
      writer.AddData(tag, bytes);
    }
  }

  // Joins the items into the data of a struct array, each preceded by its four-byte size.
  static std::string Elements(const std::vector<std::string>& items) {
    std::string chunk;
    for (const std::string& item : items) {
      AppendUint32(chunk, static_cast<std::uint32_t>(item.size()));
      chunk += item;
    }
    return chunk;
  }

  // Writes one field description, itself a struct with its tags in rising order. Tag 2 has two
  // readings: beside a built-in kind in tag 1 it holds the binary mark or the decimals, and
  // without tag 1 it is the number of the struct type.
  std::string EmitField(const TypeText& type, const FieldText& field,
                        const std::map<std::string, std::size_t>& sortedIndex) const {
    static const std::map<std::string, int> kBuiltin = {
        {"integer", 0}, {"boolean", 1}, {"string", 2}, {"binary", 2}, {"double", 3}};
    StructWriter writer;
    writer.AddData(0, field.name);
    // Built-in names are looked up first, so a schema type called string cannot be reached by that
    // bare name.
    const auto builtin = kBuiltin.find(field.typeName);
    std::optional<std::int64_t> key;
    bool map = false;
    if (builtin != kBuiltin.end()) {
      writer.AddInline(1, static_cast<std::uint32_t>(builtin->second));
      if (field.typeName == "binary") writer.AddInline(2, 1);
      if (field.argument) {
        if (field.typeName != "integer") Fail(field.line, field.typeName + " takes no argument");
        const std::string& digits = *field.argument;
        // std::stoi runs only once the first character proves to be a digit, so it cannot throw: a
        // token starting with a digit is all digits, and two of them fit an int. 1 and 18 pass; 0,
        // 19 and 007 do not.
        if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0])) || digits.size() > 2 ||
            std::stoi(digits) < 1 || std::stoi(digits) > kMaxDecimals) {
          Fail(field.line, "integer(" + digits + ") needs 1 to 18 decimals");
        }
        writer.AddInline(2, static_cast<std::uint32_t>(std::stoi(digits)));
      }
    } else {
      const auto found = Resolve(type.name, field.typeName);
      if (!found) Fail(field.line, "unknown type " + field.typeName);
      const TypeText& element = types_[*found];
      writer.AddInline(2, static_cast<std::uint32_t>(sortedIndex.at(element.name)));
      if (field.argument) {
        if (!field.array) Fail(field.line, "a key needs an array: *" + field.typeName + "(" + *field.argument + ")");
        if (field.argument->empty()) {
          if (element.fields.size() != 2) Fail(field.line, "map " + element.name + " must have exactly two fields");
          // A map's key is the field with the lowest tag, whatever the order in the text, because
          // the codec takes the first of the type's fields as the key and Emit writes them in tag
          // order.
          const auto first = std::min_element(element.fields.begin(), element.fields.end(),
                                              [](const FieldText& a, const FieldText& b) { return a.tag < b.tag; });
          if (!IsKeyType(*first)) Fail(field.line, "map key " + element.name + "." + first->name + " must be an integer, string or boolean");
          key = first->tag;
          map = true;
        } else {
          const auto keyField = std::find_if(element.fields.begin(), element.fields.end(),
                                             [&](const FieldText& f) { return f.name == *field.argument; });
          if (keyField == element.fields.end()) Fail(field.line, "type " + element.name + " has no key field " + *field.argument);
          if (!IsKeyType(*keyField)) Fail(field.line, "key " + element.name + "." + keyField->name + " must be an integer, string or boolean");
          key = keyField->tag;
        }
      }
    }
    AddValue(writer, 3, field.tag);
    if (field.array) writer.AddInline(4, 1);
    // An optional is used because 0 is a valid key tag and must still be written.
    if (key) AddValue(writer, 5, *key);
    if (map) writer.AddInline(6, 1);
    return writer.Finish();
  }

  std::string Emit() const {
    // Types are numbered in name order, fields go in tag order: both as the readers expect.
    std::vector<const TypeText*> sorted;
    for (const TypeText& type : types_) sorted.push_back(&type);
    std::sort(sorted.begin(), sorted.end(), [](const TypeText* a, const TypeText* b) { return a->name < b->name; });
    std::map<std::string, std::size_t> sortedIndex;
    // Two numberings exist: typeIndex_ gives positions in types_ by order of definition,
    // sortedIndex the numbers written out. With B defined before A, typeIndex_ has B at 0 and A at
    // 1, and sortedIndex the reverse.
    for (std::size_t n = 0; n < sorted.size(); ++n) sortedIndex[sorted[n]->name] = n;

    std::vector<std::string> typeBinaries;
    for (const TypeText* type : sorted) {
      std::vector<const FieldText*> fields;
      for (const FieldText& field : type->fields) fields.push_back(&field);
      std::sort(fields.begin(), fields.end(), [](const FieldText* a, const FieldText* b) { return a->tag < b->tag; });
      std::vector<std::string> fieldBinaries;
      for (const FieldText* field : fields) fieldBinaries.push_back(EmitField(*type, *field, sortedIndex));
      StructWriter writer;
      writer.AddData(0, type->name);
      if (!fieldBinaries.empty()) writer.AddData(1, Elements(fieldBinaries));
      typeBinaries.push_back(writer.Finish());
    }

    std::vector<const ProtocolText*> protocols;
    for (const ProtocolText& protocol : protocols_) protocols.push_back(&protocol);
    std::sort(protocols.begin(), protocols.end(), [](const ProtocolText* a, const ProtocolText* b) { return a->tag < b->tag; });
    std::vector<std::string> protocolBinaries;
    for (const ProtocolText* protocol : protocols) {
      StructWriter writer;
      writer.AddData(0, protocol->name);
      AddValue(writer, 1, protocol->tag);
      // Protocols name their types in full: there is no outward search as in Resolve, so a Phone
      // nested in Person must be given as Person.Phone.
      const auto index = [&](const std::string& name, int line) {
        const auto found = sortedIndex.find(name);
        if (found == sortedIndex.end()) Fail(line, "unknown type " + name);
        return static_cast<std::int64_t>(found->second);
      };
      if (protocol->request) AddValue(writer, 2, index(*protocol->request, protocol->requestLine));
      if (protocol->response) AddValue(writer, 3, index(*protocol->response, protocol->responseLine));
      if (protocol->confirm) writer.AddInline(4, 1);
      protocolBinaries.push_back(writer.Finish());
    }

    // The outermost struct has the types under tag 0 and the protocols under tag 1; an empty text
    // yields a struct with neither.
    StructWriter group;
    if (!typeBinaries.empty()) group.AddData(0, Elements(typeBinaries));
    if (!protocolBinaries.empty()) group.AddData(1, Elements(protocolBinaries));
    return group.Finish();
  }

  std::string_view text_;
  std::string_view source_;
  std::vector<Token> tokens_;
  std::size_t at_ = 0;
  std::vector<TypeText> types_;
  // Maps a full name to its position in types_; positions stay right because types are only
  // appended.
  std::map<std::string, std::size_t> typeIndex_;
  std::vector<ProtocolText> protocols_;
};

}  // namespace

std::string CompileSchema(std::string_view text, std::string_view source) {
  return Compiler(text, source).Compile();
}

}  // namespace Korvel::Sproto
