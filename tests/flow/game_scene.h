#pragma once
// A main scene built in code (interface, character, hub, managers) and level templates with
// stations, stepped headless while the trace is recorded.

#include <memory>
#include <string>
#include <vector>

#include "base/names.h"
#include "enemies/insect.h"
#include "flow/game_controller.h"
#include "flow/korv_base_manager.h"
#include "flow/level_templates.h"
#include "base/global_variable.h"
#include "level/level_manager.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/trace.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/pathfinding.h"
#include "platform/physics.h"
#include "player/camera_controller.h"
#include "player/character_animation_controller.h"
#include "player/fps_character.h"
#include "player/fps_mode.h"
#include "player/player_path_follower.h"
#include "ui/ui_manager.h"
#include "weapon/gun.h"
#include "weapon/sling_controller.h"
#include "tests/frames.h"

namespace game_test {

/// One station of a level template: how many insects it holds.
struct StationSpec {
  int insects = 1;
};

/// The camera pose of every station of MakeLevel.
inline std::shared_ptr<const CameraOffsetData> StationCamera() {
  static const auto data = std::make_shared<const CameraOffsetData>(
      CameraOffsetData{.cameraOffset = {0.3f, 0.2f, 0}, .followObjPos = {0, 0, 0.5f}, .lookatRotation = {10, 0, 0}});
  return data;
}

/// The cover pose of every station of MakeLevel: a clip of 0.4 s.
inline std::shared_ptr<const CoverTypeData> StationCover() {
  static const auto data = [] {
    auto clip = std::make_shared<platform::AnimationClip>();
    clip->length = 0.4f;
    auto cover = std::make_shared<CoverTypeData>();
    cover->animation.clip = clip;
    return std::shared_ptr<const CoverTypeData>(cover);
  }();
  return data;
}

/// A slab of geometry 12 m square whose top is at the object's height.
inline void AddSlab(platform::GameObject& object) {
  object.AddComponent<platform::BoxCollider>().size = {12, 0.2f, 12};
  object.transform().SetLocalPosition({0, -0.1f, 0});
}

/// A level template "Levels/Level_<number>" with its stations. Each station is an object
/// "Station<i>" with a surface "Floor", a link "Link", insects "Insect<j>" and its point
/// "Point" at the level's origin; a "Walkway" for the character joins them and the start.
inline std::shared_ptr<platform::Template> MakeLevel(int number, std::vector<StationSpec> stations,
                                                     bool isLastLevel = false) {
  auto tree = std::make_shared<platform::Template>(LevelTemplatePath(number));
  platform::GameObject& root = tree->CreateObject("Level_" + std::to_string(number), nullptr);
  platform::GameObject& start = tree->CreateObject("Start", &root);
  start.transform().SetLocalPosition({1, 0, 2});
  start.transform().SetLocalEulerAngles({0, 90, 0});
  platform::GameObject& walkway = tree->CreateObject("Walkway", &root);
  walkway.AddComponent<platform::NavSurface>().agentTypeID = 1;
  AddSlab(walkway);
  auto& level = root.AddComponent<LevelManager>();
  level.isLastLevel = isLastLevel;
  level.fpsStartpos = &start.transform();
  for (size_t i = 0; i < stations.size(); ++i) {
    platform::GameObject& object = tree->CreateObject("Station" + std::to_string(i), &root);
    GlobalConstants::Station station;
    platform::GameObject& floor = tree->CreateObject("Floor", &object);
    AddSlab(floor);
    station.stationNavMeshes.push_back(&floor.AddComponent<platform::NavSurface>());
    station.stationNavMesLinks.push_back(&tree->CreateObject("Link", &object).AddComponent<platform::NavLink>());
    // Stand-ins that the flow tests kill through RemoveEnemy: inactive in the template as
    // insects are, and without behaviour of their own (that is tested with the enemies).
    for (int j = 0; j < stations[i].insects; ++j) {
      platform::GameObject& insectObject = tree->CreateObject("Insect" + std::to_string(j), &object);
      insectObject.SetActive(false);
      auto& insect = insectObject.AddComponent<Insect>();
      insect.SetEnabled(false);
      station.insects.push_back(&insect);
    }
    station.pointFps = &tree->CreateObject("Point", &object).transform();
    station.fpsCameraOffsetData = StationCamera();
    station.fpsCoverTypeData = StationCover();
    level.stations.push_back(std::move(station));
  }
  return tree;
}

class GameScene {
 public:
  struct Options {
    bool withManager = true;  // the game-state manager (its creation step is the start-up)
    bool withHub = true;
    bool withUi = true;
    bool managersFirst = false;  // the managers' object before the interface in the scene
  };

  GameScene() : GameScene(Options{}) {}
  explicit GameScene(Options options) {
    engine.log().SetEcho(false);
    engine.Service<platform::ResourceLoader>().AddAsset<CameraOffsetData>(names::path::kWalkCameraOffset,
                                                                          std::make_shared<const CameraOffsetData>(
                                                                              CameraOffsetData{}));
    tracing = engine.Service<platform::Trace>().AddListener(
        [this](const platform::TraceEvent& e) { trace.push_back(e); });
    _options = options;
  }

  /// Stored preferences before start-up.
  platform::PrefsStore& prefs() { return engine.Service<platform::PrefsStore>(); }
  void AddLevel(std::shared_ptr<platform::Template> level) {
    std::string path = level->name();
    engine.Service<platform::ResourceLoader>().Add(std::move(path), std::move(level));
  }
  void AddLevels(std::initializer_list<int> numbers) {
    for (int n : numbers) AddLevel(MakeLevel(n, {{1}}));
  }

  /// Builds the main scene; its creation steps run now, the managers' last unless asked first.
  void Start() {
    auto& scene = engine.scene();
    platform::GameObject& main = scene.CreateObject("Main");
    main.SetActive(false);
    if (_options.withManager && _options.managersFirst) AddManager(main);
    if (_options.withUi) {
      platform::GameObject& uiObject = scene.CreateObject("UI", &main.transform());
      ui = &uiObject.AddComponent<UIManager>();
      auto text = [&](const char* name) {
        return &scene.CreateObject(name, &uiObject.transform()).AddComponent<platform::UiText>();
      };
      ui->levelTxt = text("LevelText");
      ui->gainedCurrencyText = text("Gained");
      ui->secondaryCurrencyText = text("Secondary");
      ui->primaryCurrencyTextsList = {text("Primary0"), text("Primary1")};
      ui->ammoText = text("Ammo");
      ui->sensTxt = text("Sens");
      auto object = [&](const char* name) { return &scene.CreateObject(name, &uiObject.transform()); };
      ui->startPanel = object("StartPanel");
      ui->gameplayPanel = object("GameplayPanel");
      ui->winPanel = object("WinPanel");
      ui->failPanel = object("FailPanel");
      ui->pausePanel = object("PausePanel");
      ui->tutorialFinger = object("Finger");
      platform::GameObject& toggle = scene.CreateObject("Explosive", &uiObject.transform());
      ui->isExplosiveToggle = &toggle.AddComponent<platform::UiToggle>();
      ui->isExplosiveToggle->isOn = false;
    }
    platform::GameObject& player = scene.CreateObject("Player", &main.transform());
    character = &player.AddComponent<FpsCharacter>();
    mode = &player.AddComponent<FpsMode>();
    animations = &player.AddComponent<CharacterAnimationController>();
    platform::GameObject& freeLook = scene.CreateObject("FreeLook", &player.transform());
    model = &scene.CreateObject("Model", &freeLook.transform()).AddComponent<platform::AnimationPlayer>();
    animations->animationPlayer = model;
    pathFollower = &player.AddComponent<platform::PathFollower>();
    pathFollower->canMove = false;
    player.AddComponent<platform::PathRequester>();
    walk = &player.AddComponent<PlayerPathFollower>();
    walk->path = pathFollower;
    walk->pathPlanner = player.GetComponent<platform::PathRequester>();
    character->fpsMode = mode;
    character->playerPathf = walk;
    fpsCamera = &scene.CreateObject("FpsCamera", &main.transform()).AddComponent<platform::VirtualCamera>();
    mode->cco = fpsCamera;
    mode->freeLookParent = &freeLook.transform();
    mode->fpsParent = &scene.CreateObject("FpsParent", &fpsCamera->transform()).transform();
    gun = &player.AddComponent<Gun>();
    sling = &player.AddComponent<SlingController>();
    aim = &player.AddComponent<CameraController>();
    follow = &scene.CreateObject("Follow", &player.transform()).transform();
    aim->followObject = follow;
    roadCamera = &scene.CreateObject("RoadCamera", &main.transform()).AddComponent<platform::VirtualCamera>();
    if (_options.withHub) {
      hub = &scene.CreateObject("Hub", &main.transform()).AddComponent<GameController>();
      hub->fpsCharacter = character;
      hub->fpsMode = mode;
      hub->fpsCac = animations;
      hub->fpsVirtualCamera = fpsCamera;
      hub->fpsCC = aim;
      hub->fpsGun = gun;
      hub->slingController = sling;
      hub->fpsRoadCamera = roadCamera;
      hub->fpsText = &scene.CreateObject("FpsText", &main.transform()).AddComponent<platform::UiText>();
    }
    if (_options.withManager && !_options.managersFirst) AddManager(main);
    main.SetActive(true);
  }

  void Step(int frames = 1) { test::StepFrames(engine, frames); }
  void StepSeconds(float seconds) { test::StepSeconds(engine, seconds); }

  /// Trace events of a kind, as "field" values: analytics "start LevelStarted_0", prefs
  /// "LastLevelIndex=2", state "Play", log lines by their text.
  std::vector<std::string> Events(std::string_view kind) const {
    std::vector<std::string> out;
    for (const auto& e : trace) {
      if (e.kind != kind) continue;
      if (kind == "analytics")
        out.push_back(e.Text("status") + " " + e.Text("name"));
      else if (kind == "prefs")
        out.push_back(e.Text("key") + "=" + std::to_string(std::get<int64_t>(*e.Find("value"))));
      else if (kind == "state" || kind == "panel")
        out.push_back(e.Text("value"));
      else
        out.push_back(e.Text("text"));
    }
    return out;
  }
  /// Forgets what was recorded so far.
  void ClearTrace() { trace.clear(); }

  LevelManager* level() { return LevelManager::Current(engine); }

  platform::Engine engine;
  std::vector<platform::TraceEvent> trace;
  platform::Subscription tracing;
  KorvBaseManager* manager = nullptr;
  UIManager* ui = nullptr;
  GameController* hub = nullptr;
  FpsCharacter* character = nullptr;
  FpsMode* mode = nullptr;
  CharacterAnimationController* animations = nullptr;
  /// The hands' model, under the free-look parent.
  platform::AnimationPlayer* model = nullptr;
  platform::PathFollower* pathFollower = nullptr;
  PlayerPathFollower* walk = nullptr;
  platform::VirtualCamera* fpsCamera = nullptr;
  Gun* gun = nullptr;
  SlingController* sling = nullptr;
  CameraController* aim = nullptr;
  platform::Transform* follow = nullptr;
  platform::VirtualCamera* roadCamera = nullptr;

 private:
  void AddManager(platform::GameObject& main) {
    manager = &engine.scene().CreateObject("Managers", &main.transform()).AddComponent<KorvBaseManager>();
  }

  Options _options;
};

}  // namespace game_test
