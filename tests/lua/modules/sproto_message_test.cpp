/*
 * Holds the C++ sproto codec against the Lua module: both load the same compiled schema, must
 * produce the same bytes for the same values, and the C++ side must decode what Lua encoded. RPC
 * frames are compared with a header and body that Lua encoded and packed, then cut into single
 * bytes and reassembled by FrameReader. The last test feeds wrong values and damaged bytes and
 * expects EncodeError or WireError.
 */
#include "lua/modules/sproto_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/modules/module_fixture.h"
#include "lua/modules/sproto_compiler.h"
#include "lua/modules/sproto_rpc.h"

namespace Korvel::Testing {
namespace {

using Sproto::Array;
using Sproto::Message;

// The package type is the header that the frame test encodes in Lua. Tag 400 of far leaves a wide
// gap after tag 10, so encoding it has to skip tags.
constexpr const char* kSchema = R"(
  .package { type 0 : integer session 1 : integer }
  .Person { name 0 : string age 1 : integer children 2 : *Person }
  .All { i 0 : integer b 1 : boolean s 2 : string d 3 : double dec 4 : integer(2) person 5 : Person
         is 6 : *integer bs 7 : *boolean ss 8 : *string ds 9 : *double people 10 : *Person far 400 : integer }
  get 1 { request Person response { ok 0 : boolean } }
  ping 2 {}
)";

// A view, not a copy: the string must outlive the span. A temporary argument lasts until the end
// of the full expression, which is enough for passing the result straight into a call.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Lets a case write a nested message as one expression, with Of and Array inside each other.
Message Of(std::initializer_list<std::pair<const char*, Sproto::Value>> fields) {
  Message message;
  for (const auto& [name, value] : fields) message[name] = value;
  return message;
}

// Compares two decoded messages field by field (doubles exactly).
std::string Difference(const Sproto::Value& a, const Sproto::Value& b, const std::string& path);
// Returns the path of the first difference, such as "All.person.name: missing", or "" when there
// is none. Equal counts are checked first; after that, finding each name of a in b is enough to
// show that b holds no extra field.
std::string Difference(const Message& a, const Message& b, const std::string& path) {
  if (a.Count() != b.Count()) return path + ": " + std::to_string(a.Count()) + " vs " + std::to_string(b.Count()) + " fields";
  for (const auto& [name, value] : a) {
    const Sproto::Value* other = b.Find(name);
    if (!other) return path + "." + name + ": missing";
    if (auto problem = Difference(value, *other, path + "." + name); !problem.empty()) return problem;
  }
  return "";
}
// The kinds are compared first, so the As results taken from b further down hold the same
// alternative as a and can be dereferenced without a null check.
std::string Difference(const Sproto::Value& a, const Sproto::Value& b, const std::string& path) {
  if (a.Get().index() != b.Get().index()) return path + ": different kinds";
  if (const auto* message = a.As<Message>()) return Difference(*message, *b.As<Message>(), path);
  if (const auto* array = a.As<Array>()) {
    const Array& other = *b.As<Array>();
    if (array->size() != other.size()) return path + ": different lengths";
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (auto problem = Difference((*array)[i], other[i], path + "[" + std::to_string(i) + "]"); !problem.empty()) return problem;
    }
    return "";
  }
  const bool same = std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        // Messages and arrays have returned before the visit. This branch is there because the
        // visitor is compiled for every alternative, and it keeps the comparison below from being
        // compiled for those two.
        if constexpr (std::is_same_v<T, Message> || std::is_same_v<T, Array>) return false;
        else return x == *b.As<T>();
      },
      a.Get());
  return same ? "" : path + ": different values";
}

class SprotoMessageTest : public LuaModulesTest {
 protected:
  SprotoMessageTest()
      : binary_(Sproto::CompileSchema(kSchema)), schema_(Sproto::Schema::Read(Bytes(binary_))) {
    // Lua receives the very bytes that schema_ was read from, so a mismatch later on comes from
    // the codecs and not from two different schemas.
    lua_pushlstring(L, binary_.data(), binary_.size());
    lua_setglobal(L, "SCHEMA");
    EXPECT_EQ(Run(R"lua(
      core = require "sproto.core"
      P = core.newproto(SCHEMA)
      function encoded(typename, value) return core.encode(core.querytype(P, typename), value) end
    )lua"),
              "");
  }

  // What the Lua module encodes for the table written as `lua`.
  std::string LuaEncode(const std::string& type, const std::string& lua) {
    // The expectation does not stop the function: after a failing chunk RESULT still holds its
    // earlier value, or nil, which ends up as an empty string below.
    EXPECT_EQ(Run("RESULT = encoded('" + type + "', " + lua + ")"), "") << lua;
    lua_getglobal(L, "RESULT");
    std::size_t size = 0;
    // The pointer belongs to the Lua string, so the bytes are copied before the pop. The size is
    // needed because encoded messages contain zero bytes.
    const char* data = lua_tolstring(L, -1, &size);
    std::string bytes = data ? std::string(data, size) : std::string();
    lua_pop(L, 1);
    return bytes;
  }

  // Must stay declared before schema_: members are initialised in declaration order, and schema_
  // is read from these bytes.
  std::string binary_;
  std::unique_ptr<Sproto::Schema> schema_;
};

TEST_F(SprotoMessageTest, BytesEqualTheLuaModulesBothWays) {
  struct Case {
    const char* type;
    const char* lua;
    Message message;
  };
  // The values sit on the format's edges. An integer n is stored inline as (n + 1) * 2 in 16 bits,
  // so 32767 would need 65536 and moves to a data chunk, as -1 does. 1 << 33 makes its whole array
  // 8 bytes wide, and an empty array has to stay distinct from an absent field.
  const std::vector<Case> cases = {
      {"All", "{}", {}},
      {"All", "{ i = 7, b = true, s = 'text', d = -0.5, dec = 3.25, far = 1 }",
       Of({{"i", 7}, {"b", true}, {"s", "text"}, {"d", -0.5}, {"dec", 3.25}, {"far", 1}})},
      {"All", "{ i = -1 }", Of({{"i", -1}})},
      {"All", "{ i = 32767 }", Of({{"i", 32767}})},
      {"All", "{ i = 1 << 40, b = false, s = '' }", Of({{"i", std::int64_t{1} << 40}, {"b", false}, {"s", ""}})},
      {"All", "{ is = { 1, -2, 1 << 33 }, bs = { true, false }, ss = { 'a', '', 'ccc' }, ds = { 1.5, 0.0 } }",
       Of({{"is", Array{1, -2, std::int64_t{1} << 33}}, {"bs", Array{true, false}}, {"ss", Array{"a", "", "ccc"}},
           {"ds", Array{1.5, 0.0}}})},
      {"All", "{ is = {}, people = {} }", Of({{"is", Array{}}, {"people", Array{}}})},
      {"All", "{ person = { name = 'p', children = { { name = 'c', age = 70000 }, {} } } }",
       Of({{"person", Of({{"name", "p"}, {"children", Array{Of({{"name", "c"}, {"age", 70000}}), Message{}}}})}})},
  };
  for (const Case& c : cases) {
    const Sproto::Type& type = *schema_->FindType(c.type);
    const std::string lua = LuaEncode(c.type, c.lua);
    EXPECT_EQ(Sproto::Encode(type, c.message), lua) << c.lua;
    std::size_t consumed = 0;
    const Message decoded = Sproto::Decode(type, Bytes(lua), &consumed);
    // Lua's output has no padding here, so decoding must use up every byte.
    EXPECT_EQ(consumed, lua.size()) << c.lua;
    EXPECT_EQ(Difference(decoded, c.message, c.type), "") << c.lua;
  }
}

TEST_F(SprotoMessageTest, RpcFramesAreTheLuaHeaderAndBodyPackedBehindABigEndianLength) {
  const Sproto::RpcCodec codec(*schema_);
  const std::string request = codec.Request("get", 70000, Of({{"name", "Zoe"}, {"age", 3}}));
  // The header and the body are joined before packing, not packed one by one. Session 70000 is too
  // big for an inline value and gives the header a data chunk.
  const std::string lua = LuaEncode("package", "{ type = 1, session = 70000 }") + LuaEncode("Person", "{ name = 'Zoe', age = 3 }");
  lua_pushlstring(L, lua.data(), lua.size());
  lua_setglobal(L, "PLAIN");
  ASSERT_EQ(Run("PACKED = core.pack(PLAIN)"), "");
  lua_getglobal(L, "PACKED");
  const std::string packed = lua_tostring(L, -1);
  lua_pop(L, 1);
  ASSERT_EQ(request.size(), packed.size() + 2);
  // The length has its high byte first and does not count its own two bytes. The casts matter
  // where char is signed: a byte above 127 would otherwise count as negative.
  EXPECT_EQ(static_cast<std::uint8_t>(request[0]) * 256 + static_cast<std::uint8_t>(request[1]), packed.size());
  EXPECT_EQ(request.substr(2), packed);

  // Cut anywhere, the stream yields the same frames.
  const std::string response = codec.Response("get", 70000, Of({{"ok", true}}));
  const std::string stream = request + response + codec.Request("ping", 2, {});
  Sproto::FrameReader reader;
  std::vector<std::string> frames;
  // Feeding one byte at a time puts a cut at every possible place, including between the two
  // length bytes. Next must give nothing until a frame is complete.
  for (char byte : stream) {
    reader.Append(Bytes(std::string(1, byte)));
    while (auto frame = reader.Next()) frames.push_back(*frame);
  }
  // Fatal on purpose, because the lines below index the three frames.
  ASSERT_EQ(frames.size(), 3u);
  const auto asked = codec.ReadRequest(Bytes(frames[0]));
  EXPECT_EQ(asked.type, 1);
  EXPECT_EQ(asked.session, 70000);
  ASSERT_TRUE(asked.protocol);
  EXPECT_EQ(asked.protocol->name, "get");
  EXPECT_EQ(Difference(asked.body, Of({{"name", "Zoe"}, {"age", 3}}), "get"), "");
  // A response header carries the session but no type, so the caller has to name the protocol that
  // was asked.
  const auto answered = codec.ReadResponse("get", Bytes(frames[1]));
  EXPECT_FALSE(answered.type);
  EXPECT_EQ(answered.session, 70000);
  EXPECT_EQ(Difference(answered.body, Of({{"ok", true}}), "get.response"), "");
  const auto ping = codec.ReadRequest(Bytes(frames[2]));
  EXPECT_EQ(ping.protocol->name, "ping");
  EXPECT_TRUE(ping.body.Empty());
  EXPECT_EQ(reader.Buffered(), 0u);
}

TEST_F(SprotoMessageTest, BadValuesAndMalformedBytesAreRefusedWithAnError) {
  const Sproto::Type& all = *schema_->FindType("All");
  struct EncodeCase {
    Message message;
    const char* error;
  };
  // Positions in arrays count from 1, as in Lua, so the bad second element is is[2]. An unknown
  // field is reported under the type that lacks it, Person, and not under the path that led there.
  const std::vector<EncodeCase> encodes = {
      {Of({{"i", "seven"}}), "All.i is not an integer"},
      {Of({{"i", 1.5}}), "All.i is not an integer"},
      {Of({{"dec", "x"}}), "All.dec is not a number"},
      {Of({{"dec", 1e300}}), "All.dec is out of range"},
      {Of({{"b", 1}}), "All.b is not a boolean"},
      {Of({{"s", 1}}), "All.s is not a string"},
      {Of({{"person", 1}}), "All.person is not a message"},
      {Of({{"is", 1}}), "All.is is not an array"},
      {Of({{"is", Array{1, "2"}}}), "All.is[2] is not an integer"},
      {Of({{"people", Array{Message{}, 3}}}), "All.people[2] is not a message"},
      {Of({{"person", Of({{"nmae", "typo"}})}}), "Person has no field nmae"},
  };
  for (const EncodeCase& c : encodes) {
    try {
      Sproto::Encode(all, c.message);
      ADD_FAILURE() << c.error << ": encoded";
    } catch (const Sproto::EncodeError& error) {
      EXPECT_EQ(std::string(error.what()), c.error);
    }
  }
  const Sproto::RpcCodec codec(*schema_);
  EXPECT_THROW(codec.Request("nosuch", 1, {}), Sproto::EncodeError);
  EXPECT_THROW(codec.Request("ping", 1, Of({{"x", 1}})), Sproto::EncodeError) << "ping has no request type";
  // 70000 bytes cannot be expressed in the two-byte length, which ends at 65535.
  EXPECT_THROW(Sproto::Frame(std::string(70000, 'x')), Sproto::EncodeError);

  // Dropping the two length bytes leaves the packed data that ReadRequest takes.
  const std::string good = codec.Request("get", 9, Of({{"name", "Zoe"}, {"children", Array{Message{}}}})).substr(2);
  // In the session-only header, the word 1 skips tag 0 and the word 4 stands for 4 / 2 - 1 = 1, so
  // session is 1 and type is absent. The last case has a valid header for get, but its body
  // announces a data chunk and ends two bytes into the four-byte chunk length.
  const std::vector<std::string> bad = {
      "",                                   // nothing
      good.substr(0, good.size() / 2),      // truncated
      std::string("\xff", 1),               // a run without its count
      std::string(65535, '\0'),             // unpacks to 512 KiB, past the message limit
      Sproto::Pack(Bytes(std::string("\x02\x00\x01\x00\x04\x00", 6))),  // a header with only a session
      Sproto::Pack(Bytes(LuaEncode("package", "{ type = 1 }") + std::string("\x01\x00\x00\x00\xff\xff", 6))),
  };
  for (std::size_t n = 0; n < bad.size(); ++n) {
    EXPECT_THROW(codec.ReadRequest(Bytes(bad[n])), Sproto::WireError) << "case " << n;
  }
  // Every truncation of a good request is refused or decodes a prefix, never crashes.
  const std::string unpacked = Sproto::Unpack(Bytes(good));
  for (std::size_t n = 0; n < unpacked.size(); ++n) {
    try {
      // The result is not examined: returning and throwing WireError both pass, while another
      // exception would escape and fail the test.
      Sproto::Decode(*schema_->FindType("Person"), Bytes(unpacked.substr(n)));
    } catch (const Sproto::WireError&) {
    }
  }
}

}  // namespace
}  // namespace Korvel::Testing
