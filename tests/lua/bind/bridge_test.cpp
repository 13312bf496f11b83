/*
 * Runs short Lua chunks against C++ types bound through Class, Enum and Function, and checks the
 * outcome on both sides of the bridge. The fixture opens a state and registers the types before
 * each test, then closes the state afterwards. Objects pushed as shared_ptr are the same instance
 * in Lua and C++, so a test can write on one side and read on the other. Static members of the
 * bound types outlive the state, so the tests that subscribe to OnBorn or fill Registry clear them
 * first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/event.h"
#include "base/ordered_map.h"
#include "lua/bind/api.h"
#include "lua/bind/class.h"

namespace {

using namespace Korvel::LuaBind;

enum class Mood { Calm = 1, Angry = 7 };

// Counts live instances, to show that a Lua error skips no destructor.
struct Tracker {
  // Raised by both constructors and lowered by the destructor, so any copy that is made but not
  // destroyed leaves the count too high.
  static inline int live = 0;
  Tracker() { ++live; }
  // Declaring the copy constructor suppresses the implicit move constructor, so a move also lands
  // here and is counted.
  Tracker(const Tracker&) { ++live; }
  ~Tracker() { --live; }
};

// The virtual members make the type polymorphic, so a Dog held through an Animal pointer can still
// be recognised as a Dog. The enable_shared_from_this base lets a raw pointer to an object already
// owned by a shared_ptr be turned back into a sharing owner.
struct Animal : std::enable_shared_from_this<Animal> {
  virtual ~Animal() = default;
  std::string Name = "animal";
  // Being const makes this member read-only in Lua without any extra flag at registration.
  const int Id = 9;
  std::vector<int> Numbers{1, 2, 3};
  Korvel::OrderedMap<std::string, int> Scores;
  // Crosses to Lua as a string. The 0 and 255 show that neither an embedded zero nor a high byte
  // is lost.
  std::vector<std::uint8_t> Bytes{0, 1, 255};
  Korvel::Event<int> OnFed;
  // An empty std::function reads as nil in Lua, and assigning nil empties it again.
  std::function<std::string(int)> Callback;

  int Legs() const { return legs_; }
  void SetLegs(int legs) {
    // Throws before legs_ is assigned, so a refused value leaves the old count in place. The text
    // of the exception becomes the text of the Lua error.
    if (legs < 0) throw std::invalid_argument("legs must not be negative");
    legs_ = legs;
  }
  virtual std::string Speak() const { return "..."; }
  // Shares its name with the string version below, so registration has to name each signature
  // through Of.
  int Add(int a, int b) const { return a + b; }
  std::string Add(const std::string& a, const std::string& b) const { return a + b; }
  // The Tracker is taken by value, so a copy lives for the length of the call and has to be
  // destroyed on the throwing paths too.
  std::string Feed(Tracker, const std::string& food) {
    if (food == "stone") throw std::runtime_error("cannot eat stone");
    // Handlers receive the length of the food name, so 'meat' raises the event with 4. An
    // exception from a handler leaves through this call and skips the return.
    OnFed.Invoke(static_cast<int>(food.size()));
    return Name + " ate " + food;
  }
  Mood mood = Mood::Calm;
  static inline int Population = 2;
  static inline Korvel::Event<std::string> OnBorn;
  static std::shared_ptr<Animal> Make(const std::string& name) {
    auto animal = std::make_shared<Animal>();
    animal->Name = name;
    return animal;
  }

 private:
  int legs_ = 4;
};

struct Dog : Animal {
  std::string Speak() const override { return "woof"; }
  // Takes the base type by reference, so a Dog is accepted as the argument as well.
  std::string Fetch(Animal& other) const { return other.Name + " fetched"; }
};

struct Point {
  float x = 0, y = 0;
  Point() = default;
  Point(float ax, float ay) : x(ax), y(ay) {}
  // The plain sum of the coordinates, not a geometric length: Point(1, 2) gives 3, which float
  // holds exactly.
  float Length() const { return x + y; }
};

// Each test gets its own state with the same set of bound types, so globals set by one test's Lua
// code do not reach the next.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    L = NewState();
    Class<Tracker>(L, "Test.Tracker").Value().Constructor<>();
    Enum<Mood>(L, "Test.Mood").Value("Calm", Mood::Calm).Value("Angry", Mood::Angry);
    Class<Point>(L, "Test.Point")
        .Value()
        .Constructor<>()
        .Constructor<float, float>()
        .Field("x", &Point::x)
        .Field("y", &Point::y)
        .Method("Length", &Point::Length);
    // A property with a getter alone, such as Loud, is read-only. Both Add overloads go under one
    // name, and the choice between them is made per call from the types of the Lua arguments.
    Class<Animal>(L, "Test.Animal")
        .Constructor<>()
        .Field("Name", &Animal::Name)
        .Field("Id", &Animal::Id)
        .Field("mood", &Animal::mood)
        .Field("Bytes", &Animal::Bytes)
        .Property("Legs", &Animal::Legs, &Animal::SetLegs)
        .Property("Loud", [](const Animal& a) { return a.Name + "!"; })
        .Method("Speak", &Animal::Speak)
        .Method("Add", Of<int(int, int) const>(&Animal::Add),
                Of<std::string(const std::string&, const std::string&) const>(&Animal::Add))
        .Method("Feed", &Animal::Feed)
        .Event("OnFed", &Animal::OnFed)
        .Slot("Callback", &Animal::Callback)
        .List("Numbers", &Animal::Numbers)
        .Map("Scores", &Animal::Scores)
        .StaticField("Population", &Animal::Population)
        .StaticEvent("OnBorn", &Animal::OnBorn)
        .Static("Make", &Animal::Make);
    Class<Dog>(L, "Test.Dog").Base<Animal>().Constructor<>().Method("Fetch", &Dog::Fetch);
    // The dotted name places the function. Test.Animal is a bound class, so Twice is listed as one
    // of its static methods, while Test.tools is not, so Join is listed as a plain function.
    Function(L, "Test.Animal.Twice", [](int n) { return 2 * n; });
    Function(L, "Test.tools.Join", [](const std::string& a, const std::string& b) { return a + b; });
  }
  // Closes whatever L holds at the end, so a test that closes the state itself must put an open
  // one in its place.
  void TearDown() override { CloseState(L); }

  // The chunk name "test" shows up in error positions as [string "test"]:1:, which the misuse test
  // looks for.
  void Run(const std::string& code) { RunChunk(L, code, "test"); }
  // Puts "return" in front of the code, so it must be an expression and not a statement. One
  // result is requested, and TakeResult converts it and takes it off the stack.
  template <typename T>
  T Eval(const std::string& code) {
    RunChunk(L, "return " + code, "test", 1);
    return TakeResult<T>(L);
  }
  // Catches LuaError alone, so any other exception escapes and fails the test. A chunk that runs
  // through yields the fixed text "no error", which callers compare against.
  std::string ErrorOf(const std::string& code) {
    try {
      Run(code);
    } catch (const LuaError& error) {
      return error.what();
    }
    return "no error";
  }

  lua_State* L = nullptr;
};

TEST_F(BridgeTest, FieldsAndPropertiesReadAndWrite) {
  auto animal = std::make_shared<Animal>();
  // Lua shares ownership of the same object here, so the writes made by the script are visible
  // through animal.
  Stack<std::shared_ptr<Animal>>::Push(L, animal);
  lua_setglobal(L, "a");
  Run("a.Name = 'rex'; a.Legs = 3; a.mood = Test.Mood.Angry");
  EXPECT_EQ(animal->Name, "rex");
  EXPECT_EQ(animal->Legs(), 3);
  EXPECT_EQ(animal->mood, Mood::Angry);
  EXPECT_EQ(Eval<std::string>("a.Loud"), "rex!");
  // The fixed Id of 9 plus the 3 legs just written.
  EXPECT_EQ(Eval<int>("a.Id + a.Legs"), 12);
  // The length is given because the literal starts with a zero byte; built from the pointer alone,
  // the string would be empty.
  EXPECT_EQ(Eval<std::string>("a.Bytes"), std::string("\0\1\xff", 3));
  // The doubled backslash leaves the escape to Lua, which turns it into a zero byte, so three
  // bytes arrive.
  Run("a.Bytes = 'xy\\0'");
  EXPECT_EQ(animal->Bytes, (std::vector<std::uint8_t>{'x', 'y', 0}));
  // Reading an unknown member gives nil, while writing one is an error, as the next test shows.
  EXPECT_TRUE(Eval<bool>("a.NoSuchMember == nil"));
}

TEST_F(BridgeTest, ReadableErrorsForMisuse) {
  Run("a = Test.Animal()");
  // An assignment counts the object, the key and the value as its arguments, so a bad value is
  // reported as argument #3. A method called with a dot counts the object itself as argument #1.
  const struct {
    const char* code;
    const char* message;
  } cases[] = {
      {"a.Id = 3", "member 'Test.Animal.Id' is read-only"},
      {"a.Loud = 'x'", "member 'Test.Animal.Loud' is read-only"},
      {"a.Nothing = 1", "cannot set 'Nothing': Test.Animal has no such writable member"},
      {"a.Legs = 'many'", "bad argument #3 to 'Test.Animal.Legs' (integer expected, got string)"},
      {"a.Legs = 1.5", "number has no integer representation"},
      {"a.Legs = -1", "legs must not be negative"},
      {"a:Add(1, 'x')", "no overload of 'Test.Animal.Add' takes (Test.Animal, number, string); candidates: "
                        "Test.Animal.Add(integer, integer) -> integer; Test.Animal.Add(string, string) -> string"},
      {"Test.Animal.Speak(42)", "bad argument #1 to 'Test.Animal.Speak' (Test.Animal expected, got number)"},
      {"Test.Dog.Fetch(Test.Animal(), a)", "bad argument #1 to 'Test.Dog.Fetch' (Test.Dog expected, got Test.Animal)"},
  };
  // Each message is matched as a substring, since the full error text also carries the position in
  // the chunk.
  for (const auto& c : cases) {
    const std::string error = ErrorOf(c.code);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.code << " -> " << error;
    EXPECT_NE(error.find("test\"]:1:"), std::string::npos) << "position of the Lua caller: " << error;
  }
}

// A number outside the target type's range is an error naming the argument, for every width
// and signedness (and for values a script function gives back), never a silent wrap.
TEST_F(BridgeTest, NumbersOutOfTheTargetRangeAreErrors) {
  // Each function hands its argument straight back, so a changed value can only come from the
  // conversion into or out of the parameter type.
  Function(L, "Test.i8", [](std::int8_t v) { return v; });
  Function(L, "Test.u8", [](std::uint8_t v) { return v; });
  Function(L, "Test.i16", [](std::int16_t v) { return v; });
  Function(L, "Test.u16", [](std::uint16_t v) { return v; });
  Function(L, "Test.i32", [](std::int32_t v) { return v; });
  Function(L, "Test.u32", [](std::uint32_t v) { return v; });
  Function(L, "Test.i64", [](std::int64_t v) { return v; });
  Function(L, "Test.u64", [](std::uint64_t v) { return v; });
  Function(L, "Test.f32", [](float v) { return v; });
  Function(L, "Test.mood", [](Mood v) { return static_cast<int>(v); });
  const struct {
    const char* code;
    const char* error;  // nullptr: the value comes back unchanged
  } cases[] = {
      {"Test.i8(-128)", nullptr},
      {"Test.i8(127)", nullptr},
      {"Test.i8(128)", "bad argument #1 to 'Test.i8' (number 128 is out of range (-128 to 127))"},
      {"Test.i8(-129)", "number -129 is out of range (-128 to 127)"},
      {"Test.u8(255)", nullptr},
      {"Test.u8(256)", "number 256 is out of range (0 to 255)"},
      {"Test.u8(-1)", "number -1 is out of range (0 to 255)"},
      {"Test.i16(-32769)", "number -32769 is out of range (-32768 to 32767)"},
      {"Test.u16(65536)", "number 65536 is out of range (0 to 65535)"},
      {"Test.i32(2^31 - 1)", nullptr},
      {"Test.i32(2^32 + 3)", "number 4294967299 is out of range (-2147483648 to 2147483647)"},
      {"Test.u32(4294967295)", nullptr},
      {"Test.u32(-1)", "number -1 is out of range (0 to 4294967295)"},
      {"Test.i64(math.mininteger)", nullptr},
      {"Test.i64(2^63)", "number has no integer representation"},
      {"Test.u64(math.maxinteger)", nullptr},
      {"Test.u64(-1)", "number -1 is out of range (0 to 18446744073709551615)"},
      {"Test.i32(2.5)", "number has no integer representation"},
      {"Test.mood(2^40)", "number 1099511627776 is out of range"},
      {"Test.f32(1e39)", "bad argument #1 to 'Test.f32' (number 1e+39 is out of range for a 32-bit float)"},
      {"Test.f32(-1e39)", "number -1e+39 is out of range for a 32-bit float"},
      {"Test.f32(1/0)", nullptr},
      {"Test.f32(1.5)", nullptr},
  };
  for (const auto& c : cases) {
    // Compares the call with its own argument: "Test.i8(-128)" becomes assert(Test.i8(-128) ==
    // (-128)). A wrapped value would therefore fail the assert and not pass as "no error".
    const std::string code = std::string("assert(") + c.code + " == " +
                             std::string(c.code).substr(std::string(c.code).find('(')) + ")";
    const std::string error = ErrorOf(code);
    if (c.error == nullptr) {
      EXPECT_EQ(error, "no error") << c.code;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.code << " -> " << error;
    }
  }
  // A field, and a value a Lua function gives back to the host.
  Run("a = Test.Animal()");
  // Cut to 32 bits, 2^32 + 3 would be 3, a perfectly good leg count, so only a range check can
  // tell that something went wrong.
  EXPECT_NE(ErrorOf("a.Legs = 2^32 + 3").find("bad argument #3 to 'Test.Animal.Legs' (number 4294967299 is out of range"),
            std::string::npos);
  Run("function big() return 2^40 end");
  lua_getglobal(L, "big");
  // Takes its own reference to the function, which is why the stack slot can be popped before the
  // call.
  LuaFunction big(L, -1);
  lua_pop(L, 1);
  // The result of a call is checked like an argument: 2^40 does not fit in 32 bits, so the host
  // gets an exception and no number.
  EXPECT_THROW(big.Call<std::int32_t>(), LuaError);
}

TEST_F(BridgeTest, OverloadsChosenByLuaTypes) {
  Run("a = Test.Animal()");
  EXPECT_EQ(Eval<int>("a:Add(2, 3)"), 5);
  EXPECT_EQ(Eval<std::string>("a:Add('a', 'b')"), "ab");
  EXPECT_FLOAT_EQ(Eval<float>("Test.Point(1, 2):Length()"), 3.0f);
  // New is a second way to call the constructors. Without arguments it picks the default one, so
  // both coordinates are 0.
  EXPECT_FLOAT_EQ(Eval<float>("Test.Point.New():Length()"), 0.0f);
}

TEST_F(BridgeTest, InheritanceAndDynamicTypes) {
  Run("d = Test.Dog(); d.Name = 'rex'");
  EXPECT_EQ(Eval<std::string>("d:Speak()"), "woof");
  // The same Dog serves as both self and the Animal& parameter, so the name returned is its own.
  EXPECT_EQ(Eval<std::string>("d:Fetch(d)"), "rex fetched");
  EXPECT_EQ(Eval<int>("d.Legs"), 4);
  // Declared as a pointer to Animal on purpose: the static type hides that the object is a Dog.
  std::shared_ptr<Animal> dog = std::make_shared<Dog>();
  Stack<std::shared_ptr<Animal>>::Push(L, dog);
  lua_setglobal(L, "asAnimal");
  // The pattern keeps the part of the text before the first colon, which is the class name. It
  // names Test.Dog because the push looks at the dynamic type.
  EXPECT_EQ(Eval<std::string>("tostring(asAnimal):match('^[^:]+')"), "Test.Dog");
  // The same object reaches Lua as the same instance.
  Stack<Animal*>::Push(L, dog.get());
  lua_setglobal(L, "again");
  EXPECT_TRUE(Eval<bool>("rawequal(asAnimal, again)"));
  // The comma expression pushes the global and then yields -1, the index of what was just pushed.
  // The value stays on the stack, so a pop has to follow.
  EXPECT_EQ(Stack<std::shared_ptr<Dog>>::Get(L, (lua_getglobal(L, "d"), -1), "test")->Speak(), "woof");
  lua_pop(L, 1);
}

TEST_F(BridgeTest, StaticsEnumsAndValues) {
  EXPECT_EQ(Eval<int>("Test.Animal.Population"), 2);
  Run("Test.Animal.Population = 5");
  EXPECT_EQ(Animal::Population, 5);
  EXPECT_EQ(Eval<std::string>("Test.Animal.Make('cat').Name"), "cat");
  EXPECT_EQ(Eval<int>("Test.Mood.Angry"), 7);
  // Value classes are copies.
  Run("p = Test.Point(1, 2); q = p; q.x = 5");
  EXPECT_FLOAT_EQ(Eval<float>("p.x"), 5.0f);  // same userdata
  Point point{3, 4};
  // Pushed by value, so Lua owns a separate Point and the later write of 10 leaves point.x at 3.
  Stack<Point>::Push(L, point);
  lua_setglobal(L, "copy");
  Run("copy.x = 10");
  EXPECT_FLOAT_EQ(point.x, 3.0f);
}

TEST_F(BridgeTest, EventsAddRemoveAndRaise) {
  auto animal = std::make_shared<Animal>();
  Stack<std::shared_ptr<Animal>>::Push(L, animal);
  lua_setglobal(L, "a");
  // The handlers stand as f, g, f. Remove takes away one entry and not every match, and the later
  // output "f4,g4" shows that it was the last f that went.
  Run(R"(
    fed = {}
    function f(n) fed[#fed + 1] = 'f' .. n end
    function g(n) fed[#fed + 1] = 'g' .. n end
    a.OnFed:Add(f); a.OnFed:Add(g); a.OnFed:Add(f)
    removed = a.OnFed:Remove(f)
  )");
  EXPECT_TRUE(Eval<bool>("removed"));
  EXPECT_EQ(animal->OnFed.Count(), 2u);
  animal->OnFed.Invoke(4);
  EXPECT_EQ(Eval<std::string>("table.concat(fed, ',')"), "f4,g4");
  // A function literal creates a new function value here, equal to no subscriber, so Remove finds
  // nothing and returns false.
  EXPECT_FALSE(Eval<bool>("a.OnFed:Remove(function() end)"));
  // A Lua error in a handler reaches the C++ caller with a traceback.
  Run("a.OnFed:Add(function(n) error('handler failed ' .. n) end)");
  try {
    animal->OnFed.Invoke(1);
    // FAIL returns from the test at once, so a missing exception cannot slip past the checks in
    // the catch block.
    FAIL() << "expected a LuaError";
  } catch (const LuaError& error) {
    EXPECT_NE(std::string(error.what()).find("handler failed 1"), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("stack traceback"), std::string::npos);
  }
  // The stack must be level again even after a handler failed, or every failing event would leave
  // values behind.
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(BridgeTest, StaticEventsAndSubscribersWhoseEnvironmentClosed) {
  // The event is static, so handlers from an earlier test could still be attached and would upset
  // the counts below.
  Animal::OnBorn.Clear();
  Run(R"(
    born = {}
    local function f(name) born[#born + 1] = name end
    Test.Animal.OnBorn:Add(f)
    Test.Animal.OnBorn:Add(function(name) born[#born + 1] = name .. '!' end)
    assert(Test.Animal.OnBorn.Count == 2)
    assert(Test.Animal.OnBorn:Remove(f) and not Test.Animal.OnBorn:Remove(f))
    Test.Animal.OnBorn:Add(f)
  )");
  // Removing f and adding it again moved it behind the second handler, so "rex!" is recorded
  // before "rex".
  Animal::OnBorn.Invoke("rex");
  EXPECT_EQ(Eval<std::string>("table.concat(born, ',')"), "rex!,rex");

  // The event outlives a second environment's subscriptions: once that state is closed,
  // raising skips them and drops them, and the first environment's still run.
  lua_State* other = NewState();
  // Binds the same static event into a second state, so one C++ event now has subscribers from two
  // environments. Class names are registered per state and do not clash.
  Class<Animal>(other, "Test.Animal").StaticEvent("OnBorn", &Animal::OnBorn);
  RunChunk(other, "Test.Animal.OnBorn:Add(function() error('closed state reached') end)", "other");
  // Two handlers from the first state and one from the second.
  EXPECT_EQ(Animal::OnBorn.Count(), 3u);
  CloseState(other);
  EXPECT_NO_THROW(Animal::OnBorn.Invoke("ada"));
  EXPECT_EQ(Animal::OnBorn.Count(), 2u);
  EXPECT_EQ(Eval<std::string>("table.concat(born, ',')"), "rex!,rex,ada!,ada");
  // Drops the handlers tied to this test's state before that state is closed.
  Animal::OnBorn.Clear();
}

TEST_F(BridgeTest, SlotsHoldOneFunction) {
  auto animal = std::make_shared<Animal>();
  Stack<std::shared_ptr<Animal>>::Push(L, animal);
  lua_setglobal(L, "a");
  EXPECT_TRUE(Eval<bool>("a.Callback == nil"));
  Run("function cb(n) return 'got ' .. n end; a.Callback = cb");
  // Stops the test here if the slot is empty, because calling an empty std::function would throw.
  ASSERT_TRUE(animal->Callback);
  EXPECT_EQ(animal->Callback(3), "got 3");
  // Reading the slot gives back the very function that was stored, not a wrapper around it.
  EXPECT_TRUE(Eval<bool>("rawequal(a.Callback, cb)"));
  Run("a.Callback = nil");
  EXPECT_FALSE(animal->Callback);
  // A C++ function in a slot is callable from Lua.
  animal->Callback = [](int n) { return std::to_string(n * 2); };
  // The slot now holds a C++ lambda that doubles its argument, and Lua calls it like any other
  // function.
  EXPECT_EQ(Eval<std::string>("a.Callback(21)"), "42");
}

TEST_F(BridgeTest, LiveListAndMapViews) {
  auto animal = std::make_shared<Animal>();
  // Inserted as b, a, c so that insertion order differs from sorted order. The expected "b2a1c3"
  // then proves that iteration follows insertion.
  animal->Scores["b"] = 2;
  animal->Scores["a"] = 1;
  animal->Scores["c"] = 3;
  Stack<std::shared_ptr<Animal>>::Push(L, animal);
  lua_setglobal(L, "a");
  EXPECT_EQ(Eval<int>("#a.Numbers"), 3);
  // Lua indices start at 1, so index 2 is the second element, and one past the end reads as nil.
  EXPECT_EQ(Eval<int>("a.Numbers[2]"), 2);
  EXPECT_TRUE(Eval<bool>("a.Numbers[4] == nil"));
  // Index 4 is one past the end of a list of three, so that write appends. The list goes from 1 2
  // 3 to 10 2 3, then 10 2 3 40, and Add puts 50 at the end.
  Run("local n = a.Numbers; n[1] = 10; n[4] = 40; n:Add(50)");
  EXPECT_EQ(animal->Numbers, (std::vector<int>{10, 2, 3, 40, 50}));
  EXPECT_EQ(Eval<std::string>("(function() local t = {} for i, v in pairs(a.Numbers) do t[#t+1] = i .. '=' .. v end return table.concat(t, ' ') end)()"),
            "1=10 2=2 3=3 4=40 5=50");
  EXPECT_EQ(Eval<std::string>("(function() local t = {} for k, v in pairs(a.Scores) do t[#t+1] = k .. v end return table.concat(t) end)()"),
            "b2a1c3");
  Run("a.Scores.d = 4; a.Scores.b = nil");
  EXPECT_EQ(animal->Scores.Count(), 3u);
  // After adding d and removing b, the keys a, c and d remain, so the sum is 3 + 4.
  EXPECT_EQ(Eval<int>("#a.Scores + a.Scores.d"), 7);
  EXPECT_TRUE(Eval<bool>("a.Scores:ContainsKey('a') and not a.Scores:ContainsKey('b')"));
  // The list has five elements, so writing index 9 would leave a gap and is refused, unlike the
  // earlier write just past the end.
  EXPECT_NE(ErrorOf("a.Numbers[9] = 1").find("out of range"), std::string::npos);
}

// References that C++ follows without a check refuse nil (NotNil); the others take it.
struct Kennel {
  // Keeper and Guest both start out set, so a null Guest at the end shows that nil was taken, and
  // a set Keeper that it was refused.
  std::shared_ptr<Animal> Keeper = std::make_shared<Animal>();
  std::shared_ptr<Animal> Guest = std::make_shared<Animal>();
  std::vector<std::shared_ptr<Animal>> Dogs;
  std::vector<std::shared_ptr<Animal>> Visitors;
  static inline std::shared_ptr<Animal> Vet = std::make_shared<Animal>();
  static inline std::vector<std::shared_ptr<Animal>> Registry;
};

TEST_F(BridgeTest, NotNilMembersRefuseNil) {
  Class<Kennel>(L, "Test.Kennel")
      .Constructor<>()
      .Field("Keeper", &Kennel::Keeper, NotNil)
      .Field("Guest", &Kennel::Guest)
      .List("Dogs", &Kennel::Dogs, NotNil)
      .List("Visitors", &Kennel::Visitors)
      .StaticField("Vet", &Kennel::Vet, NotNil)
      .StaticList("Registry", &Kennel::Registry, NotNil);
  // Registry is static and may hold entries from an earlier run of this test in the same process;
  // the size check at the end needs it to start empty.
  Kennel::Registry.clear();
  Run("k = Test.Kennel(); k.Dogs:Add(Test.Animal()); Test.Kennel.Registry:Add(Test.Animal())");
  // The cases run in order on the same k, and their effects add up for the checks that follow.
  // Writing nil to Dogs[2] aims at the slot just past the one dog, so appending nil by index is
  // covered as well as replacing.
  const struct {
    const char* code;
    const char* error;  // nullptr: the write is taken
  } cases[] = {
      {"k.Keeper = nil", "member 'Test.Kennel.Keeper' cannot be nil"},
      {"k.Keeper = Test.Dog()", nullptr},
      {"k.Guest = nil", nullptr},
      {"k.Dogs[1] = nil", "an element of list 'Test.Kennel.Dogs' cannot be nil"},
      {"k.Dogs[2] = nil", "an element of list 'Test.Kennel.Dogs' cannot be nil"},
      {"k.Dogs:Add(nil)", "an element of list 'Test.Kennel.Dogs' cannot be nil"},
      {"k.Dogs:Add(Test.Animal())", nullptr},
      {"k.Visitors:Add(nil)", nullptr},
      {"Test.Kennel.Vet = nil", "member 'Test.Kennel.Vet' cannot be nil"},
      {"Test.Kennel.Registry[1] = nil", "an element of list 'Test.Kennel.Registry' cannot be nil"},
      {"Test.Kennel.Registry:Add(nil)", "an element of list 'Test.Kennel.Registry' cannot be nil"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf(c.code);
    if (c.error == nullptr) EXPECT_EQ(error, "no error") << c.code;
    else EXPECT_NE(error.find(c.error), std::string::npos) << c.code << " -> " << error;
  }
  // The raw pointer stays usable after the pop because the global k still keeps the object alive.
  const Kennel* kennel = CheckObject<Kennel>(L, (lua_getglobal(L, "k"), -1), "k");
  lua_pop(L, 1);
  EXPECT_NE(kennel->Keeper, nullptr);
  EXPECT_EQ(kennel->Guest, nullptr);
  // One dog from the setup chunk and one from the accepted Add; the refused writes changed
  // nothing.
  EXPECT_EQ(kennel->Dogs.size(), 2u);
  EXPECT_NE(kennel->Dogs[0], nullptr);
  // A single null entry: the list without NotNil stored the nil as an element.
  EXPECT_EQ(kennel->Visitors, (std::vector<std::shared_ptr<Animal>>{nullptr}));
  EXPECT_NE(Kennel::Vet, nullptr);
  EXPECT_EQ(Kennel::Registry.size(), 1u);
  const std::string api = DescribeApi(L);
  for (const char* line : {"  field Keeper: Test.Animal (not nil)\n", "  field Guest: Test.Animal\n",
                           "  list Dogs: List<Test.Animal> (not nil)\n", "  static field Vet: Test.Animal (not nil)\n"}) {
    EXPECT_NE(api.find(line), std::string::npos) << line << "\nin\n" << api;
  }
}

TEST_F(BridgeTest, LuaErrorsSkipNoDestructor) {
  Run("a = Test.Animal(); t = Test.Tracker()");
  // Set to zero while t is already alive, so the number means nothing by itself and only its
  // change from before counts.
  Tracker::live = 0;
  // Collects leftovers ahead of the baseline, so that a later collection of them cannot lower the
  // count during the test.
  Run("collectgarbage()");
  const int before = Tracker::live;
  // Feed throws after the by-value Tracker has been made, so this path leaves a copy to be
  // destroyed during unwinding.
  EXPECT_NE(ErrorOf("a:Feed(t, 'stone')").find("cannot eat stone"), std::string::npos);
  // An error raised by Lua inside a nested call from C++ also unwinds cleanly.
  Run("a.OnFed:Add(function() error('no') end)");
  EXPECT_NE(ErrorOf("a:Feed(t, 'meat')").find("no"), std::string::npos);
  EXPECT_EQ(Tracker::live, before);
  // To a script, the C++ exception is an ordinary Lua error that pcall can catch.
  EXPECT_EQ(Eval<std::string>("pcall(a.Feed, a, t, 'stone') and 'ok' or 'caught'"), "caught");
}

TEST_F(BridgeTest, ReferencesOutliveTheirEnvironment) {
  auto animal = std::make_shared<Animal>();
  Stack<std::shared_ptr<Animal>>::Push(L, animal);
  lua_setglobal(L, "a");
  Run("a.Callback = function() return 'x' end");
  // The C++ slot now holds a function that lives in the Lua state, and the state counts such
  // references.
  EXPECT_GT(StateOf(L)->hostReferences, 0);
  CloseState(L);
  // Gives TearDown an open state to close. It also shows that the old callback does not start
  // working again because a new state exists.
  L = NewState();
  // The callback outlived its state, so calling it reports a LuaError and does not reach into the
  // closed state.
  EXPECT_THROW(animal->Callback(1), LuaError);
}

TEST_F(BridgeTest, ApiListsEveryMemberWithItsKind) {
  const std::string api = DescribeApi(L);
  EXPECT_EQ(Eval<int>("Test.Animal.Twice(4)"), 8);
  EXPECT_EQ(Eval<std::string>("Test.tools.Join('a', 'b')"), "ab");
  // Most entries end in a newline, so the match must run to the end of the line and extra text
  // after it would fail. Types appear under their Lua names: int as integer, float as number.
  for (const char* line : {"class Test.Dog : Test.Animal\n", "  method Fetch(Test.Animal) -> string\n",
                           "  property Legs: integer\n", "  readonly property Loud: string\n",
                           "  readonly field Id: integer\n", "  event OnFed: Event(integer)\n",
                           "  slot Callback: function\n", "  list Numbers: List<integer>\n",
                           "  map Scores: Map<string, integer>\n", "  static field Population: integer\n",
                           "  static method Make(string) -> Test.Animal\n", "enum Test.Mood\n",
                           "  value Angry = 7\n", "value Test.Point\n", "  constructor New(number, number) -> Test.Point\n",
                           "  static method Twice(integer) -> integer\n",
                           "function Test.tools.Join(string, string) -> string\n"}) {
    EXPECT_NE(api.find(line), std::string::npos) << line << "\nin\n" << api;
  }
}

}  // namespace
