#include "player/character_view.h"

#include <gtest/gtest.h>

#include "platform/engine.h"
#include "tests/frames.h"

using platform::GameObject;
using platform::MeshRenderer;
using platform::Vector3;

namespace {

// A character with a body and hands, a first-person camera that stands where it is put with the
// aiming rig under it, and a scripted shot across the room that can take over.
struct Character {
  Character() {
    engine.log().SetEcho(false);
    auto& scene = engine.scene();
    scene.CreateObject("Main").AddComponent<platform::Camera>();
    GameObject& first = scene.CreateObject("FpsCamera");
    firstPerson = &first.AddComponent<platform::VirtualCamera>();
    rig = &scene.CreateObject("FpsParent", &first.transform()).transform();
    shot = &scene.CreateObject("Shot");
    shot->transform().SetPosition({5, 2, 5});
    shot->AddComponent<platform::VirtualCamera>().priority = 30;
    shot->SetActive(false);
    GameObject& player = scene.CreateObject("Player");
    GameObject& body = scene.CreateObject("Body", &player.transform());
    torso = &scene.CreateObject("Torso", &body.transform()).AddComponent<MeshRenderer>();
    GameObject& hands = scene.CreateObject("Hands", &scene.CreateObject("FreeLook", &body.transform()).transform());
    skin = &scene.CreateObject("Skin", &hands.transform()).AddComponent<MeshRenderer>();
    auto& view = player.AddComponent<CharacterView>();
    view.body = &body.transform();
    view.hands = &hands.transform();
    view.aimingRig = rig;
    view.firstPersonCamera = firstPerson;
  }

  platform::Engine engine;
  platform::VirtualCamera* firstPerson = nullptr;
  platform::Transform* rig = nullptr;
  GameObject* shot = nullptr;
  MeshRenderer* torso = nullptr;
  MeshRenderer* skin = nullptr;
};

TEST(CharacterView, TheHandsShowOnlyWhereTheyBelongAndNoViewShowsTheBodyFromInside) {
  struct Case {
    const char* name;
    bool aiming;        // the hands hang in the aiming rig
    Vector3 camera;     // where the first-person camera stands
    float rigAhead;     // the aiming rig in front of it [Units: m]
    bool scriptedShot;  // another camera takes over
    bool hands, body;   // drawn
  } cases[] = {
      {"aiming at the eye", true, {0, 1.6f, 0}, 0.55f, false, true, false},
      {"aiming, the hands dropping past the eye", true, {0, 1.6f, 0}, -0.1f, false, false, false},
      {"aiming, a scripted shot", true, {0, 1.6f, 0}, 0.55f, true, false, true},
      {"walking, seen from behind", false, {0, 2, -3}, 0.55f, false, true, true},
      {"thrown back through the body", false, {0.1f, 1.3f, -0.3f}, 0.55f, false, false, false},
      {"at the body, a scripted shot", false, {0, 2, -3}, 0.55f, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Character character;
    if (c.aiming) character.skin->transform().parent()->SetParent(character.rig, false);
    character.rig->SetLocalPosition({0, -0.2f, c.rigAhead});
    character.firstPerson->transform().SetPosition(c.camera);
    character.shot->SetActive(c.scriptedShot);
    test::StepSeconds(character.engine, 1.5f);  // past the blend to the shot
    EXPECT_EQ(character.skin->enabled(), c.hands);
    EXPECT_EQ(character.torso->enabled(), c.body);
  }
}

}  // namespace
