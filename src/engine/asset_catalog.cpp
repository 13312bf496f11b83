#include "engine/asset_catalog.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "base/text.h"
#include "engine/component_registry.h"
#include "engine/json_reader.h"

namespace Engine {
namespace {

std::string LastSegment(std::string_view address) {
  const auto slash = address.find_last_of('/');
  return std::string(slash == std::string_view::npos ? address : address.substr(slash + 1));
}

// nlohmann's messages start with "[json.exception.x.n] "; authors need only the rest.
std::string WithoutExceptionTag(const char* what) {
  std::string text = what;
  if (text.starts_with("[json.exception.")) {
    if (const auto end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

void CheckKeys(const CatalogJson& json, const FieldPlace& at,
               std::initializer_list<std::string_view> allowed) {
  for (const auto& [key, value] : json.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      at.Member(key).Fail("unknown key '" + key + "'");
    }
  }
}

const CatalogJson& RequireObject(const CatalogJson& json, const FieldPlace& at) {
  if (!json.is_object()) at.Fail("expected an object");
  return json;
}

std::vector<std::string> ReadLabels(const CatalogJson& json, const FieldPlace& at) {
  std::vector<std::string> labels;
  if (!json.contains("labels")) return labels;
  const FieldPlace place = at.Member("labels");
  const auto& array = json["labels"];
  if (!array.is_array()) place.Fail("expected an array of strings");
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (!array[i].is_string()) place.Index(i).Fail("expected a string");
    labels.push_back(array[i].get<std::string>());
  }
  return labels;
}

std::string ReadString(const CatalogJson& json, std::string_view key, const FieldPlace& at,
                       std::string fallback) {
  if (!json.contains(key)) return fallback;
  const auto& value = json[std::string(key)];
  if (!value.is_string()) at.Member(key).Fail("expected a string");
  return value.get<std::string>();
}

// The optional "length" of a clip in seconds; 0 when absent.
float ReadLength(const CatalogJson& json, const FieldPlace& at) {
  if (!json.contains("length")) return 0;
  const auto& length = json["length"];
  if (!length.is_number() || length.get<double>() < 0) {
    at.Member("length").Fail("expected a number of seconds, at least 0");
  }
  return length.get<float>();
}

// Calls `visit` for every reference inside a value, with the place of the reference.
void ForEachReference(const FieldValue& value, const FieldPlace& at,
                      const std::function<void(const FieldValue&, const FieldPlace&)>& visit) {
  if (const auto* list = std::get_if<FieldValue::List>(&value.data)) {
    for (std::size_t i = 0; i < list->size(); ++i) ForEachReference((*list)[i], at.Index(i), visit);
  } else if (std::holds_alternative<ObjectReference>(value.data) ||
             std::holds_alternative<AssetReference>(value.data)) {
    visit(value, at);
  }
}

}  // namespace

// Reads one catalog file after another into a catalog; object references are checked per
// tree as soon as it is read, asset references once every file has been read.
class CatalogReader {
 public:
  explicit CatalogReader(AssetCatalog& catalog) : catalog_(catalog) {}

  void ReadFile(const std::filesystem::path& path) {
    const std::filesystem::path normal = path.lexically_normal();
    const std::string file = normal.string();
    if (std::find(open_.begin(), open_.end(), file) != open_.end()) {
      throw CatalogError(file + ": included again by itself (include cycle)");
    }
    if (std::find(catalog_.files_.begin(), catalog_.files_.end(), file) != catalog_.files_.end()) {
      throw CatalogError(file + ": included twice");
    }
    std::ifstream in(normal, std::ios::binary);
    if (!in) throw CatalogError(file + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    CatalogJson json;
    try {
      json = ParseJson<CatalogJson>(text.str());
    } catch (const CatalogJson::parse_error& error) {
      throw CatalogError(file + ": " + WithoutExceptionTag(error.what()));
    } catch (const JsonDepthError& error) {
      throw CatalogError(file + ": " + error.what());
    }
    catalog_.files_.push_back(file);
    open_.push_back(file);
    ReadDocument(json, FieldPlace{file, ""}, normal.parent_path());
    open_.pop_back();
  }

  // Checks every asset reference and points it at its asset.
  void ResolveAssetReferences() const {
    for (const auto& [reference, at] : assetReferences_) {
      const auto* entry = catalog_.Find(reference->kind, reference->address);
      if (!entry) {
        at.Fail(Korvel::Format("no {0} at address '{1}'", ToString(reference->kind),
                               reference->address));
      }
      reference->asset = entry->asset;
    }
  }

 private:
  void ReadDocument(const CatalogJson& json, const FieldPlace& at,
                    const std::filesystem::path& directory) {
    RequireObject(json, at);
    CheckKeys(json, at,
              {"include", "templates", "sprites", "atlases", "materials", "audioClips",
               "animationClips", "scenes"});
    if (json.contains("include")) ReadIncludes(json["include"], at.Member("include"), directory);
    ForEachAsset(json, "templates", at, [&](const std::string& address, const CatalogJson& value,
                                            const FieldPlace& place) {
      CheckKeys(value, place, {"labels", "name", "active", "layer", "tag", "position", "rotation",
                               "scale", "components", "children"});
      auto asset = std::make_shared<ObjectTemplate>();
      asset->address = address;
      asset->root = ReadNode(value, place, LastSegment(address));
      CheckObjectReferences(
          [&](const std::string& path) { return asset->root.Find(path); }, asset->root, place);
      Add(AssetKind::Template, address, ReadLabels(value, place), asset, place);
    });
    ForEachAsset(json, "sprites", at, [&](const std::string& address, const CatalogJson& value,
                                          const FieldPlace& place) {
      CheckKeys(value, place, {"labels", "name", "rect", "pivot"});
      Add(AssetKind::Sprite, address, ReadLabels(value, place),
          std::make_shared<const Sprite>(ReadSprite(value, place, LastSegment(address))), place);
    });
    ForEachAsset(json, "atlases", at, [&](const std::string& address, const CatalogJson& value,
                                          const FieldPlace& place) {
      CheckKeys(value, place, {"labels", "name", "sprites"});
      Add(AssetKind::SpriteAtlas, address, ReadLabels(value, place),
          std::make_shared<const SpriteAtlas>(ReadAtlas(value, place, LastSegment(address))),
          place);
    });
    ForEachAsset(json, "materials", at, [&](const std::string& address, const CatalogJson& value,
                                            const FieldPlace& place) {
      CheckKeys(value, place, {"labels", "name", "properties"});
      Add(AssetKind::Material, address, ReadLabels(value, place),
          std::make_shared<const Material>(ReadMaterial(value, place, LastSegment(address))),
          place);
    });
    ForEachAsset(json, "audioClips", at, [&](const std::string& address, const CatalogJson& value,
                                             const FieldPlace& place) {
      CheckKeys(value, place, {"labels", "name", "length"});
      AudioClip clip;
      clip.name = ReadString(value, "name", place, LastSegment(address));
      clip.length = ReadLength(value, place);
      Add(AssetKind::AudioClip, address, ReadLabels(value, place),
          std::make_shared<const AudioClip>(std::move(clip)), place);
    });
    ForEachAsset(json, "animationClips", at, [&](const std::string& address,
                                                 const CatalogJson& value,
                                                 const FieldPlace& place) {
      CheckKeys(value, place, {"labels", "name", "length", "wrapMode"});
      Add(AssetKind::AnimationClip, address, ReadLabels(value, place),
          std::make_shared<const AnimationClip>(
              ReadAnimationClip(value, place, LastSegment(address))),
          place);
    });
    ForEachAsset(json, "scenes", at, [&](const std::string& address, const CatalogJson& value,
                                         const FieldPlace& place) {
      CheckKeys(value, place, {"labels", "name", "objects"});
      auto scene = std::make_shared<SceneAsset>();
      scene->address = address;
      scene->name = ReadString(value, "name", place, LastSegment(address));
      if (value.contains("objects")) {
        scene->roots = ReadNodeList(value["objects"], place.Member("objects"));
      }
      for (std::size_t i = 0; i < scene->roots.size(); ++i) {
        CheckObjectReferences(
            [&](const std::string& path) { return FindInRoots(scene->roots, path); },
            scene->roots[i], place.Member("objects").Index(i));
      }
      Add(AssetKind::Scene, address, ReadLabels(value, place), scene, place);
    });
  }

  void ReadIncludes(const CatalogJson& json, const FieldPlace& at,
                    const std::filesystem::path& directory) {
    if (!json.is_array()) at.Fail("expected an array of file names");
    for (std::size_t i = 0; i < json.size(); ++i) {
      if (!json[i].is_string() || json[i].get<std::string>().empty()) {
        at.Index(i).Fail("expected a file name");
      }
      const std::filesystem::path relative = json[i].get<std::string>();
      const std::string pattern = relative.filename().string();
      if (pattern.find('*') == std::string::npos) {
        ReadFile(directory / relative);
        continue;
      }
      // A '*' in the file name includes every matching file of that folder, in name order,
      // so authors can add their own catalog files without editing the root one.
      for (const auto& file : Matching(directory / relative.parent_path(), pattern)) {
        if (std::find(open_.begin(), open_.end(), file.lexically_normal().string()) ==
            open_.end()) {
          ReadFile(file);
        }
      }
    }
  }

  static std::vector<std::filesystem::path> Matching(const std::filesystem::path& folder,
                                                     const std::string& pattern) {
    const auto star = pattern.find('*');
    const std::string prefix = pattern.substr(0, star);
    const std::string suffix = pattern.substr(star + 1);
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = item.path().filename().string();
      if (item.is_regular_file() && name.size() >= prefix.size() + suffix.size() &&
          name.starts_with(prefix) && name.ends_with(suffix)) {
        files.push_back(item.path());
      }
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  template <typename Read>
  void ForEachAsset(const CatalogJson& json, const char* section, const FieldPlace& at,
                    Read read) {
    if (!json.contains(section)) return;
    const FieldPlace place = at.Member(section);
    const auto& assets = RequireObject(json[section], place);
    for (const auto& [address, value] : assets.items()) {
      const FieldPlace assetPlace = place.Member(address);
      if (address.empty()) assetPlace.Fail("an address must not be empty");
      read(address, RequireObject(value, assetPlace), assetPlace);
    }
  }

  void Add(AssetKind kind, const std::string& address, std::vector<std::string> labels,
           std::shared_ptr<const void> asset, const FieldPlace& at) {
    if (const auto* existing = catalog_.Find(kind, address)) {
      at.Fail(Korvel::Format("{0} '{1}' is already defined in {2}", ToString(kind), address,
                             existing->file));
    }
    catalog_.index_.emplace(std::make_pair(kind, address), catalog_.entries_.size());
    catalog_.entries_.push_back(
        {kind, address, std::move(labels), std::move(asset), at.file});
  }

  ObjectNode ReadNode(const CatalogJson& json, const FieldPlace& at, std::string defaultName) {
    ObjectNode node;
    node.name = ReadString(json, "name", at, std::move(defaultName));
    if (json.contains("active")) {
      if (!json["active"].is_boolean()) at.Member("active").Fail("expected true or false");
      node.active = json["active"].get<bool>();
    }
    if (json.contains("layer")) {
      const auto& layer = json["layer"];
      if (!layer.is_number_integer() || layer.get<std::int64_t>() < 0 ||
          layer.get<std::int64_t>() > 31) {
        at.Member("layer").Fail("expected an integer from 0 to 31");
      }
      node.layer = layer.get<std::int32_t>();
    }
    node.tag = ReadString(json, "tag", at, node.tag);
    if (json.contains("position")) {
      node.position = detail::ParseNumbers(json["position"], at.Member("position"), 3, 3);
    }
    if (json.contains("rotation")) {
      node.rotation = detail::ParseNumbers(json["rotation"], at.Member("rotation"), 3, 4);
    }
    if (json.contains("scale")) {
      node.scale = detail::ParseNumbers(json["scale"], at.Member("scale"), 3, 3);
    }
    if (json.contains("components")) {
      const FieldPlace place = at.Member("components");
      const auto& components = json["components"];
      if (!components.is_array()) place.Fail("expected an array");
      for (std::size_t i = 0; i < components.size(); ++i) {
        node.components.push_back(ReadComponent(components[i], place.Index(i)));
      }
    }
    if (json.contains("children")) {
      node.children = ReadNodeList(json["children"], at.Member("children"));
    }
    return node;
  }

  std::vector<ObjectNode> ReadNodeList(const CatalogJson& json, const FieldPlace& at) {
    if (!json.is_array()) at.Fail("expected an array of objects");
    std::vector<ObjectNode> nodes;
    for (std::size_t i = 0; i < json.size(); ++i) {
      const FieldPlace place = at.Index(i);
      RequireObject(json[i], place);
      CheckKeys(json[i], place, {"name", "active", "layer", "tag", "position", "rotation",
                                 "scale", "components", "children"});
      nodes.push_back(ReadNode(json[i], place, "GameObject"));
    }
    return nodes;
  }

  ComponentNode ReadComponent(const CatalogJson& json, const FieldPlace& at) {
    RequireObject(json, at);
    CheckKeys(json, at, {"type", "enabled", "fields"});
    if (!json.contains("type") || !json["type"].is_string()) {
      at.Member("type").Fail("expected the component's type name");
    }
    const std::string typeName = json["type"].get<std::string>();
    ComponentNode node;
    node.type = ComponentRegistry::Find(typeName);
    if (!node.type) at.Member("type").Fail("unknown component type '" + typeName + "'");
    if (json.contains("enabled")) {
      if (!json["enabled"].is_boolean()) at.Member("enabled").Fail("expected true or false");
      node.enabled = json["enabled"].get<bool>();
    }
    if (json.contains("fields")) {
      const FieldPlace place = at.Member("fields");
      for (const auto& [name, value] : RequireObject(json["fields"], place).items()) {
        const FieldInfo* field = node.type->FindField(name);
        if (!field) place.Member(name).Fail(typeName + " has no field '" + name + "'");
        node.fields.emplace_back(field, field->parse(value, place.Member(name)));
      }
    }
    return node;
  }

  // Checks every object reference of the tree under `node` (recursively) against `find`,
  // and notes its asset references for the end. `at` is the node's own place.
  void CheckObjectReferences(const std::function<const ObjectNode*(const std::string&)>& find,
                             const ObjectNode& node, const FieldPlace& at) {
    for (std::size_t i = 0; i < node.components.size(); ++i) {
      const auto& component = node.components[i];
      for (const auto& [field, value] : component.fields) {
        const FieldPlace place =
            at.Member("components").Index(i).Member("fields").Member(field->name);
        ForEachReference(value, place, [&](const FieldValue& item, const FieldPlace& where) {
          if (const auto* asset = std::get_if<AssetReference>(&item.data)) {
            // The tree is complete and no longer moves, so the reference can be filled in
            // place once every file has been read.
            assetReferences_.emplace_back(const_cast<AssetReference*>(asset), where);
            return;
          }
          const auto& object = std::get<ObjectReference>(item.data);
          if (!find(object.path)) where.Fail("no object at path '" + object.path + "'");
          if (!object.componentType.empty() && !ComponentRegistry::Find(object.componentType)) {
            where.Fail("unknown component type '" + object.componentType + "'");
          }
        });
      }
    }
    for (std::size_t i = 0; i < node.children.size(); ++i) {
      CheckObjectReferences(find, node.children[i], at.Member("children").Index(i));
    }
  }

  Sprite ReadSprite(const CatalogJson& json, const FieldPlace& at, std::string defaultName) {
    Sprite sprite;
    sprite.name = ReadString(json, "name", at, std::move(defaultName));
    if (json.contains("rect")) {
      const auto numbers = detail::ParseNumbers(json["rect"], at.Member("rect"), 4, 4);
      std::copy(numbers.begin(), numbers.end(), sprite.rect.begin());
    }
    if (json.contains("pivot")) {
      const auto numbers = detail::ParseNumbers(json["pivot"], at.Member("pivot"), 2, 2);
      std::copy(numbers.begin(), numbers.end(), sprite.pivot.begin());
    }
    return sprite;
  }

  SpriteAtlas ReadAtlas(const CatalogJson& json, const FieldPlace& at, std::string defaultName) {
    SpriteAtlas atlas;
    atlas.name = ReadString(json, "name", at, std::move(defaultName));
    if (!json.contains("sprites")) return atlas;
    const FieldPlace place = at.Member("sprites");
    const auto& sprites = json["sprites"];
    if (!sprites.is_array()) place.Fail("expected an array of sprites");
    for (std::size_t i = 0; i < sprites.size(); ++i) {
      const FieldPlace spritePlace = place.Index(i);
      Sprite sprite;
      if (sprites[i].is_string()) {
        sprite.name = sprites[i].get<std::string>();
      } else {
        RequireObject(sprites[i], spritePlace);
        CheckKeys(sprites[i], spritePlace, {"name", "rect", "pivot"});
        if (!sprites[i].contains("name")) spritePlace.Member("name").Fail("expected a name");
        sprite = ReadSprite(sprites[i], spritePlace, "");
      }
      if (atlas.GetSprite(sprite.name)) {
        spritePlace.Fail("sprite '" + sprite.name + "' appears twice in the atlas");
      }
      atlas.sprites.push_back(std::make_shared<const Sprite>(std::move(sprite)));
    }
    return atlas;
  }

  AnimationClip ReadAnimationClip(const CatalogJson& json, const FieldPlace& at,
                                  std::string defaultName) {
    static constexpr std::pair<const char*, WrapMode> kWrapModes[] = {
        {"default", WrapMode::Default}, {"once", WrapMode::Once}, {"loop", WrapMode::Loop},
        {"pingPong", WrapMode::PingPong}, {"clampForever", WrapMode::ClampForever}};
    AnimationClip clip;
    clip.name = ReadString(json, "name", at, std::move(defaultName));
    clip.length = ReadLength(json, at);
    const std::string mode = ReadString(json, "wrapMode", at, "default");
    const auto* found = std::find_if(std::begin(kWrapModes), std::end(kWrapModes),
                                     [&](const auto& entry) { return mode == entry.first; });
    if (found == std::end(kWrapModes)) {
      at.Member("wrapMode").Fail(
          "expected \"default\", \"once\", \"loop\", \"pingPong\" or \"clampForever\"");
    }
    clip.wrapMode = found->second;
    return clip;
  }

  Material ReadMaterial(const CatalogJson& json, const FieldPlace& at, std::string defaultName) {
    Material material;
    material.name = ReadString(json, "name", at, std::move(defaultName));
    if (!json.contains("properties")) return material;
    const FieldPlace place = at.Member("properties");
    for (const auto& [name, value] : RequireObject(json["properties"], place).items()) {
      const FieldPlace propertyPlace = place.Member(name);
      if (value.is_number()) {
        material.properties.Insert(name, value.get<float>());
      } else if (value.is_string()) {
        material.properties.Insert(name, value.get<std::string>());
      } else {
        const auto numbers = detail::ParseNumbers(value, propertyPlace, 1, 4);
        std::array<float, 4> vector{0, 0, 0, 0};
        std::copy(numbers.begin(), numbers.end(), vector.begin());
        material.properties.Insert(name, vector);
      }
    }
    return material;
  }

  AssetCatalog& catalog_;
  std::vector<std::string> open_;
  std::vector<std::pair<AssetReference*, FieldPlace>> assetReferences_;
};

const ObjectNode* ObjectNode::Find(const std::string& path) const {
  const ObjectNode* node = this;
  if (path.empty() || path == ".") return node;
  for (const auto& name : Korvel::Split(path, '/')) {
    const auto child = std::find_if(node->children.begin(), node->children.end(),
                                    [&](const ObjectNode& item) { return item.name == name; });
    if (child == node->children.end()) return nullptr;
    node = &*child;
  }
  return node;
}

const ObjectNode* FindInRoots(const std::vector<ObjectNode>& roots, const std::string& path) {
  const auto slash = path.find('/');
  const std::string first = path.substr(0, slash);
  for (const auto& root : roots) {
    if (root.name != first) continue;
    return slash == std::string::npos ? &root : root.Find(path.substr(slash + 1));
  }
  return nullptr;
}

std::shared_ptr<const AssetCatalog> AssetCatalog::Load(const std::filesystem::path& file) {
  auto catalog = std::make_shared<AssetCatalog>();
  CatalogReader reader(*catalog);
  reader.ReadFile(file);
  reader.ResolveAssetReferences();
  return catalog;
}

std::filesystem::path AssetCatalog::CatalogPath(const std::filesystem::path& contentRoot) {
  return contentRoot / "assets" / "catalog.json";
}

std::shared_ptr<const AssetCatalog> AssetCatalog::LoadContentRoot(
    const std::filesystem::path& root) {
  return Load(CatalogPath(root));
}

const AssetCatalog::Entry* AssetCatalog::Find(AssetKind kind, std::string_view address) const {
  const auto found = index_.find(std::make_pair(kind, std::string(address)));
  return found == index_.end() ? nullptr : &entries_[found->second];
}

std::vector<const AssetCatalog::Entry*> AssetCatalog::FindAll(AssetKind kind,
                                                              std::string_view key) const {
  if (const auto* entry = Find(kind, key)) return {entry};
  std::vector<const Entry*> found;
  for (const auto& entry : entries_) {
    if (entry.kind == kind &&
        std::find(entry.labels.begin(), entry.labels.end(), key) != entry.labels.end()) {
      found.push_back(&entry);
    }
  }
  return found;
}

}  // namespace Engine
