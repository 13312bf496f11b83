// Subcommands of the korvel CLI. Each command file registers itself with a static
// CommandRegistration; main() builds one CLI11 app from every registration.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace korvel_cli {

// Runs the command once its options are parsed; returns the process exit code.
using CommandAction = std::function<int()>;
// Adds the command's options to its subcommand and returns its action.
using CommandSetup = std::function<CommandAction(CLI::App&)>;

struct Command {
  std::string name;
  std::string description;
  CommandSetup setup;
};

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// A failure of the work (exit 1); its message goes to standard error.
struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Bad usage found after parsing (exit 2).
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<Command>& Commands();

// Installs the whole system and the demo content's own components, for the commands that run
// the system or read the demo content's catalog (which names both), and gives the scripts the
// battle session (Battle.BattleSession) their battles run on. Nothing installs at
// start-up: a command that needs neither, such as --version, cat or pack, starts at once.
// Safe to call more than once.
void InstallSystem();

struct CommandRegistration {
  CommandRegistration(std::string name, std::string description, CommandSetup setup) {
    Commands().push_back({std::move(name), std::move(description), std::move(setup)});
  }
};

}  // namespace korvel_cli
