// Runs the build's korvel binary as a user would, for the tests of the CLI's commands.
// A test program that includes this is set up with korvel_uses_tool() in CMake, which
// builds korvel first and passes its path as KORVEL_EXECUTABLE.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace Korvel::Testing {

struct ToolRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `korvel <arguments>` (shell words) run in `workDir` with an empty standard input; both
// output streams are captured through files in `workDir`. A `launcher` (shell words, such as
// "env X=1") runs the program with its arguments.
inline ToolRun RunKorvel(const std::string& arguments, const std::filesystem::path& workDir,
                         const std::string& launcher = "") {
  const auto out = workDir / "korvel.stdout", err = workDir / "korvel.stderr";
  const std::string command = "cd '" + workDir.string() + "' && " + launcher +
                              " '" KORVEL_EXECUTABLE "' " + arguments + " </dev/null >'" +
                              out.string() + "' 2>'" + err.string() + "'";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
}

}  // namespace Korvel::Testing
