/*
 * Writes the bound API as text from the class and function records of one Lua state. Classes are
 * sorted by name with their members in recorded order, free functions follow, and type names are
 * resolved over the finished text.
 */
#include "lua/bind/api.h"

#include <algorithm>
#include <vector>

namespace Korvel::LuaBind {

namespace {

bool IsCallable(MemberKind kind) {
  return kind == MemberKind::Method || kind == MemberKind::StaticMethod || kind == MemberKind::Constructor;
}

}  // namespace

std::string DescribeApi(lua_State* L) {
  std::vector<const ClassInfo*> classes;
  for (const auto& cls : StateOf(L)->Classes()) classes.push_back(cls.get());
  std::sort(classes.begin(), classes.end(), [](auto* a, auto* b) { return a->name < b->name; });
  std::string text;
  for (const ClassInfo* cls : classes) {
    text += cls->isEnum ? "enum " : (cls->isValue ? "value " : "class ");
    text += cls->name;
    // The first base follows a colon and later ones a comma, as in "class A : B, C".
    for (size_t n = 0; n < cls->bases.size(); ++n) text += (n == 0 ? " : " : ", ") + cls->bases[n].base->name;
    text += "\n";
    for (const MemberInfo& member : cls->members) {
      text += "  ";
      text += ToString(member.kind);
      text += " " + member.name;
      if (member.kind == MemberKind::EnumValue) text += " = " + member.signature;
      else if (IsCallable(member.kind)) text += member.signature;
      else text += ": " + member.signature;
      text += "\n";
    }
  }
  std::vector<const MemberInfo*> functions;
  for (const MemberInfo& function : StateOf(L)->functions) functions.push_back(&function);
  // Stable, so overloads sharing one name stay in the order they were registered.
  std::stable_sort(functions.begin(), functions.end(), [](auto* a, auto* b) { return a->name < b->name; });
  for (const MemberInfo* function : functions) text += "function " + function->name + function->signature + "\n";
  return ResolveTypeNames(text);
}

}  // namespace Korvel::LuaBind
