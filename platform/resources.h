#pragma once
// Templates and assets by resource path ("Levels/Level_3", "CameraOffsetDatas/center").
// Loading an absent resource yields nothing.
//
// An asset type may also be read from files of another format: "models/hands#FistLeft" names
// the part FistLeft of "<folder>/models/hands.glb" when the Model type has a reader for ".glb".

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "platform/registry.h"
#include "platform/scene.h"

namespace platform {

class Engine;
class ResourceLoader;

/// Reads one part of a file into an asset; null with why in error when it cannot.
using AssetFileRead = std::function<std::shared_ptr<const void>(const std::filesystem::path& file,
                                                                std::string_view part, std::string& error)>;
struct AssetFileReader {
  std::string ending;  // ".glb"
  AssetFileRead read;
};
/// Lets assets of type be read from files with the reader's ending; from a static initialiser.
bool AddAssetFileReader(std::type_index type, AssetFileReader reader);
/// The reader for assets of type, or null.
const AssetFileReader* FindAssetFileReader(std::type_index type);

/// Where resources come from: the data folders on disk, in the binary.
class ResourceSource {
 public:
  virtual ~ResourceSource() = default;
  virtual std::shared_ptr<const Template> LoadTemplate(std::string_view path, ResourceLoader& loader) = 0;
  virtual std::shared_ptr<const void> LoadAsset(const TypeInfo& type, std::string_view path,
                                                ResourceLoader& loader) = 0;
  /// A file that is not a data file (a recording): "<folder>/<path><ending>" in the first
  /// folder that has it, never outside the folders; nullopt when there is none.
  virtual std::optional<std::filesystem::path> LocateFile(std::string_view /*path*/, std::string_view /*ending*/) {
    return std::nullopt;
  }
};

class ResourceLoader {
 public:
  explicit ResourceLoader(Engine& engine);
  ~ResourceLoader();

  /// The template at path, or null when there is none. Cached.
  std::shared_ptr<const Template> LoadTemplate(std::string_view path);
  /// The asset of a registered asset type at path, or null when there is none. Cached.
  std::shared_ptr<const void> LoadAsset(const TypeInfo& type, std::string_view path);
  template <class T>
  std::shared_ptr<const T> Load(std::string_view path) {
    const TypeInfo* type = Registry::Global().Find<T>();
    return type ? std::static_pointer_cast<const T>(LoadAsset(*type, path)) : nullptr;
  }

  /// A file of another kind at path with its ending, from the same folders; nullopt when absent.
  std::optional<std::filesystem::path> LocateFile(std::string_view path, std::string_view ending) const {
    return _source ? _source->LocateFile(path, ending) : std::nullopt;
  }

  /// Makes a resource available from code; it takes precedence over the source.
  void Add(std::string path, std::shared_ptr<const Template> tree);
  void AddAsset(const TypeInfo& type, std::string_view path, std::shared_ptr<const void> asset);
  template <class T>
  void AddAsset(std::string_view path, std::shared_ptr<const T> asset) {
    if (const TypeInfo* type = Registry::Global().Find<T>()) AddAsset(*type, path, std::move(asset));
  }
  void SetSource(std::unique_ptr<ResourceSource> source);

  Engine& engine() const { return _engine; }

 private:
  Engine& _engine;
  std::unique_ptr<ResourceSource> _source;
  std::map<std::string, std::shared_ptr<const Template>, std::less<>> _templates;
  std::map<std::string, std::shared_ptr<const void>, std::less<>> _assets;
};

}  // namespace platform
