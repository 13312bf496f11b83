// korvel serve: hands the command with all of its arguments (--help too) to korvel-serve, the
// program beside this one that runs it (serve/serve.cpp; see serve_command.h for why).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command.h"
#include "serve_command.h"

namespace korvel_cli {
namespace {

int RunServeProgram(const std::vector<std::string>& arguments) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw CommandError("cannot find the korvel program: " + error.message());
  const std::string program = (self.parent_path() / kServeProgram).string();
  std::vector<std::string> words{"korvel", "serve"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  throw CommandError("cannot run " + program + ": " + std::strerror(errno));
}

CommandRegistration registration{
    "serve", kServeDescription, [](CLI::App& app) -> CommandAction {
      app.prefix_command();
      app.set_help_flag();
      return [&app] { return RunServeProgram(app.remaining()); };
    }};

}  // namespace
}  // namespace korvel_cli
