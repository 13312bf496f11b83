// Engine values as scripts see them, under "Engine": vectors, quaternions, colours and rects
// are copies with operators.
#include <optional>
#include <string>

#include "base/text.h"
#include "engine/color.h"
#include "engine/quaternion.h"
#include "engine/rect_transform.h"
#include "engine/vector.h"
#include "lua/bind/class.h"

namespace Korvel::LuaBind {

using namespace Engine;

// Each class lists its constructors and fields first, then computed properties, statics and
// finally operators as Lua metamethods. The operator lambdas take their operands by value and
// return a new result, so a + b leaves a and b as they were. Equality uses the C++ operator==; Lua
// does not consult __eq when the operands have different types, so comparing a vector with a
// number is simply false.
void BindEngineValues(lua_State* L) {
  // Lua keeps the operand order when it calls a metamethod, so __mul needs two forms: v * 2
  // arrives as (Vector2, float) and 2 * v as (float, Vector2). Division has just the vector-first
  // form. magnitude, sqrMagnitude and normalized are getters without setters; to change them a
  // script writes x and y.
  Class<Vector2>(L, "Engine.Vector2")
      .Value()
      .Constructor<>()
      .Constructor<float, float>()
      .Field("x", &Vector2::x)
      .Field("y", &Vector2::y)
      .Property("magnitude", &Vector2::Magnitude)
      .Property("sqrMagnitude", &Vector2::SqrMagnitude)
      .Property("normalized", &Vector2::Normalized)
      .StaticProperty("zero", &Vector2::zero)
      .StaticProperty("one", &Vector2::one)
      .Static("Dot", &Vector2::Dot)
      .Static("Distance", &Vector2::Distance)
      .Static("Lerp", &Vector2::Lerp)
      .Static("LerpUnclamped", &Vector2::LerpUnclamped)
      .Static("MoveTowards", &Vector2::MoveTowards)
      .Meta("__add", [](Vector2 a, Vector2 b) { return a + b; })
      .Meta("__sub", [](Vector2 a, Vector2 b) { return a - b; })
      .Meta("__mul", [](Vector2 a, float s) { return a * s; }, [](float s, Vector2 a) { return a * s; })
      .Meta("__div", [](Vector2 a, float s) { return a / s; })
      .Meta("__unm", [](Vector2 a) { return -a; })
      .Meta("__eq", [](Vector2 a, Vector2 b) { return a == b; })
      .Meta("__tostring", [](Vector2 a) { return ToText(a); });

  // The products of two vectors are named functions (Dot, Cross, Scale). The * operator takes one
  // vector and one number, in either order, so v * w between two vectors matches neither form.
  Class<Vector3>(L, "Engine.Vector3")
      .Value()
      .Constructor<>()
      .Constructor<float, float>()
      .Constructor<float, float, float>()
      .Field("x", &Vector3::x)
      .Field("y", &Vector3::y)
      .Field("z", &Vector3::z)
      .Property("magnitude", &Vector3::Magnitude)
      .Property("sqrMagnitude", &Vector3::SqrMagnitude)
      .Property("normalized", &Vector3::Normalized)
      .StaticProperty("zero", &Vector3::zero)
      .StaticProperty("one", &Vector3::one)
      .StaticProperty("up", &Vector3::up)
      .StaticProperty("down", &Vector3::down)
      .StaticProperty("left", &Vector3::left)
      .StaticProperty("right", &Vector3::right)
      .StaticProperty("forward", &Vector3::forward)
      .StaticProperty("back", &Vector3::back)
      .Static("Dot", &Vector3::Dot)
      .Static("Cross", &Vector3::Cross)
      .Static("Distance", &Vector3::Distance)
      .Static("Lerp", &Vector3::Lerp)
      .Static("LerpUnclamped", &Vector3::LerpUnclamped)
      .Static("Reflect", &Vector3::Reflect)
      .Static("Scale", &Vector3::Scale)
      .Static("MoveTowards", &Vector3::MoveTowards)
      .Static("Angle", &Vector3::Angle)
      .Meta("__add", [](Vector3 a, Vector3 b) { return a + b; })
      .Meta("__sub", [](Vector3 a, Vector3 b) { return a - b; })
      .Meta("__mul", [](Vector3 a, float s) { return a * s; }, [](float s, Vector3 a) { return a * s; })
      .Meta("__div", [](Vector3 a, float s) { return a / s; })
      .Meta("__unm", [](Vector3 a) { return -a; })
      .Meta("__eq", [](Vector3 a, Vector3 b) { return a == b; })
      .Meta("__tostring", [](Vector3 a) { return ToText(a); });

  // The four-number constructor and the fields work on the raw components, not on angles; angles
  // go in through Euler or AngleAxis. Writing one field leaves the other three alone, so keeping
  // the length at 1 is up to the script. Euler accepts three numbers or one Vector3. For __mul the
  // quaternion stands on the left, and order matters, since a * b and b * a are in general
  // different rotations.
  Class<Quaternion>(L, "Engine.Quaternion")
      .Value()
      .Constructor<>()
      .Constructor<float, float, float, float>()
      .Field("x", &Quaternion::x)
      .Field("y", &Quaternion::y)
      .Field("z", &Quaternion::z)
      .Field("w", &Quaternion::w)
      .Property("eulerAngles", &Quaternion::EulerAngles)
      .StaticProperty("identity", &Quaternion::identity)
      .Static("Euler", Of<Quaternion(float, float, float)>(&Quaternion::Euler),
              Of<Quaternion(Vector3)>(&Quaternion::Euler))
      .Static("AngleAxis", &Quaternion::AngleAxis)
      .Static("LookRotation", [](Vector3 forward, std::optional<Vector3> up) {
        // Without a second argument the up direction is Vector3::up(), so LookRotation(f) equals
        // LookRotation(f, Vector3.up).
        return Quaternion::LookRotation(forward, up.value_or(Vector3::up()));
      })
      .Static("Inverse", &Quaternion::Inverse)
      .Static("Slerp", &Quaternion::Slerp)
      .Static("SlerpUnclamped", &Quaternion::SlerpUnclamped)
      .Static("RotateTowards", &Quaternion::RotateTowards)
      .Static("Angle", &Quaternion::Angle)
      .Static("Dot", &Quaternion::Dot)
      .Meta("__mul", [](Quaternion a, Quaternion b) { return a * b; },
            [](Quaternion a, Vector3 v) { return a * v; })
      .Meta("__eq", [](Quaternion a, Quaternion b) { return a == b; })
      .Meta("__tostring", [](Quaternion a) { return ToText(a); });

  // Colours multiply by another colour or by a number on the right, as in c * 0.5. Unlike the
  // vectors, there is no form with the number first.
  Class<Color>(L, "Engine.Color")
      .Value()
      .Constructor<>()
      .Constructor<float, float, float>()
      .Constructor<float, float, float, float>()
      .Field("r", &Color::r)
      .Field("g", &Color::g)
      .Field("b", &Color::b)
      .Field("a", &Color::a)
      .StaticProperty("white", &Color::white)
      .StaticProperty("black", &Color::black)
      .StaticProperty("clear", &Color::clear)
      .StaticProperty("red", &Color::red)
      .StaticProperty("green", &Color::green)
      .StaticProperty("blue", &Color::blue)
      .StaticProperty("yellow", &Color::yellow)
      .StaticProperty("gray", &Color::gray)
      .Static("Lerp", &Color::Lerp)
      .Static("FromBytes", [](int r, int g, int b, std::optional<int> a) {
        // Alpha left out means 255, fully opaque: FromBytes(255, 0, 0) passes on 255, 0, 0, 255.
        // The numbers go through as they are, with no clamping at this point.
        return Color::FromBytes(r, g, b, a.value_or(255));
      })
      .Meta("__mul", [](Color a, Color b) { return a * b; }, [](Color a, float s) { return a * s; })
      .Meta("__eq", [](Color a, Color b) { return a == b; })
      .Meta("__tostring", [](Color a) { return ToText(a); });

  // Built with braces inside a lambda, so the script's arguments follow the order x, y, width,
  // height. min, max, size and center are derived and have no setter; a script moves or resizes a
  // rect through its four fields.
  Class<Rect>(L, "Engine.Rect")
      .Value()
      .Constructor<>()
      .Constructor([](float x, float y, float width, float height) { return Rect{x, y, width, height}; })
      .Field("x", &Rect::x)
      .Field("y", &Rect::y)
      .Field("width", &Rect::width)
      .Field("height", &Rect::height)
      .Property("min", &Rect::Min)
      .Property("max", &Rect::Max)
      .Property("size", &Rect::Size)
      .Property("center", &Rect::Center)
      .Method("Contains", &Rect::Contains)
      .Meta("__eq", [](Rect a, Rect b) { return a == b; });
}

}  // namespace Korvel::LuaBind
