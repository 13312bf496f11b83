/*
 * Compiles sproto schema text and judges the result from three sides: the binary read back and
 * dumped, the exact text of each syntax error, and a demo schema put to work by sproto.core. The
 * first two call the C++ compiler directly; the last goes through the Lua state of LuaModulesTest
 * and its schema helper.
 */
#include "lua/modules/sproto_compiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "lua/modules/module_fixture.h"
#include "lua/modules/sproto_schema.h"

namespace Korvel::Testing {
namespace {

// The span only views the caller's string. In the test below that string is a temporary, gone
// before Dump runs, so the returned Schema must not depend on these bytes. Callers check the
// result for null.
std::unique_ptr<Sproto::Schema> Read(const std::string& binary) {
  return Sproto::Schema::Read(std::span(reinterpret_cast<const std::uint8_t*>(binary.data()), binary.size()));
}

// Every construct of the language, spaced and commented as people write it.
constexpr const char* kEverything = R"(
# A comment line.
.Person {            # a comment after a brace
  .Phone {
    number 0 : string
    kind 1 : integer
  }
  name 0 : string
  id 1:integer
  phones 3 : *Phone       # resolves to Person.Phone
  friends 2 : *Person(id)
  money 5 : integer(2)
  photo 6 : binary
  height 7 : double
  ok 8 : boolean
  tags 9 : *string
  scores 10 : *Pair()
  far 40000 : integer
}
.Pair { key 0 : string value 1 : integer }
get 1 { request Person response Person.Phone }
set 2 {
  request { person 0 : Person phone 1 : Phone }   # Phone is not visible here
  response nil
}
ping 3 {}
notify 40000 { request Pair }
)";

TEST(SprotoCompiler, CompilesEveryConstructIntoWhatTheReaderReadsBack) {
  // "Phone" inside set.request does not see Person.Phone; make it name a top-level type.
  std::string text = kEverything;
  text += ".Phone { digits 0 : string }\n";
  const auto schema = Read(Sproto::CompileSchema(text));
  ASSERT_TRUE(schema);
  // The dump lists types by name and fields and protocols by tag, whatever the order in the text:
  // friends (2) comes before phones (3) though it is declared after it. The key in *Person(id)
  // shows as key[1], the tag of id, and *Pair() as key[0] map. The inline request of set becomes a
  // type of its own, set.request. A declared "response nil" prints as nil, while a part that was
  // left out prints as (null).
  EXPECT_EQ(schema->Dump(),
            "=== 5 types ===\n"
            "Pair\n\tkey (0) string\n\tvalue (1) integer\n"
            "Person\n\tname (0) string\n\tid (1) integer\n\tfriends (2) *Person key[1]\n"
            "\tphones (3) *Person.Phone\n\tmoney (5) integer(2)\n\tphoto (6) binary\n\theight (7) double\n"
            "\tok (8) boolean\n\ttags (9) *string\n\tscores (10) *Pair key[0] map\n\tfar (40000) integer\n"
            "Person.Phone\n\tnumber (0) string\n\tkind (1) integer\n"
            "Phone\n\tdigits (0) string\n"
            "set.request\n\tperson (0) Person\n\tphone (1) Phone\n"
            "=== 4 protocols ===\n"
            "\tget (1) request:Person response:Person.Phone\n"
            "\tset (2) request:set.request response:nil\n"
            "\tping (3) request:(null) response:(null)\n"
            "\tnotify (40000) request:Pair response:(null)\n");
  // The explicit length matters: built from the literal alone, the string would end at its first
  // zero byte and be empty.
  EXPECT_EQ(Sproto::CompileSchema(""), std::string("\0\0", 2)) << "the empty schema";
}

TEST(SprotoCompiler, ErrorsNameTheSourceAndLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {".chapter { id 0 : integer }\nlogin 1 {\n  request { c 0 : chaptr }\n}", "demo.sproto:3: unknown type chaptr"},
      {".A { x 0 : integer\n  y 0 : string }", "demo.sproto:2: redefined tag 0 in type A"},
      {".A { x 0 : integer\n  x 1 : string }", "demo.sproto:2: redefined field x in type A"},
      {".A {}\n.A {}", "demo.sproto:2: redefined type A"},
      {"a 1 {}\na 2 {}", "demo.sproto:2: redefined protocol a"},
      {"a 1 {}\nb 1 {}", "demo.sproto:2: redefined protocol tag 1"},
      {"a 1 { request B }", "demo.sproto:1: unknown type B"},
      {"a 1 { response nil response nil }", "demo.sproto:1: redefined response of protocol a"},
      {".A { x 0 integer }", "demo.sproto:1: expected ':' after the tag, found 'integer'"},
      {".A { x 0 : }", "demo.sproto:1: expected a type, found '}'"},
      {".A {\n x 0 : integer", "demo.sproto:2: expected a field name or '}', found the end of the text"},
      {".A { x 99999999999 : integer }", "demo.sproto:1: tag 99999999999 is out of range"},
      {".A { x 0 : string(2) }", "demo.sproto:1: string takes no argument"},
      {".A { x 0 : integer(19) }", "demo.sproto:1: integer(19) needs 1 to 18 decimals"},
      {".A { x 0 : *B(id) }\n.B { name 0 : string }", "demo.sproto:1: type B has no key field id"},
      {".A { x 0 : *B(list) }\n.B { list 0 : *integer }", "demo.sproto:1: key B.list must be an integer, string or boolean"},
      {".A { x 0 : B(name) }\n.B { name 0 : string }", "demo.sproto:1: a key needs an array: *B(name)"},
      {".A { x 0 : *B() }\n.B { name 0 : string }", "demo.sproto:1: map B must have exactly two fields"},
      {".A { x 0 : integer }\n@", "demo.sproto:2: unexpected character '@'"},
      {"a 1 { request }", "demo.sproto:1: expected a type name or '{', found '}'"},
      {"a 1 { reply A }", "demo.sproto:1: expected request, response or '}', found 'reply'"},
  };
  for (const Case& c : cases) {
    try {
      // The second argument is the source name that opens each expected message.
      Sproto::CompileSchema(c.text, "demo.sproto");
      // A text that compiles is recorded as a failure without ending the loop, so the remaining
      // cases still run.
      ADD_FAILURE() << c.text << ": compiled";
    } catch (const Sproto::SchemaSyntaxError& error) {
      EXPECT_EQ(std::string(error.what()), c.error) << c.text;
    }
  }
}

// A separate suite name, since GoogleTest does not let TEST and TEST_F share one suite.
class SprotoCompilerLua : public LuaModulesTest {};

// The demo's own schema, compiled here, is the one the scripts use through sproto.core.
TEST_F(SprotoCompilerLua, TheDemoSchemaEncodesAndDecodesInLua) {
  // Read in binary mode so that the compiler sees the file's exact bytes. A file that cannot be
  // opened leaves the text empty, and the assertion below then stops the test before Lua is
  // involved.
  std::ifstream in(KORVEL_DEMO_SPROTO, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(text.empty()) << KORVEL_DEMO_SPROTO;
  lua_pushlstring(L, text.data(), text.size());
  lua_setglobal(L, "DEMO");
  // Expecting type = 3 in the decoded header also pins the tag of verify. The verify message takes
  // the longer way through pack and unpack, which may append zero bytes that decode has to ignore.
  EXPECT_EQ(Run(R"lua(
    local core = require "sproto.core"
    local P = assert(core.newproto(schema(DEMO)), "newproto")
    local header = core.querytype(P, "package")
    local tag, request, response = core.protocol(P, "chapters")
    eq(tag, 2, "chapters tag"); eq(request, nil, "chapters has no request")
    local list = { chapters = { { id = 1, name = "Forest" }, { id = 2, name = "Caves" } } }
    local bytes = core.encode(response, list)
    same(core.decode(response, bytes), list, "chapters")
    local verifyTag, verifyRequest = core.protocol(P, "verify")
    local message = { chapter = 1, seed = 7, plan = "", result = "won", digest = "ab", gold = 340,
                      crystal = 20, logicFrames = 1800 }
    same(core.decode(verifyRequest, core.unpack(core.pack(core.encode(verifyRequest, message)))), message, "verify")
    same(core.decode(header, core.encode(header, { type = verifyTag, session = 9 })), { type = 3, session = 9 }, "header")
  )lua"),
            "");
}

}  // namespace
}  // namespace Korvel::Testing
