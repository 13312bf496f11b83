// The bridge's per-environment bookkeeping: the classes bound into one lua_State, their
// members (the registry `korvel script --api` prints), and the rules that keep Lua errors
// from jumping over C++ destructors. Main thread only, like the lua_State it belongs to.
//
// Error discipline. Debian's Lua is built as C, so a Lua error is a longjmp. Host code
// therefore never calls a raising Lua API function while a C++ object with a destructor is
// alive in its frame: it uses only raw, non-raising calls, throws C++ exceptions for its own
// errors, and the one trampoline (invoke.h) turns them into Lua errors after every C++ local
// is gone. The remaining longjmp source, an allocation failure, is made fatal while host
// code runs (see HostScope); while Lua code runs it is the usual "not enough memory" error.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <lua.hpp>

namespace Korvel::LuaBind {

// A Lua error seen by C++ code (a failed protected call), or a bridge error to raise in Lua.
class LuaError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class MemberKind {
  Field,
  ReadOnlyField,
  Property,
  ReadOnlyProperty,
  Method,
  StaticMethod,
  StaticField,
  StaticProperty,
  ReadOnlyStaticProperty,
  Event,
  StaticEvent,
  Slot,
  List,
  Map,
  Constructor,
  EnumValue,
  Operator,
};
const char* ToString(MemberKind kind);

struct MemberInfo {
  std::string name;
  MemberKind kind;
  std::string signature;  // "(number, string) -> boolean" for callables, the type otherwise
};

// Anything the bridge owns on behalf of bound members (accessors, overload sets).
struct Owned {
  virtual ~Owned() = default;
};

struct ClassInfo;

// Conversions between a class and one direct base; `down` exists only for polymorphic types.
struct BaseLink {
  ClassInfo* base;
  void* (*up)(void*);
  void* (*down)(void*);
};

struct ClassInfo {
  std::string name;  // dotted path, "Battle.TowerAI"
  std::type_index type;
  bool isEnum = false;
  bool isValue = false;  // copied in and out of Lua (vectors, colours)
  std::vector<BaseLink> bases;
  std::vector<MemberInfo> members;  // in registration order; the API listing
  // Registry references: instance methods, getters and setters (name -> lightuserdata
  // Accessor*), and the metatable of instances.
  int methods = LUA_NOREF;
  int getters = LUA_NOREF;
  int setters = LUA_NOREF;
  int metatable = LUA_NOREF;
  int staticGetters = LUA_NOREF;
  int staticSetters = LUA_NOREF;
  // Overload sets by member name, so a second registration under a name adds an overload.
  std::unordered_map<std::string, Owned*> callables;

  bool IsA(const ClassInfo* other) const;
};

// Converts `object`, an instance of `from`, to a pointer to its `to` part; nullptr when
// `to` is neither `from`, an ancestor, nor (for polymorphic types) a descendant.
void* CastBetween(void* object, const ClassInfo* from, const ClassInfo* to);

// Small per-type numbers, so a class lookup is one vector index.
int NextTypeSlot();
template <typename T>
struct TypeSlot {
  static inline const int value = NextTypeSlot();
};

// Process-wide names of bound types, for messages and signatures ("Engine.Vector3").
void RememberName(std::type_index type, const std::string& name);
std::string BoundName(std::type_index type);
// A type's name in a signature: its bound name when known, else a token that
// ResolveTypeNames turns into the bound name later (classes may be bound after the members
// that mention them).
std::string TypeToken(std::type_index type);
std::string ResolveTypeNames(std::string_view signature);

class BridgeState;
// The bridge state of a lua_State, kept in its extra space.
inline BridgeState* StateOf(lua_State* L) { return *static_cast<BridgeState**>(lua_getextraspace(L)); }

class BridgeState {
 public:
  explicit BridgeState(lua_State* L);
  ~BridgeState();
  BridgeState(const BridgeState&) = delete;
  BridgeState& operator=(const BridgeState&) = delete;

  lua_State* MainThread() const { return main_; }

  // Creates the class record; fails if the type or the name is bound already.
  ClassInfo& AddClass(std::string name, std::type_index type, int slot);
  ClassInfo* Find(int slot) const { return slot < static_cast<int>(bySlot_.size()) ? bySlot_[slot] : nullptr; }
  ClassInfo* Find(std::type_index type) const;
  ClassInfo* FindByName(std::string_view name) const;
  template <typename T>
  ClassInfo* Find() const { return Find(TypeSlot<T>::value); }
  // Every bound class in registration order.
  const std::vector<std::unique_ptr<ClassInfo>>& Classes() const { return classes_; }
  // Free functions outside any bound class, for the listing: name = the dotted path.
  std::vector<MemberInfo> functions;

  template <typename T, typename... A>
  T* Keep(A&&... args) {
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = owned.get();
    owned_.push_back(std::move(owned));
    return raw;
  }

  // True while Lua code runs with no host frame above it: only then may an allocation fail.
  bool allocationMayFail = false;
  // The environment is being closed: references need no release.
  bool closing = false;
  // Lua functions and tables currently referenced from host objects.
  int hostReferences = 0;
  // Calls from the host into Lua now running (nested calls count each).
  int callDepth = 0;

  // A token that lives as long as this state; references to Lua values test it before use.
  std::shared_ptr<const bool> Anchor() const { return anchor_; }

 private:
  lua_State* main_;
  std::vector<std::unique_ptr<ClassInfo>> classes_;
  std::vector<ClassInfo*> bySlot_;
  std::unordered_map<std::type_index, ClassInfo*> byType_;
  std::vector<std::unique_ptr<Owned>> owned_;
  std::shared_ptr<const bool> anchor_ = std::make_shared<const bool>(true);
};

// Marks host code running on `L`: allocation failures abort instead of longjmp-ing over
// C++ frames. Restores the previous mode when it ends.
class HostScope {
 public:
  explicit HostScope(lua_State* L) : state_(StateOf(L)), saved_(state_->allocationMayFail) {
    state_->allocationMayFail = false;
  }
  ~HostScope() { state_->allocationMayFail = saved_; }
  HostScope(const HostScope&) = delete;
  HostScope& operator=(const HostScope&) = delete;

 private:
  BridgeState* state_;
  bool saved_;
};

// Creates a lua_State with the bridge's allocator and state, and the standard libraries.
lua_State* NewState();
// Closes the state and frees its bridge state.
void CloseState(lua_State* L);

// Sets `path` ("Battle.TowerAI") in the globals to the value on top of the stack (popped),
// creating the intermediate tables. Raw sets only.
void SetPath(lua_State* L, std::string_view path);
// Pushes the table at `path`, creating it (and its parents) when missing.
void PushPathTable(lua_State* L, std::string_view path);

}  // namespace Korvel::LuaBind
