// korvel: the one command-line front end of the system.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <string>

#include "command.h"
#include "engine/console.h"

namespace korvel_cli {

std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

namespace {

// "korvel", or "korvel tables build": the deepest command the arguments reached, so a usage
// message names the command whose help explains it.
std::string ParsedCommand(CLI::App& app) {
  std::string path = app.get_name();
  for (CLI::App* at = &app;;) {
    const auto parsed = at->get_subcommands();
    if (parsed.empty()) return path;
    at = parsed.front();
    path += " " + at->get_name();
  }
}

// The command the arguments name: the first that is a command's name, or "" for none.
std::string NamedCommand(int argc, char** argv, const std::vector<Command>& commands) {
  for (int i = 1; i < argc; ++i) {
    for (const auto& command : commands) {
      if (command.name == argv[i]) return command.name;
    }
  }
  return {};
}

}  // namespace
}  // namespace korvel_cli

int main(int argc, char** argv) {
  using namespace korvel_cli;
  // Log lines and console entries go to standard error; standard output carries data.
  Engine::Console::SetSink(Engine::Console::StandardErrorSink());
  CLI::App app{"Korvel: the native core of a hex-map tower-defense game", "korvel"};
  app.set_version_flag("--version", std::string("korvel ") + KORVEL_VERSION);
  app.require_subcommand(1);

  auto& commands = Commands();
  std::sort(commands.begin(), commands.end(),
            [](const Command& a, const Command& b) { return a.name < b.name; });
  // Every command is listed, but only the one the arguments name gets its options: setting
  // up the others is start-up work that no run needs.
  const std::string named = NamedCommand(argc, argv, commands);
  std::map<CLI::App*, CommandAction> actions;
  for (const auto& command : commands) {
    CLI::App* sub = app.add_subcommand(command.name, command.description);
    if (command.name == named) actions[sub] = command.setup(*sub);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      return app.exit(error);
    }
    const std::string command = ParsedCommand(app);
    if (command == "korvel" && argc > 1 && argv[1][0] != '-') {
      std::cerr << "korvel: unknown command '" << argv[1] << "'\n";
    } else {
      std::cerr << command << ": " << error.what() << "\n";
    }
    std::cerr << "Run '" << command << " --help' for more information.\n";
    return kExitUsage;
  }

  const std::string command = ParsedCommand(app);
  for (CLI::App* sub : app.get_subcommands()) {
    try {
      return actions.at(sub)();
    } catch (const UsageError& error) {
      std::cerr << command << ": " << error.what() << "\n";
      return kExitUsage;
    } catch (const std::exception& error) {
      std::cerr << command << ": " << error.what() << "\n";
      return kExitFailure;
    } catch (...) {
      std::cerr << command << ": failed with an unknown error\n";
      return kExitFailure;
    }
  }
  return kExitUsage;
}
