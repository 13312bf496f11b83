// korvel pack: builds the enciphered content packages and their manifest from a folder of
// loose files, each packed under its path relative to the folder.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "base/path.h"
#include "base/text.h"
#include "command.h"
#include "package/hash_salt.h"
#include "package/package_config.h"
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

std::vector<std::uint8_t> ReadLooseFile(const fs::path& file, std::uintmax_t size) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw CommandError("cannot read " + file.string());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    throw CommandError("cannot read " + file.string());
  }
  return bytes;
}

struct LooseFile {
  std::string logicalPath;
  fs::path file;
  std::uintmax_t size = 0;
};

// Every regular file under `source` by logical path, sorted, so progress and errors come in a
// stable order. Links to files are packed when they lead to a file inside `source` and stop
// the pack when they lead out of it; linked folders are not walked into. `out`, when it lies
// inside `source`, is skipped: it holds earlier output, not content.
std::vector<LooseFile> ListLooseFiles(const fs::path& source, const fs::path& out) {
  std::vector<LooseFile> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(source, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::directory_entry& entry = *it;
    std::error_code unknown;  // a type that cannot be read is none of these
    const bool link = entry.is_symlink(unknown);
    if (entry.is_directory(unknown)) {
      if (link) {
        std::cerr << "warning: not following the linked folder " << entry.path().string() << "\n";
      } else if (entry.path() == out) {
        std::cerr << "warning: skipping the output folder " << out.string()
                  << " inside the source folder\n";
        it.disable_recursion_pending();
      }
      continue;
    }
    if (!entry.is_regular_file(unknown)) continue;
    if (link) {
      std::error_code unresolved;
      const fs::path target = fs::canonical(entry.path(), unresolved);
      if (unresolved) throw CommandError("cannot follow the link " + entry.path().string());
      if (!Korvel::IsInside(target, source)) {
        throw CommandError(entry.path().string() + " links to " + target.string() +
                           ", outside the source folder");
      }
    }
    std::error_code unreadable;
    const std::uintmax_t size = entry.file_size(unreadable);
    if (unreadable) throw CommandError("cannot read " + entry.path().string());
    if (size > PackageWriter::kMaxFileBytes) {
      throw CommandError(Korvel::Format("{0} is too large to pack: {1} bytes, at most {2}",
                                        entry.path().string(), size, PackageWriter::kMaxFileBytes));
    }
    files.push_back({entry.path().lexically_relative(source).generic_string(), entry.path(), size});
  }
  if (error) throw CommandError("cannot list " + source.string() + ": " + error.message());
  std::sort(files.begin(), files.end(),
            [](const LooseFile& a, const LooseFile& b) { return a.logicalPath < b.logicalPath; });
  return files;
}

int Pack(const PackOptions& options) {
  std::error_code error;
  if (!fs::is_directory(options.source, error)) {
    throw CommandError("source folder not found: " + options.source);
  }
  const fs::path source = fs::weakly_canonical(fs::absolute(options.source)).lexically_normal();
  const fs::path out = fs::weakly_canonical(fs::absolute(options.out)).lexically_normal();
  // The packages and the manifest would land among the files being packed, and be packed
  // themselves by the next run.
  if (out == source || out / Korvel::Package::PackageConfig::PackagePath == source) {
    throw CommandError("OUT " + out.string() + " would write its packages into the source folder " +
                       source.string() + "; pack into another folder");
  }
  const std::vector<LooseFile> files = ListLooseFiles(source, out);

  PackageWriter writer(options.salt ? *options.salt : Korvel::Package::detail::BuildHashSalt());
  for (const LooseFile& file : files) writer.Add(file.logicalPath, ReadLooseFile(file.file, file.size));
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
