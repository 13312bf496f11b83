// Test helper: compiles a small subset of the sproto schema language into a schema binary,
// so tests and the fuzz target can state schemas as text. Types are flat (no nested
// definitions); protocols name their request and response types:
//   .Person { name 0:string age 1:integer children 2:*Person }
//   get 1 { request Person response Person }   ping 2 { response nil }
// Field types: integer, integer(N), boolean, string, binary, double, a type name, and
// arrays *T, *T(keyfield), *T() for maps. Throws std::invalid_argument on bad text.
#pragma once

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lua/modules/sproto_wire.h"

namespace Korvel::Testing {

inline std::string CompileSproto(const std::string& text) {
  struct FieldText {
    std::string name;
    int tag = 0;
    std::string type;
    bool array = false;
    bool map = false;
    std::string key;
    int decimals = 0;
  };
  struct TypeText {
    std::string name;
    std::vector<FieldText> fields;
  };
  struct ProtocolText {
    std::string name;
    int tag = 0;
    std::string request, response;
  };
  std::string spaced;
  for (char c : text) {
    if (c == '{' || c == '}') spaced += std::string(" ") + c + " ";
    else spaced += c;
  }
  std::istringstream in(spaced);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;) tokens.push_back(token);
  std::vector<TypeText> types;
  std::vector<ProtocolText> protocols;
  std::size_t at = 0;
  auto next = [&] {
    if (at >= tokens.size()) throw std::invalid_argument("unexpected end of schema text");
    return tokens[at++];
  };
  auto expect = [&](const std::string& token) {
    if (next() != token) throw std::invalid_argument("expected " + token);
  };
  while (at < tokens.size()) {
    std::string head = next();
    if (head[0] == '.') {
      TypeText type{head.substr(1), {}};
      expect("{");
      for (std::string name = next(); name != "}"; name = next()) {
        const std::string fieldText = next();
        const std::size_t colon = fieldText.find(':');
        if (colon == std::string::npos) throw std::invalid_argument("field without tag: " + name);
        FieldText field;
        field.name = name;
        field.tag = std::stoi(fieldText.substr(0, colon));
        field.type = fieldText.substr(colon + 1);
        if (field.type[0] == '*') {
          field.array = true;
          field.type = field.type.substr(1);
        }
        const std::size_t open = field.type.find('(');
        if (open != std::string::npos) {
          const std::string inside = field.type.substr(open + 1, field.type.size() - open - 2);
          field.type = field.type.substr(0, open);
          if (field.type == "integer") field.decimals = std::stoi(inside);
          else if (inside.empty()) field.map = true;
          else field.key = inside;
        }
        type.fields.push_back(field);
      }
      types.push_back(type);
    } else {
      ProtocolText protocol;
      protocol.name = head;
      protocol.tag = std::stoi(next());
      expect("{");
      for (std::string word = next(); word != "}"; word = next()) {
        (word == "request" ? protocol.request : protocol.response) = next();
      }
      protocols.push_back(protocol);
    }
  }
  std::sort(types.begin(), types.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::sort(protocols.begin(), protocols.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
  std::map<std::string, int> index;
  for (std::size_t i = 0; i < types.size(); ++i) index[types[i].name] = static_cast<int>(i);
  auto typeIndex = [&](const std::string& name) {
    auto found = index.find(name);
    if (found == index.end()) throw std::invalid_argument("unknown type " + name);
    return found->second;
  };
  auto elements = [](const std::vector<std::string>& items) {
    std::string chunk;
    for (const std::string& item : items) {
      Sproto::AppendUint32(chunk, static_cast<std::uint32_t>(item.size()));
      chunk += item;
    }
    return chunk;
  };
  static const std::map<std::string, int> kBuiltin = {
      {"integer", 0}, {"boolean", 1}, {"string", 2}, {"binary", 2}, {"double", 3}};
  std::vector<std::string> typeBinaries;
  for (const TypeText& type : types) {
    std::vector<std::string> fieldBinaries;
    for (const FieldText& field : type.fields) {
      Sproto::StructWriter writer;
      writer.AddData(0, field.name);
      auto builtin = kBuiltin.find(field.type);
      if (builtin != kBuiltin.end()) {
        writer.AddInline(1, static_cast<std::uint32_t>(builtin->second));
        if (field.decimals > 0) writer.AddInline(2, static_cast<std::uint32_t>(field.decimals));
        if (field.type == "binary") writer.AddInline(2, 1);
      } else {
        writer.AddInline(2, static_cast<std::uint32_t>(typeIndex(field.type)));
      }
      writer.AddInline(3, static_cast<std::uint32_t>(field.tag));
      if (field.array) writer.AddInline(4, 1);
      if (!field.key.empty()) {
        int keyTag = -1;
        for (const FieldText& candidate : types[typeIndex(field.type)].fields) {
          if (candidate.name == field.key) keyTag = candidate.tag;
        }
        if (keyTag < 0) throw std::invalid_argument("unknown key " + field.key);
        writer.AddInline(5, static_cast<std::uint32_t>(keyTag));
      }
      if (field.map) writer.AddInline(6, 1);
      fieldBinaries.push_back(writer.Finish());
    }
    Sproto::StructWriter writer;
    writer.AddData(0, type.name);
    if (!fieldBinaries.empty()) writer.AddData(1, elements(fieldBinaries));
    typeBinaries.push_back(writer.Finish());
  }
  std::vector<std::string> protocolBinaries;
  for (const ProtocolText& protocol : protocols) {
    Sproto::StructWriter writer;
    writer.AddData(0, protocol.name);
    writer.AddInline(1, static_cast<std::uint32_t>(protocol.tag));
    if (!protocol.request.empty()) writer.AddInline(2, static_cast<std::uint32_t>(typeIndex(protocol.request)));
    if (!protocol.response.empty() && protocol.response != "nil") {
      writer.AddInline(3, static_cast<std::uint32_t>(typeIndex(protocol.response)));
    }
    if (protocol.response == "nil") writer.AddInline(4, 1);
    protocolBinaries.push_back(writer.Finish());
  }
  Sproto::StructWriter group;
  if (!typeBinaries.empty()) group.AddData(0, elements(typeBinaries));
  if (!protocolBinaries.empty()) group.AddData(1, elements(protocolBinaries));
  return group.Finish();
}

}  // namespace Korvel::Testing
