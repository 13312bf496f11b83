// The programs installed beside korvel (korvel-serve, korvel-run): found next to the running
// program, and executed in its place with a command's arguments.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command.h"

namespace korvel_cli {

// `program` in the folder of the running program. Throws CommandError when that folder
// cannot be found.
inline std::filesystem::path SiblingProgram(const std::string& program) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw CommandError("cannot find the korvel program: " + error.message());
  return self.parent_path() / program;
}

// Replaces this process with `program ("korvel" command arguments...)`; returns only by
// throwing CommandError when it cannot be run.
inline void ExecSibling(const std::string& program, const std::string& command,
                        const std::vector<std::string>& arguments) {
  const std::string path = SiblingProgram(program).string();
  std::vector<std::string> words{"korvel", command};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  throw CommandError("cannot run " + path + ": " + std::strerror(errno));
}

// The set-up of a command run by a sibling program: every argument, --help too, goes to it.
inline CommandSetup ForwardTo(std::string program, std::string command) {
  return [program, command](CLI::App& app) -> CommandAction {
    app.prefix_command();
    app.set_help_flag();
    return [&app, program, command] {
      ExecSibling(program, command, app.remaining());
      return kExitFailure;
    };
  };
}

}  // namespace korvel_cli
