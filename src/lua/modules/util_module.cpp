// "korvel.util.c": digests, Base64, UTF-8 length and substring, a millisecond clock.
#include <chrono>
#include <cstdint>
#include <exception>
#include <span>

#include "base/base64.h"
#include "base/hex.h"
#include "crypto/digest.h"
#include "lua/modules/builtin_modules.h"
#include "lua/modules/utf8_text.h"

namespace Korvel::Lua {

namespace {

// The view points into the Lua string, zero bytes included, so it holds only while that value
// stays on the stack. A number argument is converted to a string in place.
std::string_view CheckText(lua_State* L, int index) {
  std::size_t size = 0;
  const char* data = luaL_checklstring(L, index, &size);
  return {data, size};
}

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The digest's objects are gone before any Lua call that may raise an error.
int PushDigest(lua_State* L, Crypto::DigestAlgorithm algorithm) {
  const std::string_view text = CheckText(L, 1);
  // Two hex digits per digest byte, in a plain array that an error jump can skip without leaking.
  char hex[2 * Crypto::kMaxDigestSize];
  std::size_t size = 0;
  try {
    const auto digest = Crypto::ComputeDigest(algorithm, AsBytes(text));
    ToHexInto(digest, hex);
    size = 2 * digest.size();
  } catch (const std::exception&) {
    // Size 0 doubles as the failure mark, so the Lua error is raised after the handler has ended
    // and the exception object is gone.
    size = 0;
  }
  if (size == 0) return luaL_error(L, "digest failed");
  lua_pushlstring(L, hex, size);
  return 1;
}

int Md5(lua_State* L) { return PushDigest(L, Crypto::DigestAlgorithm::MD5); }
int Sha1(lua_State* L) { return PushDigest(L, Crypto::DigestAlgorithm::SHA1); }

int Base64Encode(lua_State* L) {
  const std::string_view bytes = CheckText(L, 1);
  luaL_Buffer buffer;
  const std::size_t size = Base64EncodedSize(bytes.size());
  Base64EncodeInto(AsBytes(bytes), luaL_buffinitsize(L, &buffer, size));
  luaL_pushresultsize(&buffer, size);
  return 1;
}

int Base64Decode(lua_State* L) {
  const std::string_view text = CheckText(L, 1);
  luaL_Buffer buffer;
  char* out = luaL_buffinitsize(L, &buffer, Base64MaxDecodedSize(text.size()));
  std::size_t badAt = 0;
  const auto size = Base64DecodeInto(text, reinterpret_cast<std::uint8_t*>(out), badAt);
  if (!size) {
    // Drops whatever the buffer may have put on the stack before the two results are pushed.
    lua_settop(L, 1);
    lua_pushnil(L);
    // badAt counts from 0, Lua positions from 1.
    lua_pushfstring(L, "invalid Base64 at byte %d", static_cast<int>(badAt + 1));
    return 2;
  }
  // The buffer was sized for the longest possible result; only the bytes really decoded become the
  // string.
  luaL_pushresultsize(&buffer, *size);
  return 1;
}

int Utf8Length(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(Utf8::Length(CheckText(L, 1))));
  return 1;
}

int Utf8Valid(lua_State* L) {
  lua_pushboolean(L, Utf8::IsValid(CheckText(L, 1)));
  return 1;
}

// Character positions as string.sub takes them: 1-based, negative from the end, clamped.
int Utf8Sub(lua_State* L) {
  const std::string_view text = CheckText(L, 1);
  const lua_Integer first = luaL_optinteger(L, 2, 1);
  const lua_Integer last = luaL_optinteger(L, 3, -1);
  const auto length = static_cast<lua_Integer>(Utf8::Length(text));
  const auto absolute = [length](lua_Integer position) {
    if (position >= 0) return position;
    // With 5 characters, -2 becomes 4 and -9 becomes 0. A start of 0 is then raised to 1, while an
    // end of 0 leaves the range empty.
    return position < -length ? 0 : length + position + 1;
  };
  lua_Integer from = absolute(first);
  lua_Integer to = absolute(last);
  if (from < 1) from = 1;
  if (to > length) to = length;
  if (from > to) {
    lua_pushliteral(L, "");
    return 1;
  }
  // Here 1 <= from <= to <= length. The second walk starts at begin, so it counts only the
  // characters wanted: for "aéb" with from and to both 2, begin is 1 and end is 1 + 2 = 3.
  const std::size_t begin = Utf8::OffsetOf(text, static_cast<std::size_t>(from - 1));
  const std::size_t end = begin + Utf8::OffsetOf(text.substr(begin), static_cast<std::size_t>(to - from + 1));
  lua_pushlstring(L, text.data() + begin, end - begin);
  return 1;
}

int Millis(lua_State* L) {
  // A steady clock does not jump when the system time is set, but its starting point is
  // unspecified, so only differences between two readings mean anything.
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  lua_pushinteger(L, static_cast<lua_Integer>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
  return 1;
}

}  // namespace

int OpenUtil(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"md5", Md5},
      {"sha1", Sha1},
      {"base64_encode", Base64Encode},
      {"base64_decode", Base64Decode},
      {"utf8_len", Utf8Length},
      {"utf8_valid", Utf8Valid},
      {"utf8_sub", Utf8Sub},
      {"millis", Millis},
      {nullptr, nullptr},
  };
  luaL_newlib(L, kFunctions);
  return 1;
}

}  // namespace Korvel::Lua
