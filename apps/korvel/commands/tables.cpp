// korvel tables: builds table files (Data/Config.bin) from JSON table documents and dumps
// table files back to JSON.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "command_files.h"
#include "table/config.h"
#include "table/table_file.h"
#include "table/table_json.h"
#include "table/table_schema.h"

namespace korvel_cli {
namespace {

struct TablesOptions {
  std::vector<std::string> buildInputs;
  std::string buildOutput;
  std::string buildId{table::Config::GetBuildID()};
  std::string dumpInput;
  std::string dumpOutput;
};

// Every input adds to the same Config, in the order given, and the output is written only after
// all of them have parsed, so a bad document leaves an existing table file as it was.
int RunBuild(const TablesOptions& options) {
  table::Config tables;
  for (const auto& input : options.buildInputs) {
    // Caught per input, so that the message can name the document at fault.
    try {
      table::AddTablesFromJson(tables, table::ParseTablesJson(ReadFile(input)));
    } catch (const table::TableJsonError& error) {
      throw CommandError(input + ": " + error.what());
    }
  }
  auto bytes = table::WriteTableFile(tables, options.buildId);
  WriteFile(options.buildOutput,
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::size_t rows = 0;
  // The lambda runs once per table; `number` carries its value in its type, which lets it select
  // TableInfo's pointer to the member list whose size is added.
  table::ForEachTable([&](auto number) { rows += (tables.*table::TableInfo<number>::List).size(); });
  std::cerr << "tables: wrote " << options.buildOutput << " (" << rows << " rows, "
            << bytes.size() << " bytes)\n";
  return kExitOk;
}

int RunDump(const TablesOptions& options) {
  std::string bytes = ReadFile(options.dumpInput);
  table::Config::LoadResult result;
  try {
    // Loading can fail in two ways, by a thrown TableError or by a returned state other than OK,
    // so the state is checked before `Tables` is dereferenced.
    result = table::Config::Load(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  } catch (const table::TableError& error) {
    throw CommandError(options.dumpInput + ": " + error.what());
  }
  if (result.State != table::TableFileState::OK) {
    throw CommandError(options.dumpInput + ": header check failed: " +
                       std::string(table::ToString(result.State)));
  }
  std::string text = table::TablesToJson(*result.Tables);
  if (options.dumpOutput.empty()) {
    std::cout << text;
    // Output may sit in the buffer, so a full disk or a closed pipe may show in the stream's state
    // only after the flush.
    std::cout.flush();
    if (!std::cout) throw CommandError("cannot write to standard output");
  } else {
    WriteFile(options.dumpOutput, text);
  }
  return kExitOk;
}

CommandRegistration registration{
    "tables", "Build table files from JSON, or dump them as JSON",
    [](CLI::App& app) -> CommandAction {
      auto options = std::make_shared<TablesOptions>();
      // Exactly one subcommand has to be parsed, which is why the action at the end can take "not
      // build" to mean dump.
      app.require_subcommand(1);

      CLI::App* build = app.add_subcommand(
          "build", "Build a table file from JSON table documents (merged in the order given)");
      build->add_option("inputs", options->buildInputs, "JSON table documents")
          ->required()
          ->check(CLI::ExistingFile);
      build->add_option("-o,--output", options->buildOutput, "The table file to write")
          ->required();
      // The help shows the value the field holds at this point, so the default has to be in place
      // before the option is added.
      build->add_option("--build-id", options->buildId, "The build id written in the header")
          ->capture_default_str();

      CLI::App* dump = app.add_subcommand("dump", "Write the tables of a table file as JSON");
      dump->add_option("input", options->dumpInput, "The table file")
          ->required()
          ->check(CLI::ExistingFile);
      dump->add_option("-o,--output", options->dumpOutput,
                       "Write the JSON to this file instead of standard output");

      // `build` is a plain pointer owned by `app`, so the action may run only while `app` exists;
      // main keeps it until the action returns.
      return [options, build] { return build->parsed() ? RunBuild(*options) : RunDump(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
