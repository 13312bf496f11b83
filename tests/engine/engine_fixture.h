// Shared pieces of the engine tests: a fixture that starts a fresh world for every test, and a
// component that writes each lifecycle hook it receives into a log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/console.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/time.h"

namespace Engine::Testing {

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() { Console::ClearEntries(); }

  // Runs `frames` frames of the fixed frame time.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) runtime.Step();
  }
  // The texts of the console entries of that kind, oldest first.
  static std::vector<std::string> ConsoleTexts(ConsoleEntryKind kind = ConsoleEntryKind::Error) {
    std::vector<std::string> texts;
    for (const auto& entry : Console::Entries()) {
      if (entry.kind == kind) texts.push_back(entry.text);
    }
    return texts;
  }

  // Declared before the runtime: components that write to it go with the runtime.
  std::vector<std::string> log;
  Runtime runtime;
};

// Writes "<label>.<Hook>" for every hook into `log`.
class Recorder : public Component {
 public:
  Recorder(std::vector<std::string>& log, std::string label)
      : log_(&log), label_(std::move(label)) {}

 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnApplicationQuit() override { Note("OnApplicationQuit"); }

 private:
  void Note(const char* hook) { log_->push_back(label_ + "." + hook); }
  std::vector<std::string>* log_;
  std::string label_;
};

}  // namespace Engine::Testing
