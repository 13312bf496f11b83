// PackageExtractor: brings the data directory's package set up to the one shipped in the
// built-in content, on the first launch of an application version and after an interrupted
// extraction. The data directory is in one of three states:
//
//   extracted    no Packages.lock, a Packages.manifest of this application version: adopted
//                as the manifest packages are verified against; nothing is copied
//   stale        no lock; no manifest, an unreadable one, or one of another application
//                version: the lock is written, Packages/ emptied and filled again, the lock
//                removed
//   interrupted  the lock is there: everything is extracted again
//
// The manifest is copied before the packages and the lock removed last — and only when every
// copy succeeded — so an extraction that stops or fails part-way always leaves the lock for the
// next launch. Each file is written under a temporary name and renamed into place, so no
// package or manifest is ever half there. Built-in files come from Platform::BuiltinDirectory,
// or, where the platform serves them through web requests (Platform::BuiltinUrl), from a GET
// with a time-out.
//
// Every operation is a routine that runs across frames, driven by whoever awaits or starts
// it. Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/routine.h"

namespace Korvel::Package {

class PackageExtractor {
 public:
  // The outcome of one copy, for callers that want it.
  struct CopyResult {
    bool copied = false;
    std::string error;  // why the copy failed; empty when copied
  };

  // Brings the data directory up to the built-in package set when needed (see above), sets
  // PackageLoader's manifest and advances PackageNotify's progress by 100 in all (20 at the
  // start, 80 over the copies; 100 at once when nothing is extracted). Throws PackageError
  // when no readable manifest is there after copying it, or the directory cannot be written.
  static Engine::Routine ExtractPackage();
  // Copies the built-in file at the relative path `filePath` to the same relative path under
  // the data directory, by CopyFile.
  static Engine::Routine ExtractFile(std::string filePath, std::shared_ptr<CopyResult> result = {});
  // Copies one file, replacing any file at `dstFile`; its folder is made when missing. A
  // `srcFile` that is an http or https URL is fetched with a GET (PackageConfig::DownloadTimeoutSeconds); a plain path
  // is copied directly, and the routine then waits until the end of the frame. A failure is
  // published as the error tip "CopyFileFail" ({0} the source, {1} why), leaves `dstFile` as
  // it was, and is noted in `result`; it does not throw.
  static Engine::Routine CopyFile(std::string srcFile, std::filesystem::path dstFile,
                                  std::shared_ptr<CopyResult> result = {});

  // The data directory's package folder, lock file and manifest file.
  static std::filesystem::path DataPackageDirectory();
  static std::filesystem::path LockFile();
  static std::filesystem::path DataManifestFile();
  // Removes what an interrupted copy or download left in the data package folder (files named
  // "*.tmp", "*.part" or "*.download"); the real files are never touched.
  static void RemoveTemporaryFiles();
};

}  // namespace Korvel::Package
