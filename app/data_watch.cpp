#include "app/data_watch.h"

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "app/station_start.h"
#include "base/names.h"
#include "flow/korv_base_manager.h"
#include "level/level_manager.h"
#include "platform/data.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace fs = std::filesystem;

namespace app {

namespace {

// Often enough that a save shows at once, seldom enough that the folders' walk costs nothing.
constexpr int kFramesBetweenLooks = 30;
// Characters of the report a line, across a portrait screen.
constexpr size_t kReportWidth = 52;

class DataWatch final : public platform::Subsystem {
 public:
  explicit DataWatch(platform::Engine& engine) : Subsystem(platform::SubsystemOrder::kScriptCalls), _engine(engine) {}

  void Start(std::vector<fs::path> folders) {
    _folders = std::move(folders);
    _saved = Saved();
    MakeReport();
  }

  void AfterInput() override {
    if (++_frames % kFramesBetweenLooks) return;
    std::map<fs::path, fs::file_time_type> saved = Saved();
    bool reloaded = false;
    for (const auto& [file, time] : saved) {
      auto before = _saved.find(file);
      if (before == _saved.end() || before->second != time) reloaded |= Reload(file);
    }
    _saved = std::move(saved);
    if (reloaded) ReloadLevel();
  }

 private:
  // When each data file was last saved; a folder that cannot be read has none.
  std::map<fs::path, fs::file_time_type> Saved() const {
    std::map<fs::path, fs::file_time_type> saved;
    for (const fs::path& folder : _folders) {
      std::error_code ec;
      for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
           it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") saved[it->path()] = it->last_write_time(ec);
    }
    return saved;
  }

  // The resource path a file answers to, or "" when another folder's file of that path comes first.
  std::string ResourcePath(const fs::path& file) const {
    for (const fs::path& folder : _folders) {
      std::error_code ec;
      fs::path relative = fs::relative(file, folder, ec);
      if (ec || relative.empty() || *relative.begin() == "..") continue;
      std::string path = relative.replace_extension().generic_string();
      auto located = platform::LocateDataFile(_folders, path);
      return located && fs::equivalent(*located, file, ec) ? path : "";
    }
    return "";
  }

  // Loads a saved file in place of the one in use; false, with the report shown, when it fails.
  bool Reload(const fs::path& file) {
    const std::string path = ResourcePath(file);
    if (path.empty()) return false;
    if (path == names::path::kMainScene) {
      _engine.log().Warning("--watch-data: " + file.string() + " is the main scene, which is read at start-up only");
      return false;
    }
    auto& resources = _engine.Service<platform::ResourceLoader>();
    std::vector<platform::DataError> errors;
    std::optional<platform::DataValue> data = platform::ParseData(Text(file), file.string(), errors);
    const platform::DataValue* type = data && data->isObject() ? data->Find("type") : nullptr;
    if (type && type->isString()) {
      const platform::TypeInfo* asset = platform::Registry::Global().Find(type->string);
      auto loaded = asset ? platform::LoadAssetFile(*asset, file, &resources, errors) : nullptr;
      if (!asset) errors.push_back({file.string(), type->line, "", "type", "no asset type '" + type->string + "'"});
      if (loaded) resources.AddAsset(*asset, path, std::move(loaded));
    } else if (errors.empty()) {
      if (auto tree = platform::LoadTemplateFile(file, &resources, errors, path)) resources.Add(path, std::move(tree));
    }
    if (!errors.empty()) {
      for (const platform::DataError& e : errors) _engine.log().Error("--watch-data: " + e.ToString());
      Show(errors.front().ToString() + "\nthe last good version plays on");
      return false;
    }
    _engine.log().Line("--watch-data: reloaded " + path);
    Show("");
    return true;
  }

  // The level in play, loaded anew from what was saved, at the station it was at. Its file is
  // read again too: the templates it places are written into it as it is read.
  void ReloadLevel() {
    KorvBaseManager* manager = KorvBaseManager::Instance(_engine);
    LevelManager* level = LevelManager::Current(_engine);
    if (!manager || !level) return;
    const int number = KorvBaseManager::currentLevelIndex(_engine);
    auto file = platform::LocateDataFile(_folders,
                                         std::string(names::path::kLevelTemplatePrefix) + std::to_string(number));
    if (!file || !Reload(*file)) return;
    StartNextLevelAtStation(_engine, level->currentStationIndex);
    manager->LoadLevel(number);
  }

  // The text does not wrap by itself: lines break at the last space that fits.
  static std::string Wrapped(const std::string& text) {
    std::string out;
    size_t lineStart = 0, lastSpace = std::string::npos;
    for (char c : text) {
      out += c;
      if (c == '\n') {
        lineStart = out.size();
        lastSpace = std::string::npos;
      } else if (c == ' ') {
        lastSpace = out.size() - 1;
      }
      if (out.size() - lineStart > kReportWidth && lastSpace != std::string::npos) {
        out[lastSpace] = '\n';
        lineStart = lastSpace + 1;
        lastSpace = std::string::npos;
      }
    }
    return out;
  }

  static std::string Text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A line across the top of the interface, red, for a broken file.
  void MakeReport() {
    platform::Canvas* canvas = _engine.scene().FindFirst<platform::Canvas>();
    if (!canvas) return;
    platform::GameObject& report = _engine.scene().CreateObject("DataError", &canvas->transform());
    report.layer = canvas->gameObject().layer;
    auto& box = report.AddComponent<platform::UiRect>();
    box.SetAnchors({0, 1}, {1, 1});
    box.pivot = {0.5f, 1};
    box.anchoredPosition = {0, -320};
    box.sizeDelta = {-40, 300};
    auto& text = report.AddComponent<platform::UiText>();
    text.color = platform::Color(1, 0.25f, 0.2f);
    text.fontSize = 30;
    text.raycastTarget = false;
    _report = &text;
    report.SetActive(false);
  }

  void Show(const std::string& problem) {
    platform::UiText* text = _report.get();
    if (!text) return;
    text->text = Wrapped(problem);
    text->gameObject().SetActive(!problem.empty());
  }

  platform::Engine& _engine;
  std::vector<fs::path> _folders;
  std::map<fs::path, fs::file_time_type> _saved;
  platform::Ref<platform::UiText> _report;
  int64_t _frames = 0;
};

}  // namespace

void WatchDataFiles(platform::Engine& engine, std::vector<fs::path> folders) {
  engine.Service<DataWatch>().Start(std::move(folders));
}

}  // namespace app
