/*
 * Tests the sproto.core Lua module through Lua chunks: wire bytes, round trips, type errors,
 * protocol lookup, packing, dumps and damaged input. The fixture compiles one schema into globals
 * that the chunks share, and a chunk reports its first failed check as the string Run returns, so
 * "" means that all of it passed. Bytes are compared as hex where the format itself is at stake,
 * and by decoding them again elsewhere.
 */
#include "lua/modules/module_fixture.h"

namespace Korvel::Testing {
namespace {

// The schemas every case uses, loaded as globals: core, P (the test schema), Person, Data...
class SprotoTest : public LuaModulesTest {
 protected:
  // The base constructor has already defined schema, eq, same and hex, which this chunk uses. In
  // All, tag 40 of far leaves a gap after tag 14 that the skip-word check relies on. roundtrip
  // also packs the bytes: 13 bytes come back from unpack as (13 + 7) // 8 * 8 = 16, and decoding
  // those 16 must still report 13 consumed.
  SprotoTest() {
    EXPECT_EQ(Run(R"lua(
      core = require "sproto.core"
      P = core.newproto(schema [[
        .Person { name 0:string age 1:integer marital 2:boolean children 3:*Person }
        .Data { numbers 0:*integer bools 1:*boolean number 2:integer bignumber 3:integer
                double 4:double doubles 5:*double fpn 6:integer(2) }
        .All { i 0:integer b 1:boolean s 2:string bin 3:binary d 4:double dec 5:integer(3)
               person 6:Person is 7:*integer bs 8:*boolean ss 9:*string ds 10:*double
               decs 11:*integer(1) people 12:*Person byname 13:*Person(name) dict 14:*Pair()
               far 40:integer }
        .Pair { key 0:string value 1:integer }
        .Deep { next 0:Deep value 1:integer }
        get 1 { request Person response Data }
        ping 5 { request Data response nil }
        notify 7 { request Person }
      ]])
      assert(P, "schema")
      Person, Data, All = core.querytype(P, "Person"), core.querytype(P, "Data"), core.querytype(P, "All")
      Deep = core.querytype(P, "Deep")
      function roundtrip(st, value, what)
        local bytes = core.encode(st, value)
        local decoded, consumed = core.decode(st, bytes)
        eq(consumed, #bytes, (what or "value") .. " consumed")
        same(decoded, value, what)
        -- Packing is lossless up to the zero padding to whole groups of 8.
        local unpacked = core.unpack(core.pack(bytes))
        eq(#unpacked, (#bytes + 7) // 8 * 8, "unpacked size")
        eq(unpacked:sub(1, #bytes), bytes, "unpacked bytes")
        eq(select(2, core.decode(st, unpacked)), #bytes, "decode ignores padding")
        return bytes
      end
    )lua"),
              "");
  }
};

// The person reads as follows: 0300 announces three field words; 0000 sends name to a data chunk;
// 1c00 is 28, and 28 / 2 - 1 = 13 is the age; 0200 gives 0, which is false. Then comes the chunk,
// a four-byte length of 5 and the letters of Alice. All numbers are little-endian.
TEST_F(SprotoTest, PublishedVectors) {
  // The number array's chunk is 0x15 = 21 bytes: one byte for the width 4, then five integers of 4
  // bytes. For fpn, the word 0x0b skips (11 + 1) / 2 = 6 tags, 0 to 5, and 1.82 is stored as 182,
  // inline as (182 + 1) * 2 = 0x016e. In packing, the first byte of each group marks its non-zero
  // bytes: 08 00 00 00 03 00 02 00 has them at positions 0, 4 and 6, so the mark is 1 + 16 + 64 =
  // 0x51.
  EXPECT_EQ(Run(R"lua(
    eq(hex(core.encode(Person, { name = "Alice", age = 13, marital = false })),
       "030000001c000200050000000416c696365" and hex(unhex "03 00 00 00 1c 00 02 00 05 00 00 00 41 6c 69 63 65"),
       "person")
    eq(hex(core.encode(Data, { numbers = { 1, 2, 3, 4, 5 } })),
       hex(unhex "01 00 00 00 15 00 00 00 04 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00"),
       "numbers")
    eq(hex(core.encode(Data, { fpn = 1.82 })), "02000b006e01", "decimal")
    eq(hex(core.pack(unhex "08 00 00 00 03 00 02 00 19 00 00 00 aa 01 00 00")), "510803023119aa01", "pack")
    eq(hex(core.unpack(unhex "51 08 03 02 31 19 aa 01")), "0800000003000200190000" .. "00aa010000", "unpack")
    local decoded = core.decode(Data, unhex "02 00 0b 00 6e 01")
    eq(decoded.fpn, 1.82, "decimal decodes as a float")
    eq(hex(schema ""), "0000", "empty schema")
    assert(core.newproto(schema ""), "the empty schema loads")
  )lua"),
            "");
}

// Each row is a label followed by values that must survive encoding, decoding and packing. The
// integers lie around the points where the storage changes: 32766 is the largest inline value,
// since (32766 + 1) * 2 = 65534 still fits 16 bits, and 0x80000000 no longer fits a signed 4-byte
// integer. In byname the table key is the name field of the element, and in dict the key and value
// become the two fields of Pair.
TEST_F(SprotoTest, RoundTripsEveryTypeArrayMapAndNesting) {
  // The width check looks 17 bytes from the end because the array's chunk holds one width byte and
  // two integers of 8 bytes. Integer conversions are compared with same, which also compares
  // math.type, so getting 2.0 back for 2 would fail. The skip word 0x4f is 79 and passes over (79
  // + 1) / 2 = 40 tags. chain(64) is a root with 64 messages nested below it, the deepest that is
  // accepted.
  EXPECT_EQ(Run(R"lua(
    local cases = {
      { "inline integers", { i = 0 }, { i = 32766 } },
      { "chunked integers", { i = 32767 }, { i = -1 }, { i = 0x7fffffff }, { i = -0x80000000 },
        { i = 0x80000000 }, { i = math.maxinteger }, { i = math.mininteger } },
      { "scalars", { b = true, s = "text", bin = "\0\1\2\255", d = -0.5, dec = 3.25, far = 7 }, { b = false, s = "" } },
      { "negative decimal", { dec = -12.125 } },
      { "nesting", { person = { name = "p", children = { { name = "c", children = { { age = 70000 } } } } } } },
      { "integer arrays", { is = { 1, -2, 3 } }, { is = { 1, 1 << 40, -3 } }, { is = {} } },
      { "other arrays", { bs = { true, false, true }, ss = { "a", "", "ccc" }, ds = { 1.5, -2.25, 0.0 },
        decs = { 1.5, -0.5 }, people = { { name = "x" }, {} } } },
      { "empty arrays", { bs = {}, ss = {}, ds = {}, decs = {}, people = {} } },
      { "keyed array", { byname = { ann = { name = "ann", age = 3 }, bob = { name = "bob" } } } },
      { "map", { dict = { one = 1, two = 2, big = 1 << 40 } }, { dict = {} } },
      { "nothing", {} },
    }
    for _, case in ipairs(cases) do
      for k = 2, #case do roundtrip(All, case[k], case[1]) end
    end
    -- Integer arrays widen to 8 bytes for all elements once one needs it.
    eq(hex(core.encode(All, { is = { 1, 1 << 33 } }):sub(-17, -17)), "08", "wide array")
    -- Integral floats and numeric strings are integers; decoding gives integers back.
    local decoded = core.decode(All, core.encode(All, { i = 2.0, is = { "5", 6.0 } }))
    same(decoded, { i = 2, is = { 5, 6 } }, "integer conversions")
    -- Decoding into a given table keeps its other keys; the last argument is the result.
    local into = { keep = true }
    local result, consumed = core.decode(Person, core.encode(Person, { age = 4 }), into)
    eq(result, into, "decodes into the given table"); eq(into.keep, true, "other keys kept"); eq(into.age, 4, "age")
    -- A 64-level chain encodes and decodes; one more level is refused.
    local function chain(n) local t = { value = 0 } for i = 1, n do t = { next = t, value = i } end return t end
    roundtrip(Deep, chain(64), "64 levels")
    local ok, message = pcall(core.encode, Deep, chain(65))
    eq(ok, false, "65 levels"); assert(message:find("nested more than 64 levels"), message)
    -- Skipped tags: field 40 alone follows one skip word over tags 0 to 39.
    eq(hex(core.encode(All, { far = 1 })), "02004f000400", "skip word")
  )lua"),
            "");
}

// Messages are compared whole, so they must reach pcall without the position that Lua's error
// function puts before a string. The path names type, field and, for arrays, the element counted
// from 1.
TEST_F(SprotoTest, StrictTypesNameTheFieldAtFault) {
  // A schema and a type are different userdata and neither passes for the other. T is still held
  // by the script after deleteproto, so the module has to recognise it as stale and raise an error
  // instead of using it. Counting results with select tells "returned nothing" from "returned
  // nil". The string of 16 << 20 bytes fills the 16 MiB by itself, so the header and chunk length
  // around it push the message over the limit.
  EXPECT_EQ(Run(R"lua(
    local cases = {
      { Person, { age = 1.5 }, "Person.age is not an integer (Is a number)" },
      { Person, { age = "x" }, "Person.age is not an integer (Is a string)" },
      { Person, { marital = 1 }, "Person.marital is not a boolean (Is a number)" },
      { Person, { name = 5 }, "Person.name is not a string (Is a number)" },
      { Person, { children = "none" }, "Person.children is not a table (Is a string)" },
      { Person, { children = { {}, 3 } }, "Person.children[2] is not a table (Is a number)" },
      { Data, { numbers = { 1, 2, {} } }, "Data.numbers[3] is not an integer (Is a table)" },
      { Data, { doubles = { "x" } }, "Data.doubles[1] is not a number (Is a string)" },
      { Data, { fpn = {} }, "Data.fpn is not a number (Is a table)" },
    }
    for _, case in ipairs(cases) do
      local ok, message = pcall(core.encode, case[1], case[2])
      eq(ok, false, case[3]); eq(message, case[3], "message")
    end
    -- Types and schemas are checked: foreign, stale and missing ones are errors.
    local ok, message = pcall(core.encode, {}, {})
    eq(message, "Need a sproto_type object", "table as type")
    ok, message = pcall(core.decode, P, "")
    eq(message, "Need a sproto_type object", "schema as type")
    ok, message = pcall(core.querytype, Person, "Person")
    eq(message, "Need a sproto object", "type as schema")
    eq(select("#", core.querytype(P, "Nobody")), 0, "unknown type")
    -- A null type encodes to "" and decodes to nothing.
    eq(core.encode(nil, nil), "", "nil type"); eq(select("#", core.decode(nil, "x")), 0, "nil type decode")
    local other = core.newproto(schema ".T { a 0:integer }")
    local T = core.querytype(other, "T")
    core.deleteproto(other)
    ok, message = pcall(core.encode, T, { a = 1 })
    eq(message, "Need a sproto_type object", "type of a deleted schema")
    ok, message = pcall(core.deleteproto, other)
    eq(message, "Need a sproto object", "deleted twice")
    -- A big string is fine; past 16 MiB the message is refused.
    ok, message = pcall(core.encode, Person, { name = string.rep("x", 16 << 20) })
    eq(ok, false); assert(message:find("larger than 16 MiB"), message)
  )lua"),
            "");
}

// A protocol is looked up by name, which returns its tag first, or by tag, which returns its name
// first. The request and response types follow in both cases.
TEST_F(SprotoTest, ProtocolsDefaultsAndSlots) {
  // Two kinds of missing response must stay apart: ping declares "response nil" and yields a null
  // light userdata, which encodes to an empty string, while notify declares none and yields nil.
  // In the defaults, an array carries __array with its element's default or type name, and a
  // single message carries __type. Calling saveproto without an index uses slot 0. Slot 9 is valid
  // but empty and slot 16 is out of range, so their errors differ.
  EXPECT_EQ(Run(R"lua(
    local tag, request, response = core.protocol(P, "get")
    eq(tag, 1, "tag"); eq(request, Person, "request"); eq(response, Data, "response")
    local name, request2, response2 = core.protocol(P, 5)
    eq(name, "ping", "by tag"); eq(request2, Data, "ping request")
    eq(type(response2), "userdata", "response nil is a null light userdata")
    eq(core.encode(response2, nil), "", "and encodes as nothing")
    local _, _, none = core.protocol(P, "notify")
    eq(none, nil, "no response")
    eq(select("#", core.protocol(P, "absent")), 0, "unknown name")
    eq(select("#", core.protocol(P, 99)), 0, "unknown tag")
    same(core.default(All), {
      i = 0, b = false, s = "", bin = "", d = 0.0, dec = 0.0, person = { __type = "Person" },
      is = { __array = 0 }, bs = { __array = false }, ss = { __array = "" }, ds = { __array = 0.0 },
      decs = { __array = 0.0 }, people = { __array = "Person" }, byname = { __array = "Person" },
      dict = { __array = "Pair" }, far = 0 }, "defaults")
    core.saveproto(P, 3)
    eq(core.loadproto(3), P, "slot 3")
    core.saveproto(P)
    eq(core.loadproto(), P, "slot 0")
    eq(select(2, pcall(core.loadproto, 16)), "Invalid proto index 16", "out of range")
    eq(select(2, pcall(core.loadproto, 9)), "nil sproto at index 9", "empty slot")
  )lua"),
            "");
}

// Packing works on groups of 8 bytes. A group with no zero byte opens a run, written as ff, the
// number of groups less one, and the raw bytes. While a run is open, a group with 6 or more
// non-zero bytes joins it with its zeros included; a sparser one closes the run and is written
// with its own mark byte.
TEST_F(SprotoTest, PackingRunsOfDenseGroups) {
  // The mark has one bit per non-zero byte, so six leading ones give 3f and five give 1f. The
  // padding term adds 7 zeros to a 1-byte input and none to an empty one. In the long case the
  // first run takes 256 groups, 2 + 256 * 8 = 2050 bytes, so the second starts at 2051 and holds
  // the other 44, written as 2b = 43. The bad streams lack a run's count, most of a run's bytes,
  // or bytes that the mark promised.
  EXPECT_EQ(Run(R"lua(
    local full = string.rep("\1", 8)
    local six = "\1\1\1\1\1\1\0\0"
    local five = "\1\1\1\1\1\0\0\0"
    local cases = {
      { "", "" },
      { "\0\0\0\0\0\0\0\0", "00" },
      { "\5", "0105" },                                          -- a short last group is padded
      { full, "ff00" .. hex(full) },
      { full .. six, "ff01" .. hex(full .. six) },               -- 6 non-zero join the open run
      { six .. full, "3f010101010101" .. "ff00" .. hex(full) },  -- but do not open one
      { full .. five, "ff00" .. hex(full) .. "1f0101010101" },   -- 5 close it
    }
    for _, case in ipairs(cases) do
      eq(hex(core.pack(case[1])), case[2], "pack of " .. hex(case[1]))
      eq(core.unpack(unhex(case[2])), case[1] .. string.rep("\0", (8 - #case[1] % 8) % 8), "unpack of " .. case[2])
    end
    -- A run holds at most 256 groups.
    local long = core.pack(string.rep(full, 300))
    eq(hex(long:sub(1, 2)), "ffff", "first run"); eq(hex(long:sub(2051, 2052)), "ff2b", "second run")
    eq(core.unpack(long), string.rep(full, 300), "long round trip")
    for _, bad in ipairs { "\255", "\255\0\1\2", "\3\1", "\1" } do
      local ok, message = pcall(core.unpack, bad)
      eq(ok, false, hex(bad)); eq(message, "Invalid unpack stream", "message")
    end
  )lua"),
            "");
}

TEST_F(SprotoTest, DumpListsTypesAndProtocols) {
  // dumpproto writes to standard output, so the capture has to surround the call and end before
  // the checks.
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run("core.dumpproto(P)"), "");
  const std::string dump = testing::internal::GetCapturedStdout();
  // Lines are looked up one by one, so this test does not depend on their order. A keyed array and
  // a map both show key[0]; the word map tells them apart.
  for (const char* line : {"\tchildren (3) *Person\n", "\tdec (5) integer(3)\n", "\tbyname (13) *Person key[0]\n",
                           "\tdict (14) *Pair key[0] map\n", "\tbin (3) binary\n", "\tget (1) request:Person response:Data\n",
                           "\tping (5) request:Data response:nil\n", "\tnotify (7) request:Person response:(null)\n"}) {
    EXPECT_NE(dump.find(line), std::string::npos) << line << " in\n" << dump;
  }
  EXPECT_EQ(Run("local ok, message = pcall(core.dumpproto, {}) eq(message, 'Need a sproto object')"), "");
}

// The way the protocol's Lua half frames a request: a header message and the request message
// back to back, packed; the receiver decodes the header, then the rest after the bytes the
// header consumed.
TEST_F(SprotoTest, HeaderThenBodyFramingAndErrorsRaisedByMetamethods) {
  // decode returns the bytes it consumed, and size + 1 is where the body begins. This holds
  // because header and body were packed together: padding can follow only the body. Session 70000
  // does not fit inline, so the header has a data chunk and its size cannot be taken as fixed. The
  // error raised by __index is a table and must arrive as that same table. The later decodes show
  // that an error thrown out of the middle of an encode or decode leaves the module usable.
  EXPECT_EQ(Run(R"lua(
    local Header = core.querytype(core.newproto(schema ".package { type 0:integer session 1:integer }"), "package")
    local tag, request = core.protocol(P, "get")
    local wire = core.pack(core.encode(Header, { type = tag, session = 70000 }) ..
                           core.encode(request, { name = "Zoe", children = { { age = 1 } } }))
    local bin = core.unpack(wire)
    local header_tmp = {}
    local header, size = core.decode(Header, bin, header_tmp)
    eq(header, header_tmp, "header table"); eq(header.type, 1, "type"); eq(header.session, 70000, "session")
    local name, request2 = core.protocol(P, header.type)
    eq(name, "get", "protocol by tag")
    same(core.decode(request2, bin:sub(size + 1)), { name = "Zoe", children = { { age = 1 } } }, "body")
    -- A metamethod's error reaches the caller unchanged, and the module keeps working.
    local trap = setmetatable({}, { __index = function(_, key) error({ field = key }) end })
    local ok, err = pcall(core.encode, Person, trap)
    eq(ok, false); eq(err.field, "name", "error object from __index")
    local sealed = setmetatable({}, { __newindex = function() error("sealed") end })
    ok, err = pcall(core.decode, Person, core.encode(Person, { age = 1 }), sealed)
    eq(ok, false); assert(err:find("sealed"), err)
    eq(core.decode(Person, core.encode(Person, { age = 2 })).age, 2, "still working")
  )lua"),
            "");
}

// Damaged messages and schemas: every row is refused with the module's error, never a crash.
TEST_F(SprotoTest, MalformedMessagesAndSchemasAreRefused) {
  // The hex rows reach their field through a skip word: 0d is 13 and skips 7 tags, 09 skips 5, and
  // 17 is 23 and skips 12, landing on is, dec and people. In the people row the 4-byte chunk is
  // used up by an element length of 1, with no byte left for the element. For damaged schemas
  // newproto returns no values instead of raising an error. The patched ones are first compared
  // with their originals, since a pattern that matched nothing would leave a valid schema behind.
  EXPECT_EQ(Run(R"lua(
    local good = core.encode(All, { s = "hello", is = { 1, 2 }, person = { name = "n" }, bs = { true },
                                    dict = { k = 1 }, byname = { x = { name = "x" } } })
    local bad = {
      "", "\1", good:sub(1, 5), good:sub(1, #good - 1),
      "\1\0\0\0\255\255\0\0",                -- chunk longer than the message
      "\1\0\0\0",                            -- data word without its chunk
      unhex "02 00 0d 00 00 00 04 00 00 00 03 01 02 03",  -- integer array of width 3 (tag 7)
      "\2\0\3\0\4\0",                        -- a string given inline (tag 2)
      unhex "02 00 09 00 00 00 03 00 00 00 ff ff ff",  -- decimal of 3 bytes (tag 5)
      unhex "02 00 17 00 00 00 04 00 00 00 01 00 00 00",  -- struct array element past the chunk
    }
    for i, bytes in ipairs(bad) do
      local ok, message = pcall(core.decode, All, bytes)
      eq(ok, false, "message " .. i .. " " .. hex(bytes)); eq(message, "decode error", "message " .. i)
    end
    -- A message in a userdata is read with its size, never past the userdata.
    local box = io.tmpfile()  -- any full userdata: its block is smaller than the size asked
    local ok, message = pcall(core.decode, All, box, 1 << 20)
    eq(ok, false); assert(message:find("size past the userdata"), message)
    box:close()
    -- Every truncation of a good message is refused or decodes a prefix without crashing.
    for n = 0, #good - 1 do pcall(core.decode, All, good:sub(1, n)) end
    -- The compiler refuses bad keys itself, so those binaries are good ones patched: A.x's
    -- key word 0 (y) becomes 1 (z, an array); the map key B.a's type integer becomes double.
    local keyed = schema ".A { x 0:*B(y) } .B { y 0:integer z 1:*integer }"
    local arrayKey = keyed:gsub("\6\0\0\0\1\0\4\0\2\0\4\0\2\0", "\6\0\0\0\1\0\4\0\2\0\4\0\4\0")
    local map = schema ".A { m 0:*B() } .B { a 0:integer b 1:integer }"
    local doubleKey = map:gsub("\4\0\0\0\2\0\1\0\2\0\1\0\0\0a", "\4\0\0\0\8\0\1\0\2\0\1\0\0\0a")
    assert(core.newproto(keyed) and core.newproto(map), "the unpatched schemas load")
    assert(arrayKey ~= keyed and doubleKey ~= map, "patched")
    local brokenSchemas = { "\1", "\1\0\0\0\9\0\0\0", schema(".A { x 0:integer }"):sub(1, -2),
                            arrayKey, doubleKey }
    for i, binary in ipairs(brokenSchemas) do
      eq(select("#", core.newproto(binary)), 0, "schema " .. i)
    end
  )lua"),
            "");
}

}  // namespace
}  // namespace Korvel::Testing
