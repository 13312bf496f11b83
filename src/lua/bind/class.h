// The registration DSL. One chained declaration per class:
//
//   Class<TowerAI>(L, "Battle.TowerAI")
//       .Base<BattleUnit>()
//       .Field("Range", &TowerAI::Range)
//       .Property("Level", &TowerAI::Level, &TowerAI::SetLevel)
//       .Method("ShowRange", &TowerAI::ShowRange)
//       .Static("Create", &TowerAI::Create);
//
// Fields, static fields and lists of references that the system follows without a check
// take the NotNil policy: .Field("_BattleController", &BattleUpdate::_BattleController, NotNil).
//
// The class appears in Lua at its dotted path (a global table); its instance methods are
// also reachable there (Battle.TowerAI.ShowRange(tower)). Overloads: give several callables
// to one Method/Static, or register the same name again; they are tried in order and the
// first whose parameter types fit the Lua arguments is called. Bases are registered first.
// Enumerations: Enum<E>(L, "Korvel.LogLevel").Value("Debug", LogLevel::Debug).
// Every member is recorded in the bridge's registry, which the API listing prints.
#pragma once

#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>

#include "lua/bind/accessor.h"
#include "lua/bind/views.h"

namespace Korvel::LuaBind {

// Picks one overload of an overloaded C++ name: Of<void(int)>(&T::Play).
template <typename Sig, typename C>
constexpr auto Of(Sig C::*member) { return member; }
template <typename Sig>
constexpr auto Of(Sig* function) { return function; }

namespace detail {
// Creates the class record, its instance metatable and its class table at `path`.
ClassInfo& CreateClass(lua_State* L, std::string path, std::type_index type, int slot, bool isEnum);
// Adds `base` to `derived`: links, and the base's members copied down.
void AddBase(lua_State* L, ClassInfo& derived, ClassInfo& base, void* (*up)(void*), void* (*down)(void*));
// Stores the accessor under `name` in the class's getter (and setter) table.
void AddAccessor(lua_State* L, ClassInfo& cls, const std::string& name, Accessor* accessor, bool isStatic, bool writable);
// The overload set under `name`, created (and stored as an instance method or a static
// function of the class table) on first use.
OverloadSet* OverloadsFor(lua_State* L, ClassInfo& cls, const std::string& name, bool isStatic);
// The constructors' overload set; on first use makes the class table callable:
// Cls(...) and Cls.New(...) run them.
OverloadSet* ConstructorFor(lua_State* L, ClassInfo& cls);
// The overload set of metamethod `event` ("__add") of the class's instances.
OverloadSet* MetaFor(lua_State* L, ClassInfo& cls, const std::string& event);
// Records a member for the listing (replacing an entry of the same name and kind).
void Record(ClassInfo& cls, std::string name, MemberKind kind, std::string signature);
void SetEnumValue(lua_State* L, ClassInfo& cls, const std::string& name, lua_Integer value);
// Records the overloads of the free function at `path` for the listing.
void RecordFunction(lua_State* L, const std::string& path, const OverloadSet& set);
}  // namespace detail

template <typename T>
class Class {
 public:
  Class(lua_State* L, std::string path)
      : L_(L), info_(&detail::CreateClass(L, std::move(path), typeid(T), TypeSlot<T>::value, false)) {}

  // Declares a bound base class (already registered): its members and conversions apply.
  template <typename B>
  Class& Base() {
    static_assert(std::is_base_of_v<B, T>, "Base<B>() needs B to be a base class of T");
    ClassInfo* base = StateOf(L_)->Find<B>();
    if (!base) throw LuaError("base class of " + info_->name + " must be bound before it");
    void* (*down)(void*) = nullptr;
    if constexpr (std::is_polymorphic_v<B>) {
      down = [](void* p) -> void* { return dynamic_cast<T*>(static_cast<B*>(p)); };
    }
    detail::AddBase(L_, *info_, *base, [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); }, down);
    return *this;
  }

  // Instances are copied into and out of Lua (vectors, colours, plain records).
  Class& Value() {
    static_assert(std::is_copy_constructible_v<T>, "Value() needs a copyable type");
    info_->isValue = true;
    return *this;
  }

  // Cls(args...) and Cls.New(args...): a copy for value classes, else a shared object.
  template <typename... A>
  Class& Constructor() {
    OverloadSet* set = ConstructorSet();
    if (info_->isValue) {
      if constexpr (std::is_copy_constructible_v<T>) Add(set, [](A... args) { return T(std::forward<A>(args)...); });
    } else {
      Add(set, [](A... args) { return std::make_shared<T>(std::forward<A>(args)...); });
    }
    detail::Record(*info_, "New", MemberKind::Constructor, set->overloads.back()->signature);
    return *this;
  }
  // A constructor written as a factory function.
  template <typename F>
  Class& Constructor(F factory) {
    OverloadSet* set = ConstructorSet();
    Add(set, std::move(factory));
    detail::Record(*info_, "New", MemberKind::Constructor, set->overloads.back()->signature);
    return *this;
  }

  template <typename M>
  Class& Field(const char* name, M T::*member) { return AddField(name, member, false); }
  template <typename M>
  Class& Field(const char* name, M T::*member, NotNilPolicy) {
    static_assert(Nilable<M>::value, "NotNil applies to members that hold a reference");
    return AddField(name, member, false, true);
  }
  template <typename M>
  Class& ReadOnly(const char* name, M T::*member) { return AddField(name, member, true); }
  // Members declared in a (non-virtual) base class that is not bound on its own: the member
  // of a generic base such as ComponentWatcher<Button>::Target.
  template <typename M, typename B>
    requires(std::is_base_of_v<B, T> && !std::is_same_v<B, T>)
  Class& Field(const char* name, M B::*member) { return Field(name, static_cast<M T::*>(member)); }
  template <typename M, typename B>
    requires(std::is_base_of_v<B, T> && !std::is_same_v<B, T>)
  Class& ReadOnly(const char* name, M B::*member) { return ReadOnly(name, static_cast<M T::*>(member)); }

  // A property X read by `getter` (X() or a function of the object) and written by `setter`.
  template <typename G>
  Class& Property(const char* name, G getter) {
    return AddProperty(name, std::move(getter), nullptr);
  }
  template <typename G, typename S>
  Class& Property(const char* name, G getter, S setter) {
    return AddProperty(name, std::move(getter), std::move(setter));
  }

  // Member functions, or functions whose first parameter is the object.
  template <typename... F>
  Class& Method(const char* name, F... overloads) {
    OverloadSet* set = detail::OverloadsFor(L_, *info_, name, false);
    (Add(set, std::move(overloads), true), ..., (void)0);
    RecordCallables(name, MemberKind::Method, set, sizeof...(F));
    return *this;
  }

  template <typename... F>
  Class& Static(const char* name, F... overloads) {
    OverloadSet* set = detail::OverloadsFor(L_, *info_, name, true);
    (Add(set, std::move(overloads)), ..., (void)0);
    RecordCallables(name, MemberKind::StaticMethod, set, sizeof...(F));
    return *this;
  }

  // A metamethod of instances ("__add", "__eq", "__tostring", ...): functions of the
  // operands, overloads chosen by their Lua types as for methods.
  template <typename... F>
  Class& Meta(const char* event, F... overloads) {
    OverloadSet* set = detail::MetaFor(L_, *info_, event);
    (Add(set, std::move(overloads)), ..., (void)0);
    RecordCallables(event, MemberKind::Operator, set, sizeof...(F));
    return *this;
  }

  template <typename M>
  Class& StaticField(const char* name, M* variable) { return AddStaticField(name, variable, false); }
  template <typename M>
  Class& StaticField(const char* name, M* variable, NotNilPolicy) {
    static_assert(Nilable<M>::value, "NotNil applies to members that hold a reference");
    return AddStaticField(name, variable, true);
  }
  template <typename G>
  Class& StaticProperty(const char* name, G getter) {
    return AddStaticProperty(name, std::move(getter), nullptr);
  }
  template <typename G, typename S>
  Class& StaticProperty(const char* name, G getter, S setter) {
    return AddStaticProperty(name, std::move(getter), std::move(setter));
  }

  // A multi-cast event member: obj.Name:Add(fn), obj.Name:Remove(fn).
  template <typename E>
  Class& Event(const char* name, E T::*member) {
    auto* accessor = Keep<EventAccessor<T, E>>(name, member);
    detail::AddAccessor(L_, *info_, name, accessor, false, false);
    detail::Record(*info_, name, MemberKind::Event, EventAccessor<T, E>::Signature());
    return *this;
  }
  template <typename E, typename B>
    requires(std::is_base_of_v<B, T> && !std::is_same_v<B, T>)
  Class& Event(const char* name, E B::*member) { return Event(name, static_cast<E T::*>(member)); }
  // A static multi-cast event: Cls.Name:Add(fn), Cls.Name:Remove(fn).
  template <typename E>
  Class& StaticEvent(const char* name, E* event) {
    auto* accessor = Keep<StaticEventAccessor<E>>(name, event);
    detail::AddAccessor(L_, *info_, name, accessor, true, false);
    detail::Record(*info_, name, MemberKind::StaticEvent, EventOps<E>::Signature());
    return *this;
  }
  // A function slot: assign a function (or nil) to set it; reading gives it back.
  template <typename F>
  Class& Slot(const char* name, F T::*member) {
    auto* accessor = Keep<FieldAccessor<T, F>>(name, member, false);
    detail::AddAccessor(L_, *info_, name, accessor, false, true);
    detail::Record(*info_, name, MemberKind::Slot, Stack<F>::Name());
    return *this;
  }
  template <typename F, typename B>
    requires(std::is_base_of_v<B, T> && !std::is_same_v<B, T>)
  Class& Slot(const char* name, F B::*member) { return Slot(name, static_cast<F T::*>(member)); }
  // A live view of a container member: #v, v[i] / v[key], pairs(v), and writes through.
  template <typename C>
  Class& List(const char* name, C T::*member) { return AddView(Keep<ViewAccessor<T, C>>(name, member), name, false); }
  // A list of references that the system follows without a check refuses nil elements.
  template <typename C>
  Class& List(const char* name, C T::*member, NotNilPolicy) {
    static_assert(Nilable<typename C::value_type>::value, "NotNil applies to lists of references");
    return AddView(Keep<ViewAccessor<T, C>>(name, member), name, true);
  }
  template <typename C>
  Class& Map(const char* name, C T::*member) { return List(name, member); }
  // A method giving the same live view of a container member: GetAllHex() -> name2Hex.
  template <typename C>
  Class& ViewMethod(const char* name, C T::*member) {
    auto* accessor = Keep<ViewAccessor<T, C>>(name, member);
    OverloadSet* set = detail::OverloadsFor(L_, *info_, name, false);
    set->overloads.push_back(std::make_unique<ViewOverload>(accessor, "() -> " + ViewTraits<C>::Name()));
    RecordCallables(name, MemberKind::Method, set, 1);
    return *this;
  }
  // The same after `prepare` (a function of the object and the method's arguments) has run:
  // Collect(reset) -> watcherList_, say, where the call first fills the list.
  template <typename C, typename F>
  Class& ViewMethod(const char* name, C T::*member, F prepare) {
    auto* accessor = Keep<ViewAccessor<T, C>>(name, member);
    OverloadSet* set = detail::OverloadsFor(L_, *info_, name, false);
    auto overload = std::make_unique<PreparedViewOverload<F>>(accessor, std::move(prepare));
    overload->signature = overload->prepare.signature;
    if (const auto arrow = overload->signature.find(" -> "); arrow != std::string::npos) overload->signature.resize(arrow);
    overload->signature += " -> " + ViewTraits<C>::Name();
    set->overloads.push_back(std::move(overload));
    RecordCallables(name, MemberKind::Method, set, 1);
    return *this;
  }
  // A live view of a static container.
  template <typename C>
  Class& StaticList(const char* name, C* container) {
    return AddView(Keep<StaticViewAccessor<C>>(name, container), name, false);
  }
  template <typename C>
  Class& StaticList(const char* name, C* container, NotNilPolicy) {
    static_assert(Nilable<typename C::value_type>::value, "NotNil applies to lists of references");
    return AddView(Keep<StaticViewAccessor<C>>(name, container), name, true);
  }

  ClassInfo& Info() const { return *info_; }

 private:
  struct ViewOverload final : Overload {
    Accessor* view;
    ViewOverload(Accessor* accessor, std::string text) : view(accessor) { signature = std::move(text); }
    bool Matches(lua_State* L) const override { return lua_gettop(L) == 1 && Stack<T*>::Check(L, 1) && !lua_isnil(L, 1); }
    int Call(lua_State* L, const char*) override {
      lua_settop(L, 1);
      return view->Get(L);
    }
  };

  template <typename F>
  struct PreparedViewOverload final : Overload {
    Accessor* view;
    OverloadOf<T, F> prepare;
    PreparedViewOverload(Accessor* accessor, F f) : view(accessor), prepare(std::move(f), true) {}
    bool Matches(lua_State* L) const override { return prepare.Matches(L) && !lua_isnil(L, 1); }
    int Call(lua_State* L, const char* name) override {
      prepare.Call(L, name);
      lua_settop(L, 1);
      return view->Get(L);
    }
  };

  template <typename A, typename... Args>
  A* Keep(const char* name, Args&&... args) {
    A* accessor = StateOf(L_)->Keep<A>(std::forward<Args>(args)...);
    accessor->name = info_->name + "." + name;
    return accessor;
  }

  template <typename F>
  void Add(OverloadSet* set, F f, bool method = false) {
    set->overloads.push_back(std::make_unique<OverloadOf<T, F>>(std::move(f), method));
  }

  void RecordCallables(const char* name, MemberKind kind, OverloadSet* set, size_t added) {
    for (size_t n = set->overloads.size() - added; n < set->overloads.size(); ++n) {
      info_->members.push_back({name, kind, set->overloads[n]->signature});
    }
  }

  OverloadSet* ConstructorSet() { return detail::ConstructorFor(L_, *info_); }

  template <typename M>
  Class& AddField(const char* name, M T::*member, bool readOnly, bool refusesNil = false) {
    auto* accessor = Keep<FieldAccessor<T, M>>(name, member, readOnly);
    accessor->refusesNil = refusesNil;
    const bool writable = !readOnly && !std::is_const_v<M>;
    detail::AddAccessor(L_, *info_, name, accessor, false, writable);
    detail::Record(*info_, name, writable ? MemberKind::Field : MemberKind::ReadOnlyField,
                   Stack<std::remove_cv_t<M>>::Name() + (refusesNil ? kNotNilMark : ""));
    return *this;
  }

  template <typename M>
  Class& AddStaticField(const char* name, M* variable, bool refusesNil) {
    auto* accessor = Keep<StaticFieldAccessor<M>>(name, variable);
    accessor->refusesNil = refusesNil;
    detail::AddAccessor(L_, *info_, name, accessor, true, !std::is_const_v<M>);
    detail::Record(*info_, name, MemberKind::StaticField,
                   Stack<std::remove_cv_t<M>>::Name() + (refusesNil ? kNotNilMark : ""));
    return *this;
  }

  // A view accessor (ViewAccessor or StaticViewAccessor) of a container type C.
  template <typename A>
  Class& AddView(A* accessor, const char* name, bool refusesNil) {
    using C = typename A::Container;
    accessor->refusesNil = refusesNil;
    detail::AddAccessor(L_, *info_, name, accessor, !A::kInstance, false);
    detail::Record(*info_, name, ViewTraits<C>::kKind, ViewTraits<C>::Name() + (refusesNil ? kNotNilMark : ""));
    return *this;
  }

  template <typename G, typename S>
  Class& AddProperty(const char* name, G getter, S setter) {
    using R = decltype(std::invoke(getter, std::declval<T&>()));
    auto* accessor = Keep<PropertyAccessor<T, G, S>>(name, std::move(getter), std::move(setter));
    constexpr bool writable = !std::is_same_v<S, std::nullptr_t>;
    detail::AddAccessor(L_, *info_, name, accessor, false, writable);
    detail::Record(*info_, name, writable ? MemberKind::Property : MemberKind::ReadOnlyProperty,
                   Stack<Plain<R>>::Name());
    return *this;
  }

  template <typename G, typename S>
  Class& AddStaticProperty(const char* name, G getter, S setter) {
    using R = decltype(std::invoke(getter));
    auto* accessor = Keep<StaticPropertyAccessor<G, S>>(name, std::move(getter), std::move(setter));
    constexpr bool writable = !std::is_same_v<S, std::nullptr_t>;
    detail::AddAccessor(L_, *info_, name, accessor, true, writable);
    detail::Record(*info_, name, writable ? MemberKind::StaticProperty : MemberKind::ReadOnlyStaticProperty,
                   Stack<Plain<R>>::Name());
    return *this;
  }

  lua_State* L_;
  ClassInfo* info_;
};

// An enumeration: a table of integer constants at its dotted path.
template <typename E>
class Enum {
  static_assert(std::is_enum_v<E>, "Enum<E> needs an enumeration type");

 public:
  Enum(lua_State* L, std::string path)
      : L_(L), info_(&detail::CreateClass(L, std::move(path), typeid(E), TypeSlot<E>::value, true)) {}
  Enum& Value(const char* name, E value) {
    detail::SetEnumValue(L_, *info_, name, static_cast<lua_Integer>(value));
    return *this;
  }

 private:
  lua_State* L_;
  ClassInfo* info_;
};

// The bound class a Lua value names: its dotted name as a string ("Engine.Button"), or its
// class table (Engine.Button). nullptr for anything else.
const ClassInfo* ClassNamedBy(lua_State* L, int index);

// A free function at a dotted path ("Engine.Object.IsNull"). Listed as a static method of
// the bound class its path names, else among the listing's free functions.
template <typename... F>
void Function(lua_State* L, const std::string& path, F... overloads) {
  HostScope scope(L);
  auto* set = StateOf(L)->Keep<OverloadSet>();
  set->name = path;
  (set->overloads.push_back(std::make_unique<OverloadOf<void, F>>(std::move(overloads))), ...);
  PushOverloadSet(L, set);
  SetPath(L, path);
  detail::RecordFunction(L, path, *set);
}

}  // namespace Korvel::LuaBind
