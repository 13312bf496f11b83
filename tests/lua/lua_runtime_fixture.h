// A fresh world with the system's Lua environment: a Runtime, the bindings installed, the
// LuaManager instance, and an in-memory script loader. Steps frames at 1/60 s.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "core/launch/install.h"
#include "engine/console.h"
#include "engine/runtime.h"
#include "lua/lua_manager.h"

namespace Korvel::Testing {

// A loader over in-memory files.
class MemoryLoader : public LuaLoader {
 public:
  std::map<std::string, std::string> files;

 protected:
  std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& filePath) override {
    auto found = files.find(filePath);
    if (found == files.end()) return std::nullopt;
    return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
  }
};

// Runs code in the environment of the current LuaManager: the script helpers of the fixture
// below, for fixtures that make their world their own way.
struct ScriptCalls {
  static LuaEnvironment& Env() { return *LuaManager::Instance()->LuaEnv(); }
  static void Run(const std::string& code) { Env().DoString(code, "test"); }
  template <typename T>
  static T Global(const std::string& name) {
    return Env().Global().Get<T>(name);
  }
  // The Lua error `code` raises, or "no error".
  static std::string ErrorOf(const std::string& code) {
    try {
      Run(code);
    } catch (const LuaBind::LuaError& error) {
      return error.what();
    }
    return "no error";
  }
};

class LuaRuntimeTest : public ::testing::Test, protected ScriptCalls {
 protected:
  using ScriptCalls::Run;  // not the test's own Run
  void SetUp() override {
    InstallSystem();
    Engine::Console::ClearEntries();
    runtime = std::make_unique<Engine::Runtime>();
    manager = LuaManager::Instance().Get();
    ASSERT_NE(manager, nullptr);
    AddLoader();
  }
  void TearDown() override { runtime.reset(); }

  void AddLoader() {
    loader = std::make_shared<MemoryLoader>();
    loader->AddSearchPath("Scripts");
    loader->AddSearchPath("Scripts/Shared");
    manager->AddLoader(loader);
  }
  void Steps(int frames) {
    for (int n = 0; n < frames; ++n) runtime->Step();
  }
  // Every console error entry so far, joined by newlines.
  static std::string ConsoleErrors() {
    std::string text;
    for (const auto& entry : Engine::Console::Entries()) {
      if (entry.kind == Engine::ConsoleEntryKind::Error) text += entry.text + "\n";
    }
    return text;
  }

  std::unique_ptr<Engine::Runtime> runtime;
  LuaManager* manager = nullptr;
  std::shared_ptr<MemoryLoader> loader;
};

}  // namespace Korvel::Testing
