// korvel update: the package stages of the launch on their own — extract a content root's
// packages into a data directory when it needs them, then update them from the update server
// the manifest names (or --content-url) — headlessly, with the tips and the progress on
// standard error. Exit 0 when the data directory is up to date, 1 when the extraction or the
// update failed.
#include <memory>
#include <optional>
#include <string>

#include "command.h"
#include "core/coroutine_runner.h"
#include "core/log.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "locale/localization.h"
#include "package/package_config.h"
#include "package/package_loader.h"
#include "package/update/package_extractor.h"
#include "package/update/package_notify.h"
#include "package/update/package_updater.h"
#include "step_until.h"

namespace korvel_cli {
namespace {

using namespace Korvel::Package;

struct UpdateOptions {
  std::string content = KORVEL_DEFAULT_CONTENT_ROOT;
  std::string data;
  std::string contentUrl;
  std::string locale = "en";
  int downloads = PackageConfig::DownloadsInFlightMax;
  double timeout = 600;
};

// Both stages in order; `failure` ends up empty on success, else says what failed.
Engine::Routine ExtractAndUpdate(std::shared_ptr<std::optional<std::string>> failure) {
  std::string extractionError;
  Korvel::Log::Info("update: extracting what the data directory lacks");
  try {
    co_await PackageExtractor::ExtractPackage();
  } catch (const std::exception& error) {
    extractionError = error.what();
  }
  if (!extractionError.empty()) {
    *failure = "the extraction failed: " + extractionError;
    co_return;
  }
  Korvel::Log::Info("update: checking for newer packages");
  auto updated = std::make_shared<bool>(false);
  const auto note = [updated](bool succeeded) { *updated = succeeded; };
  co_await PackageUpdater::UpdatePackage(note);
  *failure = *updated ? "" : "the package update failed";
}

int RunUpdate(const UpdateOptions& options) {
  if (options.downloads < 1) throw UsageError("--downloads must be at least 1");
  if (!(options.timeout > 0)) throw UsageError("--timeout must be above 0");
  Engine::Runtime runtime;
  Engine::Platform::SetBuiltinDirectory(options.content);
  Engine::Platform::SetDataDirectory(options.data);
  PackageConfig::ContentUrl = options.contentUrl;
  PackageConfig::DownloadsInFlightMax = options.downloads;
  // The tips come from the built-in locale table, as the launch shows them.
  PackageLoader::SetPackageRoot(std::filesystem::path(options.content) / PackageConfig::PackagePath);
  if (!options.locale.empty()) Korvel::Locale::Localization::SetLocaleCode(options.locale);
  PackageLoader::SetPackageRoot(Engine::Platform::DataDirectory() / PackageConfig::PackagePath);
  PackageNotify::OnTipsChanged.Add([](const std::string& text, bool isError) {
    if (isError) Korvel::Log::Error("update:", text);
    else Korvel::Log::Info("update:", text);
  });

  auto failure = std::make_shared<std::optional<std::string>>();
  const auto handle = Korvel::CoroutineRunner::Run(ExtractAndUpdate(failure));
  if (!StepUntil(runtime, [&handle] { return !handle.IsRunning(); }, options.timeout)) {
    throw CommandError(Korvel::Format("not done within {0} s", options.timeout));
  }
  if (!*failure) throw CommandError("the update stopped with an error (see above)");
  if (!(*failure)->empty()) throw CommandError(**failure);
  Korvel::Log::Infof("update: {0} is at content version {1}", options.data, PackageConfig::Version);
  return kExitOk;
}

CommandRegistration registration{
    "update", "Extract a content root's packages into a data directory and update them from the update server",
    [](CLI::App& app) -> CommandAction {
      auto options = std::make_shared<UpdateOptions>();
      app.add_option("--data", options->data, "The data directory to bring up to date")->required();
      app.add_option("--content", options->content, "The built-in content root (Packages.manifest, Packages/)")
          ->capture_default_str();
      app.add_option("--content-url", options->contentUrl,
                     "The update server's base URL, in place of the UpdateUrl the manifests name");
      app.add_option("--locale", options->locale, "Locale of the tips, from the built-in packages (empty: none)")
          ->capture_default_str();
      app.add_option("--downloads", options->downloads, "Package downloads in flight at once")->capture_default_str();
      app.add_option("--timeout", options->timeout, "Seconds (wall clock) the whole run may take")->capture_default_str();
      return [options] { return RunUpdate(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
