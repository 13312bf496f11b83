// korvel cat: writes one logical file, read through the package reader, to standard output.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "command.h"
#include "package/hash.h"
#include "package/hash_salt.h"
#include "package/package_loader.h"

namespace korvel_cli {
namespace {

using Korvel::Package::PackageLoader;
using Korvel::Package::PackageManifest;

// Copies one logical file's bytes to standard output. Cat configures the process-wide package
// reader first (salt, package root, then a manifest if one was named) and only then reads, since
// lookup and verification depend on those settings. When the read yields nothing, it examines the
// package itself to tell a failed verification from a missing file.
struct CatOptions {
  std::string root = std::string(KORVEL_DEFAULT_CONTENT_ROOT) + "/Packages";
  std::optional<std::string> salt;
  std::string manifest;
  std::string path;
};

int Cat(const CatOptions& options) {
  Korvel::Package::detail::SetHashSalt(options.salt ? *options.salt
                                                    : Korvel::Package::detail::BuildHashSalt());
  PackageLoader::SetPackageRoot(options.root);
  if (!options.manifest.empty()) {
    PackageLoader::SetPackageManifest(PackageManifest::Load(options.manifest));
  }

  // An empty result means the read failed; a file of zero bytes is still a result and succeeds.
  const auto bytes = PackageLoader::ReadAllBytes(options.path);
  if (!bytes) {
    const std::string package = PackageLoader::ResolvePackage(options.path);
    const auto file = std::filesystem::path(options.root) / package;
    std::error_code error;
    const auto& manifest = PackageLoader::PackageManifest();
    // The order matters: without a manifest there is nothing to compare, and only an existing
    // regular file can be hashed. The error_code overload makes a file system error count as "not
    // a file" instead of throwing.
    if (manifest && std::filesystem::is_regular_file(file, error) &&
        !manifest->Matches(package, Korvel::Hash::FileMD5(file.string()))) {
      throw CommandError(options.path + ": package " + package + " failed verification");
    }
    throw CommandError("no such file in the packages: " + options.path);
  }
  if (!bytes->empty() && std::fwrite(bytes->data(), 1, bytes->size(), stdout) != bytes->size()) {
    throw CommandError("cannot write to standard output");
  }
  // Output may still sit in the stdio buffer, so a full disk or closed pipe can show only here,
  // before success is returned.
  if (std::fflush(stdout) != 0) throw CommandError("cannot write to standard output");
  return kExitOk;
}

CommandRegistration registration{
    "cat", "Write a logical file from the content packages to standard output",
    [](CLI::App& app) -> CommandAction {
      // Shared with the returned action, because parsing writes into these fields after this setup
      // function has ended.
      auto options = std::make_shared<CatOptions>();
      app.add_option("--root", options->root,
                     "Package directory to read from (default: the demo content's Packages)");
      app.add_option("--salt", options->salt,
                     "Salt of the hashed names (default: the salt this build was made with)");
      app.add_option("--manifest", options->manifest,
                     "Manifest to verify the package against (default: no check)");
      app.add_option("PATH", options->path, "Logical path, e.g. Data/Config.bin")->required();
      return [options] { return Cat(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
