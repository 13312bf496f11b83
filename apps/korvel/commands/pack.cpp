// korvel pack: builds the enciphered content packages and their manifest from a folder of
// loose files, each packed under its path relative to the folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "command.h"
#include "package/hash_salt.h"
#include "package/package_writer.h"

namespace korvel_cli {
namespace {

namespace fs = std::filesystem;
using Korvel::Package::PackageWriter;

struct PackOptions {
  std::string source;
  std::string out;
  std::optional<std::string> salt;
  std::string appVersion;
  std::string version;
  std::string updateUrl;
};

std::vector<std::uint8_t> ReadLooseFile(const fs::path& file) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  std::ifstream in(file, std::ios::binary);
  if (error || !in) throw CommandError("cannot read " + file.string());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    throw CommandError("cannot read " + file.string());
  }
  return bytes;
}

bool IsInside(const fs::path& path, const fs::path& directory) {
  const auto [end, ignored] =
      std::mismatch(directory.begin(), directory.end(), path.begin(), path.end());
  return end == directory.end();
}

int Pack(const PackOptions& options) {
  std::error_code error;
  if (!fs::is_directory(options.source, error)) {
    throw CommandError("source folder not found: " + options.source);
  }
  const fs::path source = fs::weakly_canonical(fs::absolute(options.source));
  const fs::path out = fs::weakly_canonical(fs::absolute(options.out));

  // Sorted logical paths, so progress and errors come in a stable order.
  std::vector<std::pair<std::string, fs::path>> files;
  for (auto it = fs::recursive_directory_iterator(source, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    // An earlier output inside the source folder is not content. (When the source folder
    // itself lies inside the output folder, as a staging folder does, everything is.)
    if (it->is_directory() && IsInside(it->path(), out) && !IsInside(source, out)) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    files.emplace_back(it->path().lexically_relative(source).generic_string(), it->path());
  }
  if (error) throw CommandError("cannot list " + source.string() + ": " + error.message());
  std::sort(files.begin(), files.end());

  PackageWriter writer(options.salt ? *options.salt : Korvel::Package::detail::BuildHashSalt());
  for (const auto& [logical, file] : files) writer.Add(logical, ReadLooseFile(file));
  writer.Write(out, options.appVersion, options.version, options.updateUrl);

  std::uint64_t content = 0, packed = 0;
  for (const auto& summary : writer.Summaries()) {
    std::cerr << summary.Name << "  " << summary.FileCount << " files  " << summary.ContentBytes
              << " bytes -> " << summary.PackageBytes << " bytes\n";
    content += summary.ContentBytes;
    packed += summary.PackageBytes;
  }
  std::cerr << "packed " << files.size() << " files into " << writer.Summaries().size()
            << " packages: " << content << " bytes -> " << packed << " bytes, manifest "
            << (out / "Packages.manifest").string() << "\n";
  return kExitOk;
}

CommandRegistration registration{
    "pack", "Build enciphered content packages and their manifest from a folder of files",
    [](CLI::App& app) -> CommandAction {
      auto options = std::make_shared<PackOptions>();
      app.add_option("SRC", options->source,
                     "Folder of loose files; each is packed under its path relative to it")
          ->required();
      app.add_option("OUT", options->out,
                     "Content root to write Packages/ and Packages.manifest into")
          ->required();
      app.add_option("--salt", options->salt,
                     "Salt of the hashed names (default: the salt this build was made with)");
      app.add_option("--app-version", options->appVersion, "AppVersion of the manifest")
          ->required();
      app.add_option("--version", options->version, "Version of the manifest")->required();
      app.add_option("--update-url", options->updateUrl, "UpdateUrl of the manifest")
          ->required();
      return [options] { return Pack(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
