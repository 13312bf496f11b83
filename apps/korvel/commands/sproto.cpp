// korvel sproto: compiles a sproto schema text into the schema binary that the scripts'
// sproto.core.newproto and the game server read.
#include <filesystem>
#include <iostream>
#include <memory>
#include <span>
#include <string>

#include "command.h"
#include "command_files.h"
#include "lua/modules/sproto_compiler.h"
#include "lua/modules/sproto_schema.h"

namespace korvel_cli {
namespace {

struct SprotoOptions {
  std::string input;
  std::string output;
  bool dump = false;
};

// Nothing is written until the compiled binary has been read back through the schema reader, so a
// result that Schema::Read rejects leaves the output file untouched.
int RunSproto(const SprotoOptions& options) {
  const std::string text = ReadFile(options.input);
  std::string binary;
  try {
    // The compiler gets only the file name, without its directories: for schemas/game.sproto it
    // sees game.sproto.
    binary = Korvel::Sproto::CompileSchema(text, std::filesystem::path(options.input).filename().string());
  } catch (const Korvel::Sproto::SchemaSyntaxError& error) {
    throw CommandError(error.what());
  }
  // The span views the bytes of `binary` without copying them, so `binary` must stay unchanged
  // while they are read.
  const auto schema = Korvel::Sproto::Schema::Read(
      std::span(reinterpret_cast<const std::uint8_t*>(binary.data()), binary.size()));
  if (!schema) throw CommandError(options.input + ": the compiled schema does not read back");
  WriteFile(options.output, binary);
  // The dump goes to standard output and the closing line to standard error, so a redirected dump
  // holds nothing else.
  if (options.dump) std::cout << schema->Dump();
  std::cerr << "sproto: wrote " << options.output << " (" << schema->Types().size() << " types, "
            << schema->Protocols().size() << " protocols, " << binary.size() << " bytes)\n";
  return kExitOk;
}

CommandRegistration registration{
    "sproto", "Compile a sproto schema text into a schema binary",
    [](CLI::App& app) -> CommandAction {
      // Parsing fills these fields after this function has returned, so the action shares
      // ownership of them.
      auto options = std::make_shared<SprotoOptions>();
      app.add_option("input", options->input, "The schema text (.sproto)")->required()->check(CLI::ExistingFile);
      app.add_option("-o,--output", options->output, "The schema binary to write (.spb)")->required();
      app.add_flag("--dump", options->dump, "Print the compiled types and protocols");
      return [options] { return RunSproto(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
