/*
 * Creates and closes Lua environments, keeps the record of classes bound into each one, and
 * converts object pointers along the inheritance links between those classes. NewState ties a
 * lua_State to its BridgeState twice, through the extra space that StateOf reads and through a
 * cookie handed to the allocator, and CloseState undoes both in a fixed order. Type names and
 * signature tokens are shared by the whole process behind one mutex, while class records belong to
 * a single BridgeState. The path functions place values in nested global tables.
 */
#include "lua/bind/state.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace Korvel::LuaBind {

const char* ToString(MemberKind kind) {
  switch (kind) {
    case MemberKind::Field: return "field";
    case MemberKind::ReadOnlyField: return "readonly field";
    case MemberKind::Property: return "property";
    case MemberKind::ReadOnlyProperty: return "readonly property";
    case MemberKind::Method: return "method";
    case MemberKind::StaticMethod: return "static method";
    case MemberKind::StaticField: return "static field";
    case MemberKind::StaticProperty: return "static property";
    case MemberKind::ReadOnlyStaticProperty: return "readonly static property";
    case MemberKind::Event: return "event";
    case MemberKind::StaticEvent: return "static event";
    case MemberKind::Slot: return "slot";
    case MemberKind::List: return "list";
    case MemberKind::Map: return "map";
    case MemberKind::Constructor: return "constructor";
    case MemberKind::EnumValue: return "value";
    case MemberKind::Operator: return "operator";
  }
  // Reached only by a value outside the enumerators, since every one of them has a case above.
  return "member";
}

// Searches the bases depth first, so a class counts as its own kind and an ancestor is found
// through any branch of multiple inheritance.
bool ClassInfo::IsA(const ClassInfo* other) const {
  if (this == other) return true;
  for (const BaseLink& link : bases) {
    if (link.base->IsA(other)) return true;
  }
  return false;
}

// Tries the way up before the way down, applying each link's own conversion because a base part
// may sit at a different address than the whole object. A null object comes back as null, just as
// a failed conversion does.
void* CastBetween(void* object, const ClassInfo* from, const ClassInfo* to) {
  if (from == to || object == nullptr) return object;
  for (const BaseLink& link : from->bases) {
    if (void* up = CastBetween(link.up(object), link.base, to)) return up;
  }
  // Downwards: find the path from `to` up to `from`, then walk it back down.
  for (const BaseLink& link : to->bases) {
    // With C derived from B and B from A, casting A to C recurses to A to B, then A to A, which
    // returns the object; the down links of B and then C are applied as the calls return. A null
    // from one link moves on to the next base.
    if (!link.down) continue;
    if (void* middle = CastBetween(object, from, link.base)) {
      if (void* down = link.down(middle)) return down;
    }
  }
  return nullptr;
}

namespace {
// The mutex guards both Names and Tokens. It is not recursive, so code holding it must read the
// maps directly rather than call BoundName.
std::mutex& NamesMutex() {
  static std::mutex mutex;
  return mutex;
}
std::unordered_map<std::type_index, std::string>& Names() {
  static std::unordered_map<std::type_index, std::string> names;
  return names;
}
}  // namespace

void RememberName(std::type_index type, const std::string& name) {
  std::lock_guard lock(NamesMutex());
  Names()[type] = name;
}

std::string BoundName(std::type_index type) {
  std::lock_guard lock(NamesMutex());
  auto found = Names().find(type);
  return found == Names().end() ? "object" : found->second;
}

namespace {
constexpr char kTokenMark = '\x01';
std::unordered_map<std::string, std::type_index>& Tokens() {
  static std::unordered_map<std::string, std::type_index> tokens;
  return tokens;
}
}  // namespace

// The token embeds the implementation's type name between two marks, and the map keeps the way
// back from that text to the type. Asking again for a still unnamed type leaves the existing entry
// in place.
std::string TypeToken(std::type_index type) {
  std::lock_guard lock(NamesMutex());
  auto found = Names().find(type);
  if (found != Names().end()) return found->second;
  const std::string key = type.name();
  Tokens().emplace(key, type);
  return kTokenMark + key + kTokenMark;
}

std::string ResolveTypeNames(std::string_view signature) {
  std::string text;
  while (!signature.empty()) {
    const size_t start = signature.find(kTokenMark);
    // When no opening mark is found, the search for a closing one is skipped, because start + 1
    // would wrap to 0. A mark without a partner leaves the rest of the text copied as it stands.
    const size_t end = start == std::string_view::npos ? start : signature.find(kTokenMark, start + 1);
    if (end == std::string_view::npos) {
      text.append(signature);
      break;
    }
    text.append(signature.substr(0, start));
    const std::string key(signature.substr(start + 1, end - start - 1));
    // Stays in the result when the token is unknown or its type still has no name.
    std::string name = "object";
    {
      std::lock_guard lock(NamesMutex());
      auto token = Tokens().find(key);
      if (token != Tokens().end()) {
        auto found = Names().find(token->second);
        if (found != Names().end()) name = found->second;
      }
    }
    text += name;
    signature.remove_prefix(end + 1);
  }
  return text;
}

int NextTypeSlot() {
  static std::atomic<int> next{0};
  return next++;
}

BridgeState::BridgeState(lua_State* L) : main_(L) {}
BridgeState::~BridgeState() = default;

// Both checks come before any change, so a refused class leaves the state as it was. Records are
// held by unique_ptr, which keeps the returned reference valid as classes_ grows.
ClassInfo& BridgeState::AddClass(std::string name, std::type_index type, int slot) {
  if (byType_.contains(type) || FindByName(name)) {
    throw LuaError("class " + name + " is bound twice");
  }
  auto info = std::make_unique<ClassInfo>(ClassInfo{.name = std::move(name), .type = type, .bases = {},
                                                    .members = {}, .callables = {}});
  ClassInfo* raw = info.get();
  classes_.push_back(std::move(info));
  byType_.emplace(type, raw);
  if (slot >= 0) {
    // Slots are numbered across the process, so a state may have gaps: slot 5 in an empty vector
    // grows it to 6 entries, with 0 to 4 null. A negative slot leaves the class reachable by type
    // or name only.
    if (slot >= static_cast<int>(bySlot_.size())) bySlot_.resize(slot + 1, nullptr);
    bySlot_[slot] = raw;
  }
  return *raw;
}

ClassInfo* BridgeState::Find(std::type_index type) const {
  auto found = byType_.find(type);
  return found == byType_.end() ? nullptr : found->second;
}

ClassInfo* BridgeState::FindByName(std::string_view name) const {
  for (const auto& info : classes_) {
    if (info->name == name) return info.get();
  }
  return nullptr;
}

namespace {

// Allocation failure is an ordinary Lua error only while Lua code runs; inside host frames
// it would longjmp over destructors, so it ends the process with a message instead.
void* Allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
  (void)oldSize;
  // Lua frees a block by asking for size 0 and expects null back.
  if (newSize == 0) {
    std::free(block);
    return nullptr;
  }
  void* result = std::realloc(block, newSize);
  if (result == nullptr) {
    // The cookie still holds null while lua_newstate runs, so a failure there is returned to Lua
    // and surfaces as a null state.
    auto* state = *static_cast<BridgeState**>(ud);
    if (state != nullptr && !state->allocationMayFail) {
      std::fputs("korvel: out of memory in the Lua bridge\n", stderr);
      std::abort();
    }
  }
  return result;
}

int Panic(lua_State* L) {
  const char* message = lua_tostring(L, -1);
  std::fprintf(stderr, "korvel: unprotected Lua error: %s\n", message ? message : "?");
  std::abort();
}

}  // namespace

lua_State* NewState() {
  // The allocator's cookie must exist before the state; it is freed by CloseState.
  auto** cookie = new BridgeState*(nullptr);
  lua_State* L = lua_newstate(Allocate, cookie);
  if (L == nullptr) {
    delete cookie;
    throw LuaError("cannot create a Lua state");
  }
  lua_atpanic(L, Panic);
  // Lua copies the main thread's extra space into each new coroutine, so StateOf finds this same
  // object from any of them.
  auto* state = new BridgeState(L);
  *cookie = state;
  *static_cast<BridgeState**>(lua_getextraspace(L)) = state;
  // Runs after the state is attached, with allocationMayFail still false, so running out of memory
  // here aborts.
  luaL_openlibs(L);
  return L;
}

void CloseState(lua_State* L) {
  if (L == nullptr) return;
  BridgeState* state = StateOf(L);
  void* cookie = nullptr;
  lua_getallocf(L, &cookie);
  // Set before lua_close because finalizers run inside it and can still reach the state through
  // StateOf. For the same reason the state and the cookie are deleted only afterwards.
  state->closing = true;
  lua_close(L);
  delete state;
  delete static_cast<BridgeState**>(cookie);
}

// Keeps just the current table on the stack while descending, so the net effect is one pushed
// value; an empty path gives the globals table itself. Raw access means no metamethods run.
void PushPathTable(lua_State* L, std::string_view path) {
  lua_pushglobaltable(L);
  while (!path.empty()) {
    const size_t dot = path.find('.');
    const std::string_view part = path.substr(0, dot);
    lua_pushlstring(L, part.data(), part.size());
    // A value that is not a table is replaced by a new one, just as a missing entry is.
    if (lua_rawget(L, -2) != LUA_TTABLE) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    lua_remove(L, -2);
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  }
}

// For "Battle.TowerAI" the parent is "Battle" and the leaf "TowerAI"; without a dot the parent is
// empty and the value lands in the globals.
void SetPath(lua_State* L, std::string_view path) {
  const size_t dot = path.rfind('.');
  const std::string_view parent = dot == std::string_view::npos ? std::string_view() : path.substr(0, dot);
  const std::string_view leaf = dot == std::string_view::npos ? path : path.substr(dot + 1);
  PushPathTable(L, parent);
  lua_pushlstring(L, leaf.data(), leaf.size());
  // The value now lies beneath the parent table and the key, hence index -3. A copy is stored, and
  // the final pop removes the parent and the original together.
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

}  // namespace Korvel::LuaBind
