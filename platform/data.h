#pragma once
// Game data files: the main scene, level templates and assets, in JSON with comments,
// checked against the registry. Every problem is reported with its file, line, object path
// and field; nothing is half loaded. The format is described in docs/data-format.md.

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data_value.h"
#include "platform/registry.h"
#include "platform/scene.h"

namespace platform {

class Engine;
class ResourceLoader;

struct DataError {
  std::string file;
  int line = 0;
  std::string object;  // "/Level_3/Station1/Door", or ""
  std::string field;   // "Door.openSpeed", "layer", or ""
  std::string message;
  /// "file:line: object: field: message", leaving out the parts that are empty.
  std::string ToString() const;
};

/// Parses JSON with comments; on malformed text, nullopt and one error with its line.
std::optional<DataValue> ParseData(std::string_view text, std::string_view file, std::vector<DataError>& errors);

/// Loads a template file (one object tree) into an inert Template named after the file; null
/// when anything is wrong, with every problem in errors. The templates and assets it names
/// come from resources (null: naming any is an error). Loaded by a resource path, it must also
/// pass the template rules of that path's folder.
std::shared_ptr<const Template> LoadTemplateFile(const std::filesystem::path& file, ResourceLoader* resources,
                                                 std::vector<DataError>& errors, std::string_view resourcePath = "");
/// The same from text in memory; file names it in messages.
std::shared_ptr<const Template> LoadTemplateText(std::string_view text, std::string_view file,
                                                 ResourceLoader* resources, std::vector<DataError>& errors);
/// Loads an asset file, {"type": "CameraOffsetData", ...fields}, of the given asset type.
std::shared_ptr<const void> LoadAssetFile(const TypeInfo& type, const std::filesystem::path& file,
                                          ResourceLoader* resources, std::vector<DataError>& errors);
/// Instantiates a scene file (an object tree or a list of them) into the engine's live scene,
/// templates and assets coming from the engine's resources. On any error nothing is added.
/// Returns the new roots in file order.
std::vector<GameObject*> LoadSceneFile(Engine& engine, const std::filesystem::path& file,
                                       std::vector<DataError>& errors);
std::vector<GameObject*> LoadSceneText(Engine& engine, std::string_view text, std::string_view file,
                                       std::vector<DataError>& errors);
/// Checks a data file of any kind as loading would, with the templates and assets it names
/// taken from folders. True when there is nothing to report.
bool CheckFile(const std::filesystem::path& file, std::span<const std::filesystem::path> folders,
               std::vector<DataError>& errors);

/// Why a resource path is refused ("" when it is fine): empty, absolute, "..", "." or
/// backslashes — anything that could name a file outside the data folder.
std::string CheckResourcePath(std::string_view path);
/// "<folder>/<path>.json" in the first folder that has it, refusing files that resolve
/// outside their folder (links included) and anything there that is no file (a folder, a
/// dangling link, ...); nullopt when absent or refused, with the refusal's reason.
std::optional<std::filesystem::path> LocateDataFile(std::span<const std::filesystem::path> folders,
                                                    std::string_view path, std::string* refusal = nullptr);
/// Makes the engine's resources come from these folders, searched first to last (a
/// designer's folder before the bundled one), and reads the layer names from the first
/// layers.json among them.
void UseDataFolders(Engine& engine, std::vector<std::filesystem::path> folders);
/// The data folder that comes with the game.
std::filesystem::path BundledDataFolder();

/// Reads a layer table file, {"layers": {"Default": 0, "UI": 5, ...}}, and makes it the
/// process's layer names (platform/layers.h); on any error the names stay as they were.
bool LoadLayerNames(const std::filesystem::path& file, std::vector<DataError>& errors);
/// One error for each of names that the layer table UseDataFolders reads from these folders
/// does not name, on that table's file (or none when no folder has a table). A table refused
/// or broken adds nothing: UseDataFolders reports why.
std::vector<DataError> CheckLayerNames(std::span<const std::filesystem::path> folders,
                                       std::span<const std::string_view> names);

}  // namespace platform
