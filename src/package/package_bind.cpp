/*
 * Registers the package classes with a Lua state in one pass, each under its full dotted name.
 * Settings are bound by the address of the static field, so a script and the C++ code work on the
 * same variable. Values that scripts may only read are bound as properties with a getter and no
 * setter. Where a C++ function is overloaded, the wanted signature is spelled out with Of.
 */
#include "package/package_bind.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/transform.h"
#include "lua/bind/class.h"
#include "package/hash.h"
#include "package/package_config.h"
#include "package/package_loader.h"
#include "package/package_manifest.h"
#include "package/text_encoding.h"
#include "package/zip_archive.h"
#include "package/util.h"

namespace Korvel::Package {

using LuaBind::Class;
using LuaBind::Of;

void BindPackage(lua_State* L) {
  // The three name constants are C string pointers, so their getters build a std::string from them
  // and offer scripts no way to assign. A field added to PackageConfig stays out of scripts' reach
  // until it gets a line here.
  Class<PackageConfig>(L, "Korvel.Package.PackageConfig")
      .StaticField("AppVersion", &PackageConfig::AppVersion)
      .StaticField("Version", &PackageConfig::Version)
      .StaticField("DownloadRetriesMax", &PackageConfig::DownloadRetriesMax)
      .StaticField("DownloadTimeoutSeconds", &PackageConfig::DownloadTimeoutSeconds)
      .StaticField("DownloadsInFlightMax", &PackageConfig::DownloadsInFlightMax)
      .StaticField("DownloadBytesMax", &PackageConfig::DownloadBytesMax)
      .StaticField("EnablePackageMode", &PackageConfig::EnablePackageMode)
      .StaticField("AppStore", &PackageConfig::AppStore)
      .StaticField("ApiUrl", &PackageConfig::ApiUrl)
      .StaticField("UpdateUrl", &PackageConfig::UpdateUrl)
      .StaticField("ContentUrl", &PackageConfig::ContentUrl)
      .StaticList("SearchPathList", &PackageConfig::SearchPathList)
      .StaticProperty("PackagePath", [] { return std::string(PackageConfig::PackagePath); })
      .StaticProperty("PackageLock", [] { return std::string(PackageConfig::PackageLock); })
      .StaticProperty("PackageManifest", [] { return std::string(PackageConfig::PackageManifest); })
      .Static("BuildAppVersion", &PackageConfig::BuildAppVersion)
      .Static("ApplyBuildVersion", &PackageConfig::ApplyBuildVersion)
      .Static("HashPath", &PackageConfig::HashPath)
      .Static("FileHash", &PackageConfig::FileHash);

  // Save and Load go through lambdas that fix the script-side signature to a single file name
  // string.
  Class<PackageManifest>(L, "Korvel.Package.PackageManifest")
      .Value()
      .Constructor<>()
      .Field("AppVersion", &PackageManifest::AppVersion)
      .Field("Version", &PackageManifest::Version)
      .Field("UpdateUrl", &PackageManifest::UpdateUrl)
      .Map("PackageHash", &PackageManifest::PackageHash)
      .Method("Matches", &PackageManifest::Matches)
      .Method("ToJson", &PackageManifest::ToJson)
      .Method("Save", [](const PackageManifest& m, const std::string& file) { m.Save(file); })
      .Static("Parse", &PackageManifest::Parse)
      .Static("Load", [](const std::string& file) { return PackageManifest::Load(file); });

  // These values are what a script passes as the second argument of the longer ReadAllText form
  // below.
  LuaBind::Enum<TextEncoding>(L, "Korvel.Package.TextEncoding")
      .Value("UTF8", TextEncoding::UTF8)
      .Value("UTF16LE", TextEncoding::UTF16LE)
      .Value("UTF16BE", TextEncoding::UTF16BE)
      .Value("UTF32LE", TextEncoding::UTF32LE)
      .Value("UTF32BE", TextEncoding::UTF32BE)
      .Value("Latin1", TextEncoding::Latin1);
  // The deciphered archive of one package, as FindZipFile gives it.
  Class<ZipArchive>(L, "Korvel.Package.ZipArchive")
      .Property("Name", &ZipArchive::Name)
      .Method("Read", &ZipArchive::Read)
      .Method("EntryNames", &ZipArchive::EntryNames);

  // ReadAllText has two forms under one name, with and without an encoding, and each is selected
  // by its exact signature; a changed C++ signature has to be changed here too. PackageManifest is
  // given both a getter and a setter, so scripts can replace the manifest the loader uses.
  Class<PackageLoader>(L, "Korvel.Package.PackageLoader")
      .Static("ReadAllBytes", &PackageLoader::ReadAllBytes)
      .Static("ReadAllText", Of<std::optional<std::string>(const std::string&)>(&PackageLoader::ReadAllText),
              Of<std::optional<std::string>(const std::string&, TextEncoding)>(&PackageLoader::ReadAllText))
      .Static("ReadAllLines", &PackageLoader::ReadAllLines)
      .Static("ResolvePackage", &PackageLoader::ResolvePackage)
      .Static("FindZipFile", &PackageLoader::FindZipFile)
      .Static("Reset", &PackageLoader::Reset)
      .StaticProperty("PackageManifest", &PackageLoader::PackageManifest, &PackageLoader::SetPackageManifest)
      // Read-only: where packages come from is the host's choice, not a script's.
      .StaticProperty("PackageRoot", [] { return PackageLoader::PackageRoot().string(); });

  // This class and the next are registered directly under Korvel, not under Korvel.Package like
  // those above.
  Class<Hash>(L, "Korvel.Hash")
      .Static("FileMD5", &Hash::FileMD5)
      .Static("BytesMD5", &Hash::BytesMD5);
  // Of picks the GetFullPath overload that takes a Transform; it is the only form bound here.
  Class<Util>(L, "Korvel.Util")
      .Static("VersionCompare", &Util::VersionCompare)
      .Static("MakeRelativePath", &Util::MakeRelativePath)
      .Static("GetFullPath", Of<std::string(const Engine::Transform&)>(&Util::GetFullPath));
}

}  // namespace Korvel::Package
