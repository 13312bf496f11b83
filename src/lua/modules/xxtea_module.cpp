// "xxtea": encrypt and decrypt over Lua strings; both answer "" for empty input and a failed
// decrypt gives "" too.
#include "lua/modules/builtin_modules.h"
#include "lua/modules/xxtea.h"

namespace Korvel::Lua {

namespace {

int Crypt(lua_State* L, bool encrypt) {
  std::size_t size = 0;
  const char* data = luaL_checklstring(L, 1, &size);
  std::size_t keySize = 0;
  const char* keyText = luaL_checklstring(L, 2, &keySize);
  if (size == 0) {
    lua_pushliteral(L, "");
    return 1;
  }
  const Xxtea::Key key = Xxtea::MakeKey(std::string_view(keyText, keySize));
  const std::string_view input(data, size);
  // The words are worked on in a userdata, which is aligned and owned by Lua.
  const std::size_t words = encrypt ? Xxtea::EncryptedSize(size) / 4 : (size + 3) / 4;
  auto* work = static_cast<std::uint32_t*>(lua_newuserdatauv(L, words * 4, 0));
  if (encrypt) {
    Xxtea::Encrypt(input, key, work);
    lua_pushlstring(L, reinterpret_cast<const char*>(work), words * 4);
    return 1;
  }
  const std::ptrdiff_t length = Xxtea::Decrypt(input, key, work);
  if (length < 0) {
    lua_pushliteral(L, "");
  } else {
    lua_pushlstring(L, reinterpret_cast<const char*>(work), static_cast<std::size_t>(length));
  }
  return 1;
}

int Encrypt(lua_State* L) { return Crypt(L, true); }
int Decrypt(lua_State* L) { return Crypt(L, false); }

}  // namespace

int OpenXxtea(lua_State* L) {
  static const luaL_Reg kFunctions[] = {{"encrypt", Encrypt}, {"decrypt", Decrypt}, {nullptr, nullptr}};
  luaL_newlib(L, kFunctions);
  return 1;
}

}  // namespace Korvel::Lua
