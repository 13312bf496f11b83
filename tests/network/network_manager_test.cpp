/*
 * Runs the network manager against in-process session servers and checks which events reach native
 * subscribers and the Lua dispatch function, and in what order. Sending and connecting are asked
 * for on the test's thread, the transport works on threads of its own, and the resulting events
 * wait until the runtime steps a frame. The tests therefore either step frames until a condition
 * holds, or sleep without stepping so that several events land in one frame. Within a connection
 * event, native subscribers run before the script function.
 */
#include "network/network_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/console.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "lua/bind/engine_bind.h"
#include "lua/bind/state.h"
#include "network/network_bind.h"
#include "network/session_server.h"
#include "network/support/test_peers.h"

namespace Korvel {
namespace {

using namespace std::chrono_literals;
using Network::SessionServer;
using Network::SessionServerOptions;

TEST(NetworkManagerAddress, PrefersTheFirstIPv6Address) {
  struct Case {
    std::vector<std::string> addresses;
    std::string expected;
  };
  const Case cases[] = {
      {{"127.0.0.1", "::1"}, "::1"},
      {{"10.0.0.1", "fe80::1", "::2"}, "fe80::1"},
      {{"::1", "127.0.0.1"}, "::1"},
      {{"192.168.1.2", "10.0.0.1"}, "192.168.1.2"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NetworkManager::PreferIPv6(c.addresses), c.expected) << c.addresses.size();
  }
}

TEST(NetworkManagerAddress, ResolvesLiteralsAndNamesAndFailsOnUnknownNames) {
  EXPECT_EQ(NetworkManager::GetIPAddress("127.0.0.1"), "127.0.0.1");
  EXPECT_EQ(NetworkManager::GetIPAddress("::1"), "::1");
  EXPECT_FALSE(NetworkManager::GetIPAddress("localhost").empty());
  // The .invalid top-level domain is reserved, so this name cannot come to exist in public DNS.
  EXPECT_THROW(NetworkManager::GetIPAddress("no-such-host.invalid"), std::runtime_error);
}

// A manager on a fresh world, with a Lua function as its dispatch that writes every call
// into the global list `calls` as "true", "false", "reuse" or "data:<bytes>".
class NetworkManagerTest : public ::testing::Test {
 protected:
  NetworkManagerTest() {
    // Console entries are shared by the whole process, and errors left by an earlier test would
    // spoil the counts from ErrorLines().
    Engine::Console::ClearEntries();
    L = LuaBind::NewState();
    manager = NetworkManager::Instance();
    SetRecordingDispatch();
  }
  ~NetworkManagerTest() override {
    // The manager goes first because its LuaDispatch refers to a function in `L`, which must still
    // be open when that is released. The check covers a test that has destroyed the manager
    // itself.
    if (manager) Engine::Object::DestroyImmediate(&manager->sceneObject());
    LuaBind::CloseState(L);
  }

  void SetRecordingDispatch() {
    // Running the chunk again also empties `calls`. select('#', ...) tells a call without
    // arguments from one that passes nil. The call is recorded before the optional error is
    // raised, so a failing call still shows up in the list.
    LuaBind::RunChunk(L, R"(
      calls = {}
      return function(...)
        local n, arg = select('#', ...), ...
        if n == 0 then calls[#calls + 1] = "reuse"
        elseif type(arg) == "string" then calls[#calls + 1] = "data:" .. arg
        else calls[#calls + 1] = tostring(arg) end
        if fail_on_data and type(arg) == "string" then error("script failed") end
      end)", "dispatch", 1);
    manager->LuaDispatch = LuaBind::LuaFunction(L, -1);
    // The chunk leaves its one result on the stack; popping it keeps the stack level, and
    // LuaDispatch keeps the function alive from here on.
    lua_pop(L, 1);
  }

  std::vector<std::string> Calls() {
    lua_getglobal(L, "calls");
    std::vector<std::string> out;
    const auto n = luaL_len(L, -1);
    for (lua_Integer i = 1; i <= n; ++i) {
      lua_geti(L, -1, i);
      // The text is read as a C string and ends at the first zero byte, so this suits text without
      // one; the binding test reads its data with a length instead.
      out.emplace_back(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
  }

  // The received data of the calls so far, joined.
  std::string Received() {
    std::string out;
    for (const auto& call : Calls()) {
      // Chunk borders are up to the transport, so "ping" may come as one call or several. The
      // prefix of five characters is cut off before joining.
      if (call.rfind("data:", 0) == 0) out += call.substr(5);
    }
    return out;
  }

  // Steps frames until `done` holds or the time is up.
  bool StepUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the first frame, so one that already holds steps nothing.
    // Frames run on the calling thread, which makes it fine for conditions to read the Lua state.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      runtime.Step();
      std::this_thread::sleep_for(200us);
    }
    return true;
  }
  void StepFor(std::chrono::milliseconds duration) {
    // The condition stays false, so this runs for the full time. Tests use it after the expected
    // events to give a surplus one the chance to appear.
    StepUntil([] { return false; }, duration);
  }

  static std::vector<std::string> ErrorLines() {
    std::vector<std::string> lines;
    for (const auto& entry : Engine::Console::Entries()) {
      if (entry.kind == Engine::ConsoleEntryKind::Error) lines.push_back(entry.text);
    }
    return lines;
  }

  // As a member it exists before the constructor body asks for the manager instance, and it is
  // destroyed after the destructor body has removed the manager.
  Engine::Runtime runtime;
  lua_State* L = nullptr;
  Engine::Ref<NetworkManager> manager;
  // Connection events as seen by C++ subscribers, to compare with what the script recorded.
  std::vector<bool> native;
};

TEST_F(NetworkManagerTest, RefusedConnectionIsOneFalseCallToEach) {
  manager->OnConnected.Add([this](bool connected) { native.push_back(connected); });
  manager->Connect("127.0.0.1", Network::Testing::UnusedPort());
  EXPECT_TRUE(Calls().empty()) << "events come in a later frame";
  ASSERT_TRUE(StepUntil([&] { return !Calls().empty(); }));
  // A second report of the same failure would arrive in this time and break the exact comparisons
  // below.
  StepFor(50ms);
  EXPECT_EQ(Calls(), std::vector<std::string>{"false"});
  EXPECT_EQ(native, std::vector<bool>{false});
}

TEST_F(NetworkManagerTest, EchoOverIPv6WithOneCallPerEventInOrder) {
  SessionServerOptions options;
  options.bindAddress = "::1";
  SessionServer server(options);
  manager->OnConnected.Add([this](bool connected) { native.push_back(connected); });
  manager->Send({});  // nothing on the wire
  // Sent before there is a connection: the data is kept and goes out once the session stands.
  manager->Send(Network::ToBytes("ping"));
  manager->Connect("::1", server.Port());
  EXPECT_EQ(manager->Address(), "::1");
  ASSERT_TRUE(StepUntil([&] { return Received() == "ping"; }));
  manager->Disconnect();
  ASSERT_TRUE(StepUntil([&] { return Calls().size() == 3; }));
  StepFor(30ms);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"true", "data:ping", "false"}));
  EXPECT_EQ(native, (std::vector<bool>{true, false}));
  // Four bytes are "ping" alone, so the empty send added nothing.
  EXPECT_EQ(server.ReceivedBytes(), 4);
}

TEST_F(NetworkManagerTest, UnresolvableHostFailsOnTheCallerAndKeepsTheAddress) {
  SessionServer server({});
  manager->Connect("127.0.0.1", server.Port());
  // The name is resolved on the calling thread before the address and port are stored, so the
  // throw leaves both as they were and the connection in progress goes on.
  EXPECT_THROW(manager->Connect("no-such-host.invalid", 1), std::runtime_error);
  EXPECT_EQ(manager->Address(), "127.0.0.1");
  EXPECT_EQ(manager->Port(), server.Port());
  ASSERT_TRUE(StepUntil([&] { return !Calls().empty(); }));
  StepFor(30ms);
  EXPECT_EQ(Calls(), std::vector<std::string>{"true"}) << "only the first connect was queued";
}

TEST_F(NetworkManagerTest, DispatchErrorsAreLoggedPerEventAndTheRestStillDispatched) {
  SessionServer server({});
  manager->OnConnected.Add([this](bool connected) { native.push_back(connected); });
  manager->Connect("127.0.0.1", server.Port());
  manager->Send(Network::ToBytes("abc"));
  ASSERT_TRUE(StepUntil([&] { return Received() == "abc"; }));

  // A script function that fails on data: the failure is logged, the disconnect after it in
  // the same frame still reaches the script.
  luaL_dostring(L, "fail_on_data = true");
  manager->Send(Network::ToBytes("x"));
  std::this_thread::sleep_for(50ms);  // the echo is waiting in the transport
  // No frame is stepped between the send and this point, so the echo and the disconnect are both
  // waiting when the single Step() below runs.
  manager->Disconnect();
  std::this_thread::sleep_for(50ms);
  runtime.Step();
  // "data:x" is listed although its call failed, because the script records first and raises the
  // error afterwards.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"true", "data:abc", "data:x", "false"}));
  ASSERT_EQ(ErrorLines().size(), 1u);
  EXPECT_NE(ErrorLines()[0].find("script failed"), std::string::npos) << ErrorLines()[0];

  // Unset: each event is one error line and has no other effect; native subscribers are
  // still told of the connection events.
  Engine::Console::ClearEntries();
  // An empty function unsets the dispatch. The reconnect and the echo of "y" then give one error
  // line each, two in all.
  manager->LuaDispatch = {};
  manager->Reconnect();
  manager->Send(Network::ToBytes("y"));
  ASSERT_TRUE(StepUntil([&] { return ErrorLines().size() == 2; }));
  StepFor(30ms);
  EXPECT_EQ(ErrorLines().size(), 2u) << "connected and one data chunk";
  for (const auto& line : ErrorLines()) {
    EXPECT_NE(line.find("LuaDispatch is not set"), std::string::npos) << line;
  }
  // The last true comes from the reconnect, made while no script function was set; the list of
  // script calls stays at four.
  EXPECT_EQ(native, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(Calls().size(), 4u);
}

TEST_F(NetworkManagerTest, ReconnectAfterADropResumesTheSessionWithoutGapOrRepetition) {
  SessionServerOptions options;
  // The server drops the connection after five received bytes, in the middle of the 11 of "hello
  // world".
  options.dropAfter = {5};
  SessionServer server(options);
  manager->Connect("127.0.0.1", server.Port());
  manager->Send(Network::ToBytes("hello world"));
  // The empty check has to come first, as back() on an empty vector is undefined.
  ASSERT_TRUE(StepUntil([&] { return !Calls().empty() && Calls().back() == "false"; }));
  EXPECT_EQ(server.Drops(), 1);
  manager->Reconnect();
  ASSERT_TRUE(StepUntil([&] { return Received() == "hello world"; }));
  StepFor(30ms);
  EXPECT_EQ(Received(), "hello world");
  // Five bytes before the drop and six after make 11; a higher count would mean that resent bytes
  // were taken twice.
  EXPECT_EQ(server.ReceivedBytes(), 11);
  EXPECT_EQ(server.Sessions(), 1) << "the same session carried on";
  int connects = 0;
  for (const auto& call : Calls()) connects += call == "true" ? 1 : 0;
  EXPECT_EQ(connects, 2);
}

TEST_F(NetworkManagerTest, ResetDuringAConnectionClosesItSilentlyAndStartsANewSession) {
  SessionServer server({});
  manager->Connect("127.0.0.1", server.Port());
  manager->Send(Network::ToBytes("a"));
  ASSERT_TRUE(StepUntil([&] { return Received() == "a"; }));
  // Added after the first connection was reported, so `native` stays empty unless the reset fails
  // to remove the subscriber.
  manager->OnConnected.Add([this](bool connected) { native.push_back(connected); });
  const int threads = Network::Testing::ThreadCount();

  manager->Reset();
  EXPECT_FALSE(manager->LuaDispatch);
  EXPECT_TRUE(manager->OnConnected.Empty());
  // The count was taken with a live connection, so an equal count means that the old pair of
  // threads has gone and a new pair has taken its place. The helper waits, since threads may take
  // a moment to disappear.
  EXPECT_EQ(Network::Testing::ThreadCountOnceDown(threads), threads) << "the old worker and io thread ended";
  // The reset cleared the script function, and without a new one `calls` would stay empty whatever
  // was dispatched.
  SetRecordingDispatch();
  StepFor(50ms);
  EXPECT_TRUE(Calls().empty()) << "the closed connection is not reported";

  manager->Connect("127.0.0.1", server.Port());
  manager->Send(Network::ToBytes("b"));
  ASSERT_TRUE(StepUntil([&] { return Received() == "b"; }));
  EXPECT_EQ(server.Sessions(), 2) << "a new-session request after the reset";
  EXPECT_TRUE(native.empty());
}

TEST_F(NetworkManagerTest, ResetFromAHandlerEndsTheFramesDispatchQuietly) {
  SessionServer server({});
  manager->Connect("127.0.0.1", server.Port());
  manager->Send(Network::ToBytes("data in the same frame"));
  // The handler resets the manager from inside its own dispatch, so the frame has to cope with its
  // subscriber list and waiting events vanishing while it runs.
  manager->OnConnected.Add([this](bool) { manager->Reset(); });
  std::this_thread::sleep_for(100ms);  // the connection and the echo wait for one frame
  runtime.Step();
  EXPECT_TRUE(Calls().empty()) << "the handler ran first and reset the script function";
  EXPECT_TRUE(ErrorLines().empty()) << "the old connection's data is not dispatched";
  EXPECT_TRUE(manager->OnConnected.Empty());
}

TEST_F(NetworkManagerTest, OneInstanceWhoseDestructionEndsItsThreads) {
  EXPECT_EQ(NetworkManager::Instance(), manager);
  EXPECT_EQ(manager->sceneObject().Name(), "Korvel.NetworkManager (Singleton)");
  SessionServer server({});
  manager->Connect("127.0.0.1", server.Port());
  ASSERT_TRUE(StepUntil([&] { return !Calls().empty(); }));
  const int before = Network::Testing::ThreadCount();
  // Destruction waits for the threads: the count is read straight afterwards, without a grace
  // period, and is already two lower.
  Engine::Object::DestroyImmediate(&manager->sceneObject());
  // The reference turns false once its object is destroyed, which the fixture's destructor relies
  // on.
  EXPECT_FALSE(manager);
  EXPECT_EQ(Network::Testing::ThreadCount(), before - 2) << "the worker and the io thread ended";
}

// The script's side: the bound class, its dispatch property and its OnConnected event.
TEST_F(NetworkManagerTest, ScriptsConnectSendAndReceiveThroughTheBinding) {
  SessionServer server({});
  LuaBind::BindEngine(L);
  Network::BindNetwork(L);
  lua_pushinteger(L, server.Port());
  lua_setglobal(L, "port");
  // In the raw string \0 reaches Lua as two characters, and Lua turns them into one zero byte. The
  // data is thus 10 bytes long and shows that the binding passes lengths, not C strings.
  LuaBind::RunChunk(L, R"(
    local nm = Korvel.NetworkManager.Instance
    got, events = "", {}
    local function dispatch(arg)
      if type(arg) == "string" then got = got .. arg else events[#events + 1] = tostring(arg) end
    end
    nm.LuaDispatch = dispatch
    assert(nm.LuaDispatch == dispatch)
    nm.OnConnected:Add(function(connected) native = connected end)
    assert(Korvel.NetworkManager.GetIPAddress("::1") == "::1")
    nm:Connect("127.0.0.1", port)
    nm:Send("hi \0 there")
  )", "script");
  // Reads a global with its length, so zero bytes survive. A value that is neither string nor
  // number gives an empty string, and the pop keeps the stack level.
  const auto global = [&](const char* name) {
    lua_getglobal(L, name);
    std::size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    std::string value = text ? std::string(text, size) : std::string();
    lua_pop(L, 1);
    return value;
  };
  ASSERT_TRUE(StepUntil([&] { return global("got").size() == 10; }));
  EXPECT_EQ(global("got"), std::string("hi \0 there", 10));
  // One connection event must have reached the dispatch function and the OnConnected subscriber
  // alike. Assigning nil then unsets the property, which the C++ side sees as an empty function.
  LuaBind::RunChunk(L, R"(
    assert(events[1] == "true" and #events == 1, table.concat(events, ","))
    assert(native == true)
    Korvel.NetworkManager.Instance.LuaDispatch = nil
    assert(Korvel.NetworkManager.Instance.LuaDispatch == nil)
  )", "check");
  EXPECT_FALSE(manager->LuaDispatch);
}

}  // namespace
}  // namespace Korvel
