// Resources from data folders on disk: "Levels/Level_3" is "<folder>/Levels/Level_3.json" in
// the first folder that has it. Nothing outside the folders can be named.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/data.h"
#include "platform/engine.h"
#include "platform/json/internal.h"
#include "platform/layers.h"
#include "platform/resources.h"
#include "platform/log.h"

#ifndef SLING_DATA_DIR
#error "SLING_DATA_DIR names the bundled data folder"
#endif

namespace platform {

namespace fs = std::filesystem;

namespace {
// Where load errors go while an ErrorSink is alive; null sends them to the log. There is one for
// the whole process, not one per thread.
std::vector<DataError>* g_sink = nullptr;
}  // namespace

// Sinks nest: each remembers the one it replaced and puts it back when destroyed, so they have to
// be destroyed in reverse order of creation, and the list has to outlive its sink.
ErrorSink::ErrorSink(std::vector<DataError>& errors) : _outer(g_sink) { g_sink = &errors; }
ErrorSink::~ErrorSink() { g_sink = _outer; }
std::vector<DataError>* ErrorSink::Current() { return g_sink; }

// Nullopt when nothing is there, an empty string for a regular file, and otherwise a phrase that
// Locate puts after "which". The link itself is looked at before its target, so that a dangling
// link is told apart from an absent file.
std::optional<std::string> WhatStandsAt(const fs::path& file) {
  std::error_code ec;
  fs::file_status own = fs::symlink_status(file, ec);
  // The type is tested before ec because a missing file can set ec as well, and absence is not an
  // error here.
  if (own.type() == fs::file_type::not_found) return std::nullopt;
  if (ec) return "cannot be looked at (" + ec.message() + ")";
  fs::file_status target = fs::status(file, ec);
  if (target.type() == fs::file_type::regular) return "";
  if (target.type() == fs::file_type::not_found) return "is a link to nothing";
  if (ec) return "cannot be followed (" + ec.message() + ")";
  if (target.type() == fs::file_type::directory) return "is a folder";
  return "is not a regular file";
}

// An empty file gives an empty string, not nullopt: inserting nothing sets the fail bit of text,
// which is not tested.
std::optional<std::string> ReadTextFile(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

// Judges the text alone, without touching the disk. The result is empty for a usable path, or else
// a phrase to follow the path in a message. "Levels//A" and "Levels/" are both refused for an
// empty part.
std::string CheckResourcePath(std::string_view path) {
  if (path.empty()) return "is empty";
  if (path.starts_with('/')) return "is absolute";
  if (path.find('\\') != std::string_view::npos) return "contains a backslash";
  if (path.find('\0') != std::string_view::npos) return "contains a NUL character";
  for (size_t start = 0;;) {
    size_t slash = path.find('/', start);
    // For "Levels/Level_3" this takes 0..6, then starts at 7. When no slash is left, the huge
    // count is cut at the end of the string.
    std::string_view part = path.substr(start, slash - start);
    if (part.empty()) return "has an empty part";
    if (part == "." || part == "..") return "has a " + Quoted(part) + " part";
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return "";
}

namespace {

// Nullopt has two meanings, told apart by refusal: empty when no folder has the file, filled when
// the path or what it names is not accepted. A refusal ends the search, so later folders are not
// tried.
std::optional<fs::path> Locate(std::span<const fs::path> folders, std::string_view path, std::string& refusal,
                               std::string_view ending = ".json") {
  refusal = CheckResourcePath(path);
  if (!refusal.empty()) return std::nullopt;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::path file = folder / (std::string(path) + std::string(ending));
    // Something there that is not a file is a designer's mistake, not a reason to take the
    // next folder's file instead.
    std::optional<std::string> there = WhatStandsAt(file);
    if (!there) continue;
    if (!there->empty()) {
      refusal = "names '" + file.string() + "', which " + *there;
      return std::nullopt;
    }
    fs::path base = fs::canonical(folder, ec);
    if (ec) continue;
    fs::path real = fs::canonical(file, ec);
    if (ec) continue;
    // Compares whole path components after links are resolved, so /data/game2/a.json does not pass
    // as lying in /data/game, as it would by comparing characters.
    auto [end, _] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
    if (end != base.end()) {
      refusal = "resolves outside its data folder";
      return std::nullopt;
    }
    return file;
  }
  return std::nullopt;
}

// Each load gathers its errors in a list of its own and hands them over once at the end, whether
// or not it produced something.
class FileSource final : public ResourceSource {
 public:
  explicit FileSource(std::vector<fs::path> folders) : _folders(std::move(folders)) {}

  std::shared_ptr<const Template> LoadTemplate(std::string_view path, ResourceLoader& loader) override {
    std::vector<DataError> errors;
    std::shared_ptr<const Template> tree;
    if (auto file = Find(path, errors)) tree = LoadTemplateFile(*file, &loader, errors, path);
    Report(errors, loader);
    return tree;
  }

  std::shared_ptr<const void> LoadAsset(const TypeInfo& type, std::string_view path, ResourceLoader& loader) override {
    std::vector<DataError> errors;
    std::shared_ptr<const void> asset;
    const AssetFileReader* reader = FindAssetFileReader(type.type);
    // A '#' splits the path only for types with a registered file reader; for others it stays part
    // of the file name. The first one counts: "Set#a#b" asks for part "a#b" of "Set" plus the
    // reader's ending.
    if (size_t hash = path.find('#'); reader && hash != std::string_view::npos)
      asset = ReadPart(*reader, path.substr(0, hash), path.substr(hash + 1), errors);
    else if (auto file = Find(path, errors))
      asset = LoadAssetFile(type, *file, &loader, errors);
    Report(errors, loader);
    return asset;
  }

  // Drops the refusal, so a refused path and an absent file look alike to the caller.
  std::optional<fs::path> LocateFile(std::string_view path, std::string_view ending) override {
    std::string refusal;
    return Locate(_folders, path, refusal, ending);
  }

 private:
  // A file found in no folder adds no error, so the load gives null silently; only a refusal is
  // reported.
  std::optional<fs::path> Find(std::string_view path, std::vector<DataError>& errors) {
    std::string refusal;
    auto file = Locate(_folders, path, refusal);
    if (!refusal.empty()) errors.push_back({"", 0, "", "", "resource path " + Quoted(path) + " " + refusal});
    return file;
  }

  // Unlike Find, this reports an absent file as an error too.
  std::shared_ptr<const void> ReadPart(const AssetFileReader& reader, std::string_view path, std::string_view part,
                                       std::vector<DataError>& errors) {
    std::string refusal;
    auto file = Locate(_folders, path, refusal, reader.ending);
    if (!file) {
      errors.push_back({"", 0, "", "",
                        "resource path " + Quoted(path) + " " +
                            (refusal.empty() ? "names no " + reader.ending + " file" : refusal)});
      return nullptr;
    }
    if (part.empty()) {
      errors.push_back({file->string(), 0, "", "", "no part named after the '#'"});
      return nullptr;
    }
    std::string why;
    std::shared_ptr<const void> asset = reader.read(*file, part, why);
    if (!asset) errors.push_back({file->string(), 0, "", "", why});
    return asset;
  }

  // An active sink takes the errors instead of the log, not in addition to it.
  static void Report(std::vector<DataError>& errors, ResourceLoader& loader) {
    if (std::vector<DataError>* sink = ErrorSink::Current()) {
      sink->insert(sink->end(), errors.begin(), errors.end());
      return;
    }
    for (const DataError& e : errors) loader.engine().log().Error(e.ToString());
  }

  std::vector<fs::path> _folders;
};

}  // namespace

std::optional<fs::path> LocateDataFile(std::span<const fs::path> folders, std::string_view path, std::string* refusal) {
  std::string why;
  auto file = Locate(folders, path, why);
  // Written on success as well, so a text left from an earlier call is cleared.
  if (refusal) *refusal = why;
  return file;
}

fs::path BundledDataFolder() { return SLING_DATA_DIR; }

// A missing layer table is accepted silently and leaves the global names as they were; a refused
// or broken one is logged, and the folders are still put to use. The move comes last because
// Locate reads the folders first.
void UseDataFolders(Engine& engine, std::vector<fs::path> folders) {
  std::string refusal;
  if (auto file = Locate(folders, "layers", refusal)) {
    std::vector<DataError> errors;
    if (!LoadLayerNames(*file, errors))
      for (const DataError& e : errors) engine.log().Error(e.ToString());
  } else if (!refusal.empty()) {
    engine.log().Error("the layer table 'layers.json' " + refusal);
  }
  engine.Service<ResourceLoader>().SetSource(std::make_unique<FileSource>(std::move(folders)));
}

namespace {

// The layer table in file; nullopt when it is unusable, with why in errors.
std::optional<LayerTable> ReadLayerTable(const fs::path& file, std::vector<DataError>& errors) {
  // The caller's list may already hold errors, so only growth past this size counts as a failure
  // of this table.
  size_t before = errors.size();
  std::optional<DataValue> top;
  if (auto text = ReadTextFile(file)) top = ParseData(*text, file.string(), errors);
  if (!top) {
    // Parsing reports its own errors; this covers the case where the text could not be read and
    // nothing was added.
    if (errors.size() == before) errors.push_back({file.string(), 0, "", "", "cannot be read"});
    return std::nullopt;
  }
  const DataValue* layers = top->isObject() ? top->Find("layers") : nullptr;
  if (!layers || !layers->isObject()) {
    errors.push_back({file.string(), top->line, "", "", "expected {\"layers\": {\"Default\": 0, ...}}"});
    return std::nullopt;
  }
  LayerTable table;
  for (const auto& [name, number] : layers->members) {
    // The floor test refuses fractions: 3.5 differs from 3. A bad entry is skipped, not fatal at
    // once, so one run reports every bad entry.
    if (!number.isNumber() || number.number < 0 || number.number >= LayerTable::kCount ||
        number.number != std::floor(number.number)) {
      errors.push_back({file.string(), number.line, "", "layers." + name, "expected a layer number in 0..31"});
      continue;
    }
    int layer = static_cast<int>(number.number);
    // Earlier entries are already in the table: with "A": 3 and then "B": 3, the error falls on B.
    if (std::string_view taken = table.LayerToName(layer); !taken.empty()) {
      errors.push_back({file.string(), number.line, "", "layers." + name,
                        "layer " + std::to_string(layer) + " is already named " + Quoted(taken)});
      continue;
    }
    table.Set(layer, name);
  }
  // One bad entry discards the whole table, so callers do not get a partly filled one.
  if (errors.size() > before) return std::nullopt;
  return table;
}

}  // namespace

// The global table is replaced only after the file was read without errors; on failure the old
// names stay in force.
bool LoadLayerNames(const fs::path& file, std::vector<DataError>& errors) {
  std::optional<LayerTable> table = ReadLayerTable(file, errors);
  if (!table) return false;
  LayerTable::Global() = std::move(*table);
  return true;
}

std::vector<DataError> CheckLayerNames(std::span<const fs::path> folders, std::span<const std::string_view> names) {
  std::vector<DataError> missing;
  std::string refusal;
  std::optional<fs::path> file = Locate(folders, "layers", refusal);
  // Stands in when no folder has a table, so that the names are then looked up in an empty one and
  // reported below.
  std::optional<LayerTable> table = LayerTable();
  if (file) {
    std::vector<DataError> unusable;  // what UseDataFolders reports for the table
    table = ReadLayerTable(*file, unusable);
  }
  // A table refused or broken has no names to check.
  if (!refusal.empty() || !table) return missing;
  for (std::string_view name : names) {
    if (table->NameToLayer(name) >= 0) continue;
    if (file)
      missing.push_back(
          {file->string(), 0, "", "", "no layer is named " + Quoted(name) + ", which the game's code uses"});
    else
      missing.push_back({"", 0, "", "",
                         "no data folder has a layer table (layers.json) to name the layer " + Quoted(name) +
                             ", which the game's code uses"});
  }
  return missing;
}

// Does nothing once names are loaded. Errors are dropped, and since a failed load leaves the table
// empty, the next call tries again.
void EnsureLayerNames() {
  if (!LayerTable::Global().empty()) return;
  std::vector<DataError> errors;
  LoadLayerNames(BundledDataFolder() / "layers.json", errors);
}

}  // namespace platform
