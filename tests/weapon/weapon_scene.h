#pragma once
// The game scene with a working weapon: a rendering camera at eye height looking along +Z,
// the crosshair following a point straight ahead (the screen's centre), the sling with its
// muzzle, a small fast bullet template, and the ammunition text. Targets are boxes whose
// InsectBase records each hit.

#include <memory>
#include <string>
#include <vector>

#include "base/names.h"
#include "enemies/insect_base.h"
#include "platform/camera.h"
#include "platform/haptics.h"
#include "platform/physics.h"
#include "tests/flow/game_scene.h"
#include "weapon/bullet_controller.h"
#include "weapon/gun.h"
#include "weapon/sling_crosshair.h"

namespace weapon_test {

/// A target that records the layer of every hit it takes.
class Target : public InsectBase {
 public:
  std::vector<int> layersHit;
  void GetHitted(Hit& hit) override { layersHit.push_back(hit.hittedLayer); }
};

constexpr platform::Vector3 kEye{0, 1.6f, 0};

struct WeaponScene : game_test::GameScene {
  struct Setup {
    int bulletCount = 3;
    float shootForce = 4;  // on a 0.1 kg shot: 40 m/s at full force [Units: N s]
    float upwardForce = 0;
    float spread = 0;
    float triggerRadius = 0.05f;
  };

  WeaponScene() : WeaponScene(Setup{}) {}
  explicit WeaponScene(Setup setup) {
    Start();
    auto& scene = engine.scene();
    platform::GameObject& cameraObject = scene.CreateObject("MainCamera");
    cameraObject.transform().SetPosition(kEye);
    camera = &cameraObject.AddComponent<platform::Camera>();
    hub->mainCamera = camera;
    // The rig places the rendering camera where the first-person camera stands.
    platform::GameObject& fpsCameraObject = scene.CreateObject("FpsCamera");
    fpsCameraObject.transform().SetPosition(kEye);
    hub->fpsVirtualCamera = &fpsCameraObject.AddComponent<platform::VirtualCamera>();
    hub->fpsVirtualCamera->priority = 20;

    platform::GameObject& crosshairObject = scene.CreateObject("Crosshair");
    crosshair = &crosshairObject.AddComponent<SlingCrosshair>();
    platform::GameObject& shown = scene.CreateObject("Shown", &crosshairObject.transform());
    shown.SetActive(false);
    crosshair->crosshairParent = &shown;
    crosshair->pointer = &scene.CreateObject("Pointer", &shown.transform()).AddComponent<platform::UiImage>();
    crosshair->raycastPoint = &scene.CreateObject("AimPoint", &cameraObject.transform()).transform();
    crosshair->raycastPoint->SetLocalPosition({0, 0, 10});
    crosshair->yellowStateColor = {1, 1, 0, 1};
    crosshair->greenStateColor = {0, 1, 0, 1};
    crosshair->green2StateColor = {0, 0.5f, 0, 1};
    crosshair->redStateColor = {1, 0, 0, 1};
    hub->slingCrosshair = crosshair;

    muzzle = &scene.CreateObject("Muzzle").transform();
    muzzle->SetPosition(kEye + platform::Vector3{0, -0.2f, 0.3f});
    gun->shootPoint = muzzle;
    gun->bulletCount = setup.bulletCount;
    gun->fakeBullet = &scene.CreateObject("FakeBullet", &gun->transform());
    ammoText = &scene.CreateObject("AmmoText").AddComponent<platform::UiText>();
    ui->ammoText = ammoText;

    bulletTemplate = std::make_shared<platform::Template>("Bullet");
    platform::GameObject& root = bulletTemplate->CreateObject("Bullet", nullptr);
    root.tag = names::tag::kBullet;
    root.layer = 8;
    auto& body = root.AddComponent<platform::Rigidbody>();
    body.mass = 0.1f;
    body.useGravity = false;
    auto& trigger = root.AddComponent<platform::SphereCollider>();
    trigger.isTrigger = true;
    trigger.radius = setup.triggerRadius;
    root.AddComponent<platform::SphereCollider>().radius = setup.triggerRadius * 0.6f;
    auto& shot = root.AddComponent<BulletController>();
    shot.bulletRB = &body;
    shot.shootForce = setup.shootForce;
    shot.upwardForce = setup.upwardForce;
    shot.spread = setup.spread;
    hub->bullet = bulletTemplate;
    gun->layers.value = ~platform::LayerMask::Layer(8).value;
    gun->ReloadNoAnimation();
  }

  /// A box target at a world position; a kinematic body, solid, like an insect.
  Target& AddTarget(const std::string& name, platform::Vector3 position, platform::Vector3 size, int layer = 11) {
    platform::GameObject& o = engine.scene().CreateObject(name);
    o.layer = layer;
    o.transform().SetPosition(position);
    o.AddComponent<platform::Rigidbody>().isKinematic = true;
    o.AddComponent<platform::BoxCollider>().size = size;
    return o.AddComponent<Target>();
  }
  /// A static wall across the view at a distance.
  void AddWall(float z) {
    platform::GameObject& o = engine.scene().CreateObject("Wall");
    o.transform().SetPosition({0, 1.5f, z});
    o.AddComponent<platform::BoxCollider>().size = {10, 4, 0.2f};
  }

  std::vector<BulletController*> Bullets() { return engine.scene().FindAll<BulletController>(); }
  int Pulses() { return engine.Service<platform::HapticService>().pulseCount(); }
  double Now() const { return engine.time().time; }

  platform::Camera* camera = nullptr;
  SlingCrosshair* crosshair = nullptr;
  platform::Transform* muzzle = nullptr;
  platform::UiText* ammoText = nullptr;
  std::shared_ptr<platform::Template> bulletTemplate;
};

}  // namespace weapon_test
