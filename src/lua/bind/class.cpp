/*
 * Builds the Lua side of each bound class: registry tables of methods, getters and setters, an
 * instance metatable that reads them, and a class table for statics and constructors. CreateClass
 * must run first, and the other functions then fill those tables while noting overload sets in the
 * class record. Inheritance is by copying: AddBase takes what the base holds at that moment, so a
 * base needs its members registered before a class derives from it. In return, an instance lookup
 * never walks a chain of bases.
 */
#include "lua/bind/class.h"

namespace Korvel::LuaBind::detail {

namespace {

// The registry reference keeps the table alive and lets it be filled later. The metamethod
// closures hold the same table, so members added after CreateClass are seen at once.
int NewTableRef(lua_State* L) {
  lua_newtable(L);
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Instance metamethods. Upvalues of __index: methods, getters; of __newindex: setters and
// the class record.
int IndexInstance(lua_State* L) {
  lua_pushvalue(L, 2);
  // Methods are asked before getters, so a name must not stay in both tables; AddAccessor and
  // OverloadsFor each remove it from the other side.
  if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TNIL) return 1;
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(2)) == LUA_TLIGHTUSERDATA) {
    auto* accessor = static_cast<Accessor*>(lua_touserdata(L, -1));
    // Leaves just the object, at index 1 where instance accessors look for it.
    lua_settop(L, 1);
    return accessor->Get(L);
  }
  // No result reads as nil in Lua, so reading an unknown member is not an error, while writing one
  // is.
  return 0;
}

int NewIndexInstance(lua_State* L) {
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
    auto* accessor = static_cast<Accessor*>(lua_touserdata(L, -1));
    // Drops the accessor so that the stack is again object, key, value, with the value at index 3.
    lua_pop(L, 1);
    accessor->Set(L, 3);
    return 0;
  }
  const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
  // Null when the key is neither a string nor a number, as in object[true] = 1; the message then
  // names the key's type instead.
  const char* key = lua_tostring(L, 2);
  throw LuaError("cannot set '" + std::string(key ? key : TypeNameOf(L, 2)) + "': " + cls->name +
                 " has no such writable member");
}

// Lua comes here only for names the class table does not hold itself. Static methods and nested
// entries stored there directly are found without this call.
int IndexStatic(lua_State* L) {
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
    auto* accessor = static_cast<Accessor*>(lua_touserdata(L, -1));
    // Static accessors need no object, so the table and key are cleared away before the value is
    // pushed.
    lua_settop(L, 0);
    return accessor->Get(L);
  }
  return 0;
}

int NewIndexStatic(lua_State* L) {
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
    auto* accessor = static_cast<Accessor*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    accessor->Set(L, 3);
    return 0;
  }
  const auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
  const char* key = lua_tostring(L, 2);
  throw LuaError("cannot set '" + std::string(key ? key : TypeNameOf(L, 2)) + "': " + cls->name +
                 " has no such writable static member");
}

// Makes calling the class table, as in Class(a, b), work like Class.New(a, b). Lua passes the
// called table as the first argument, and the overloads must not see it.
int CallConstructor(lua_State* L, void* set) {
  lua_remove(L, 1);  // the class table
  return static_cast<OverloadSet*>(set)->Call(L);
}

int CollectBox(lua_State* L) {
  if (Box* box = ToBox(L, 1)) {
    // A box may have no destroy function, in which case collecting it runs nothing on the object.
    if (box->destroy) box->destroy(box);
    box->magic = 0;
  }
  return 0;
}

int EqualBoxes(lua_State* L) {
  Box* a = ToBox(L, 1);
  Box* b = ToBox(L, 2);
  // Two boxes are equal when they lead to the same live object. Two different boxes whose objects
  // are gone compare unequal, because a null Live() gives false.
  lua_pushboolean(L, a && b && a->Live() && a->Live() == b->Live());
  return 1;
}

int BoxToString(lua_State* L) {
  Box* box = ToBox(L, 1);
  if (box == nullptr) return 0;
  if (box->Live() == nullptr) lua_pushfstring(L, "%s: destroyed", box->cls->name.c_str());
  else lua_pushfstring(L, "%s: %p", box->cls->name.c_str(), box->Live());
  return 1;
}

// Adds the entries of one registry table to another and keeps names the target already has. A
// derived class's own members therefore win, and with several bases the one added first wins.
void CopyInto(lua_State* L, int fromRef, int toRef) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, toRef);
  lua_rawgeti(L, LUA_REGISTRYINDEX, fromRef);
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    lua_pushvalue(L, -2);
    // The stack here is target, source, key, value and a copy of the key, which puts the target at
    // -5. The raw get replaces the copy with what the target holds.
    if (lua_rawget(L, -5) == LUA_TNIL) {
      lua_pop(L, 1);
      lua_pushvalue(L, -2);
      lua_pushvalue(L, -2);
      lua_rawset(L, -6);
    } else {
      lua_pop(L, 1);
    }
    // Removes the value but keeps the key, which lua_next needs to find the next entry.
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
}

void PushClassTable(lua_State* L, const ClassInfo& cls) { PushPathTable(L, cls.name); }

}  // namespace

ClassInfo& CreateClass(lua_State* L, std::string path, std::type_index type, int slot, bool isEnum) {
  HostScope scope(L);
  BridgeState* state = StateOf(L);
  RememberName(type, path);
  // The metamethod closures keep this record's address as light userdata, so it must not move
  // while the Lua state can still call them.
  ClassInfo& cls = state->AddClass(path, type, slot);
  cls.isEnum = isEnum;
  PushPathTable(L, cls.name);  // the class table exists from now on
  // An enumeration needs only its class table, where SetEnumValue stores plain integers. The table
  // references and metatables below are made for classes alone.
  if (isEnum) {
    lua_pop(L, 1);
    return cls;
  }
  cls.methods = NewTableRef(L);
  cls.getters = NewTableRef(L);
  cls.setters = NewTableRef(L);
  cls.staticGetters = NewTableRef(L);
  cls.staticSetters = NewTableRef(L);

  // The instance metatable.
  lua_createtable(L, 0, 8);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.methods);
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.getters);
  lua_pushcclosure(L, Protect<IndexInstance>, 2);
  lua_setfield(L, -2, "__index");
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.setters);
  lua_pushlightuserdata(L, &cls);
  lua_pushcclosure(L, Protect<NewIndexInstance>, 2);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, CollectBox);
  lua_setfield(L, -2, "__gc");
  lua_pushcfunction(L, EqualBoxes);
  lua_setfield(L, -2, "__eq");
  lua_pushcfunction(L, BoxToString);
  lua_setfield(L, -2, "__tostring");
  lua_pushstring(L, cls.name.c_str());
  lua_setfield(L, -2, "__name");
  lua_pushstring(L, cls.name.c_str());
  // With this field set, getmetatable(object) in a script returns the class name and not the
  // metatable.
  lua_setfield(L, -2, "__metatable");
  // Storing the reference pops the metatable, which leaves the class table on top for the second
  // metatable to be attached to.
  cls.metatable = luaL_ref(L, LUA_REGISTRYINDEX);

  // The class table's metatable: static members, constructors, and the class's name (so a
  // class table can stand for its class, as in GetComponent(Korvel.LuaBehaviour)).
  lua_createtable(L, 0, 4);
  lua_pushstring(L, cls.name.c_str());
  lua_setfield(L, -2, "__name");
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.staticGetters);
  lua_pushcclosure(L, Protect<IndexStatic>, 1);
  lua_setfield(L, -2, "__index");
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.staticSetters);
  lua_pushlightuserdata(L, &cls);
  lua_pushcclosure(L, Protect<NewIndexStatic>, 2);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
  return cls;
}

// Links a base and copies its instance members. The two casts are stored with the link for
// converting object pointers between the types. Metamethods registered through MetaFor are not
// copied, so a derived class needs its own.
void AddBase(lua_State* L, ClassInfo& derived, ClassInfo& base, void* (*up)(void*), void* (*down)(void*)) {
  HostScope scope(L);
  derived.bases.push_back(BaseLink{&base, up, down});
  CopyInto(L, base.methods, derived.methods);
  CopyInto(L, base.getters, derived.getters);
  CopyInto(L, base.setters, derived.setters);
  // Inherited instance methods are reachable from the class table too.
  PushClassTable(L, derived);
  lua_rawgeti(L, LUA_REGISTRYINDEX, base.methods);
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    lua_pushvalue(L, -2);
    // A name the class table already holds, such as a static of the derived class, is left alone.
    if (lua_rawget(L, -5) == LUA_TNIL) {
      lua_pop(L, 1);
      lua_pushvalue(L, -2);
      lua_pushvalue(L, -2);
      lua_rawset(L, -6);
    } else {
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 2);
  // Instance methods only: constructors and statics belong to their own class.
  for (const auto& [name, callable] : base.callables) {
    // Constructors are keyed " new" and metamethods " meta " plus the event, so the leading space
    // filters out both.
    if (name.starts_with(' ') || name.starts_with("static ")) continue;
    // Only the pointer is copied, so base and derived share one overload set until OverloadsFor
    // gives the derived class its own.
    if (!derived.callables.contains(name)) derived.callables.emplace(name, callable);
  }
}

void AddAccessor(lua_State* L, ClassInfo& cls, const std::string& name, Accessor* accessor, bool isStatic,
                 bool writable) {
  HostScope scope(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, isStatic ? cls.staticGetters : cls.getters);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushlightuserdata(L, accessor);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  // Read-only members are in the setter table too: their Set says they are read-only.
  (void)writable;
  lua_rawgeti(L, LUA_REGISTRYINDEX, isStatic ? cls.staticSetters : cls.setters);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushlightuserdata(L, accessor);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  if (!isStatic) {
    // A member named like an inherited method hides it.
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.methods);
    lua_pushlstring(L, name.data(), name.size());
    // Storing nil deletes the entry. Without this IndexInstance would find the inherited method
    // first and never reach the getter.
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
}

OverloadSet* OverloadsFor(lua_State* L, ClassInfo& cls, const std::string& name, bool isStatic) {
  HostScope scope(L);
  BridgeState* state = StateOf(L);
  // The prefix keeps a static "Get" and an instance "Get" in separate overload sets.
  const std::string key = (isStatic ? "static " : "") + name;
  auto found = cls.callables.find(key);
  // An inherited set is shared with the base: a derived registration starts its own.
  if (found != cls.callables.end()) {
    auto* set = static_cast<OverloadSet*>(found->second);
    // The set's name tells who owns it. If B inherits Foo from A, the set found is named "A.Foo"
    // and not "B.Foo", so B starts an empty one. Overloads then added to B do not appear on A, and
    // B's Foo no longer offers those of A.
    if (set->name == cls.name + "." + name) return set;
  }
  auto* set = state->Keep<OverloadSet>();
  set->name = cls.name + "." + name;
  cls.callables[key] = set;
  PushOverloadSet(L, set);
  if (!isStatic) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.methods);
    lua_pushlstring(L, name.data(), name.size());
    // The function pushed above lies under the methods table and the name, hence -3; the class
    // table further down is filled the same way.
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    // The name is a method now, not a field.
    for (int ref : {cls.getters, cls.setters}) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      lua_pushlstring(L, name.data(), name.size());
      lua_pushnil(L);
      lua_rawset(L, -3);
      lua_pop(L, 1);
    }
  }
  PushClassTable(L, cls);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  // Removes the class table and the function, which had stayed on the stack for both stores.
  lua_pop(L, 2);
  return set;
}

OverloadSet* ConstructorFor(lua_State* L, ClassInfo& cls) {
  auto found = cls.callables.find(" new");
  if (found != cls.callables.end()) return static_cast<OverloadSet*>(found->second);
  HostScope scope(L);
  auto* set = StateOf(L)->Keep<OverloadSet>();
  set->name = cls.name;
  cls.callables[" new"] = set;
  PushClassTable(L, cls);
  lua_pushliteral(L, "New");
  PushOverloadSet(L, set);
  lua_rawset(L, -3);
  // This is the metatable CreateClass attached to the class table. Enumerations have none, so this
  // function must not be used for them.
  lua_getmetatable(L, -1);
  lua_pushlightuserdata(L, set);
  lua_pushcclosure(L, Trampoline<CallConstructor>, 1);
  lua_setfield(L, -2, "__call");
  lua_pop(L, 2);
  return set;
}

// The event is the full field name, such as "__add". It is stored in the instance metatable
// itself, so registering "__eq" or "__tostring" replaces the default set by CreateClass.
OverloadSet* MetaFor(lua_State* L, ClassInfo& cls, const std::string& event) {
  const std::string key = " meta " + event;
  auto found = cls.callables.find(key);
  if (found != cls.callables.end()) return static_cast<OverloadSet*>(found->second);
  HostScope scope(L);
  auto* set = StateOf(L)->Keep<OverloadSet>();
  set->name = cls.name + "." + event;
  cls.callables[key] = set;
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
  lua_pushlstring(L, event.data(), event.size());
  PushOverloadSet(L, set);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  return set;
}

void Record(ClassInfo& cls, std::string name, MemberKind kind, std::string signature) {
  for (MemberInfo& member : cls.members) {
    // Recording the same name and kind again updates the signature, which keeps one entry per
    // member. Constructors are exempt, so each of their signatures is listed.
    if (member.name == name && member.kind == kind && kind != MemberKind::Constructor) {
      member.signature = std::move(signature);
      return;
    }
  }
  cls.members.push_back({std::move(name), kind, std::move(signature)});
}

void RecordFunction(lua_State* L, const std::string& path, const OverloadSet& set) {
  BridgeState* state = StateOf(L);
  const auto dot = path.rfind('.');
  // For "Engine.IsNull" the owner sought is "Engine". If that is a bound class, the function is
  // listed there as the static method "IsNull"; otherwise it goes to the free functions under its
  // full path, as does a path without a dot.
  ClassInfo* owner = dot == std::string::npos ? nullptr : state->FindByName(std::string_view(path).substr(0, dot));
  for (const auto& overload : set.overloads) {
    if (owner) owner->members.push_back({path.substr(dot + 1), MemberKind::StaticMethod, overload->signature});
    else state->functions.push_back({path, MemberKind::StaticMethod, overload->signature});
  }
}

void SetEnumValue(lua_State* L, ClassInfo& cls, const std::string& name, lua_Integer value) {
  HostScope scope(L);
  PushClassTable(L, cls);
  lua_pushlstring(L, name.data(), name.size());
  lua_pushinteger(L, value);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  cls.members.push_back({name, MemberKind::EnumValue, std::to_string(value)});
}

}  // namespace Korvel::LuaBind::detail

namespace Korvel::LuaBind {

const ClassInfo* ClassNamedBy(lua_State* L, int index) {
  BridgeState* state = StateOf(L);
  // Made absolute because the pushes below would shift what a negative index refers to.
  index = lua_absindex(L, index);
  if (lua_type(L, index) == LUA_TSTRING) return state->FindByName(lua_tostring(L, index));
  // When there is no metatable nothing has been pushed, so returning here leaves the stack as it
  // was.
  if (lua_type(L, index) != LUA_TTABLE || !lua_getmetatable(L, index)) return nullptr;
  const ClassInfo* cls = nullptr;
  if (lua_getfield(L, -1, "__name") == LUA_TSTRING) {
    cls = state->FindByName(lua_tostring(L, -1));
    // The class table itself must be the one at that path, not a look-alike.
    if (cls) {
      PushPathTable(L, cls->name);
      if (!lua_rawequal(L, -1, index)) cls = nullptr;
      lua_pop(L, 1);
    }
  }
  // The field lookup pushes a value even when "__name" is absent, so there are two entries to
  // remove on either path.
  lua_pop(L, 2);
  return cls;
}

}  // namespace Korvel::LuaBind
