/*
 * Converts a package manifest between its JSON form and the struct, and answers whether a
 * package's hash is the listed one. Loading reads the text and hands it to the parser, which
 * checks types and package names before filling the struct; saving renders the whole text first
 * and then writes it. Failures of the JSON library and of the file writer are turned into
 * PackageError on the way.
 */
#include "package/package_manifest.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/file_writer.h"
#include "engine/json_reader.h"
#include "package/package_error.h"

namespace Korvel::Package {
namespace {

using Json = nlohmann::ordered_json;

std::string ReadString(const Json& object, const char* member) {
  // An explicit null counts as absent, so both give an empty string; a number such as 3 is refused
  // rather than converted.
  const auto found = object.find(member);
  if (found == object.end() || found->is_null()) return {};
  if (!found->is_string()) {
    throw PackageError(std::string("manifest member ") + member + " must be a string, not " +
                       found->type_name());
  }
  return found->get<std::string>();
}

}  // namespace

bool IsPlainPackageName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the < 0x20 test, so
    // without the cast non-ASCII names would be refused.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

bool PackageManifest::Matches(const std::string& packageName, const std::string& md5) const {
  // An unlisted package never matches, so with a manifest set the loader rejects it just like an
  // altered one.
  const std::string* expected = PackageHash.Find(packageName);
  return expected && *expected == md5;
}

PackageManifest PackageManifest::Parse(std::string_view json) {
  Json root;
  try {
    root = Engine::ParseJson<Json>(json);
  } catch (const Json::exception& error) {
    throw PackageError(std::string("manifest is not valid JSON: ") + error.what());
  } catch (const Engine::JsonDepthError& error) {
    throw PackageError(std::string("manifest is not valid JSON: ") + error.what());
  }
  if (!root.is_object()) {
    throw PackageError(std::string("manifest must be a JSON object, not ") + root.type_name());
  }
  PackageManifest manifest;
  manifest.AppVersion = ReadString(root, "AppVersion");
  manifest.Version = ReadString(root, "Version");
  manifest.UpdateUrl = ReadString(root, "UpdateUrl");
  const auto hashes = root.find("PackageHash");
  if (hashes != root.end() && !hashes->is_null()) {
    if (!hashes->is_object()) {
      throw PackageError(std::string("manifest member PackageHash must be an object, not ") +
                         hashes->type_name());
    }
    for (const auto& [name, md5] : hashes->items()) {
      // Refuses a name such as "../x", which would lead out of the package directory once joined
      // to it.
      if (!IsPlainPackageName(name)) {
        throw PackageError("manifest names a package that is not a plain file name: \"" +
                           name + "\"");
      }
      if (!md5.is_string()) {
        throw PackageError("manifest hash of package " + name + " must be a string, not " +
                           md5.type_name());
      }
      manifest.PackageHash[name] = md5.get<std::string>();
    }
  }
  return manifest;
}

PackageManifest PackageManifest::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw PackageError("cannot open manifest " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw PackageError("cannot read manifest " + file.string());
  try {
    return Parse(text.str());
  } catch (const PackageError& error) {
    // Parse sees only text, so the file name is put in front of its message here.
    throw PackageError(file.string() + ": " + error.what());
  }
}

std::string PackageManifest::ToJson() const {
  Json root = Json::object();
  root["AppVersion"] = AppVersion;
  root["Version"] = Version;
  root["UpdateUrl"] = UpdateUrl;
  // Starting from an object keeps an empty package set as {} instead of null.
  Json hashes = Json::object();
  for (const auto& [name, md5] : PackageHash) hashes[name] = md5;
  root["PackageHash"] = std::move(hashes);
  // dump throws on strings that are not valid UTF-8, which can get in through the struct's public
  // fields.
  try {
    return root.dump(2) + "\n";
  } catch (const Json::exception& error) {
    throw PackageError(std::string("manifest cannot be written as JSON: ") + error.what());
  }
}

void PackageManifest::Save(const std::filesystem::path& file) const {
  // Rendered before the file is touched, so a failure here leaves an existing manifest as it was.
  const std::string text = ToJson();
  try {
    Engine::WriteFileAtomically(file, text);
  } catch (const std::system_error& error) {
    throw PackageError(std::string("manifest: ") + error.what());
  }
}

}  // namespace Korvel::Package
