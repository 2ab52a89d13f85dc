#include "enemies/insect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string_view>

#include "base/names.h"
#include "enemies/dead_insect.h"
#include "enemies/agent_jump.h"
#include "enemies/agent_link_mover.h"
#include "flow/game_controller.h"
#include "platform/physics.h"
#include "weapon/gun.h"
#include "tests/enemies/bundled_level.h"
#include "weapon/bullet_controller.h"

namespace {

using enemies_test::BundledLevel;
using platform::Vector3;
using testing::Contains;
using testing::HasSubstr;

// Crossings started per insect while the level runs; the subscriptions keep counting.
struct CrossingCount {
  explicit CrossingCount(BundledLevel& game) {
    for (Insect* insect : game.StationInsects())
      if (auto* mover = insect->gameObject().GetComponent<AgentLinkMover>())
        _subscriptions.push_back(mover->OnLinkStart.AddListener([this](const JumpData&) { ++total; }));
  }
  int total = 0;

 private:
  std::vector<platform::Subscription> _subscriptions;
};

// A seeded minute at every station of each bundled level: the rats roam quietly, cross links,
// and none is held on a link longer than a crossing may last (one may be halfway across when
// the minute ends); then they are shot and the next station comes on.
TEST(Roaming, AMinuteAtEveryBundledStationCrossesLinksAndLeavesNoneStranded) {
  for (int number : {1, 2, 3}) {
    BundledLevel game(number);
    ASSERT_NE(game.level(), nullptr) << "level " << number;
    const size_t stations = game.level()->stations.size();
    for (size_t index = 0; index < stations; ++index) {
      const std::string where = "level " + std::to_string(number) + " station " + std::to_string(index);
      ASSERT_EQ(game.level()->currentStationIndex, static_cast<int>(index)) << where;
      struct Roam {
        Vector3 start;
        float farthest = 0;  // from the start [Units: m]
        float onLink = 0;    // on a link without a break, now and at the longest [Units: s]
        float longestOnLink = 0;
      };
      std::map<std::string, Roam> roams;
      for (Insect* insect : game.StationInsects())
        roams[insect->gameObject().path()].start = insect->transform().position();
      CrossingCount crossings(game);
      constexpr int kMinute = 60 * 60;  // [Units: frames]
      for (int frame = 0; frame < kMinute; ++frame) {
        game.Step();
        for (Insect* insect : game.StationInsects()) {
          Roam& roam = roams[insect->gameObject().path()];
          roam.farthest = std::max(roam.farthest, Vector3::Distance(insect->transform().position(), roam.start));
          roam.onLink = insect->agent->isOnOffMeshLink() ? roam.onLink + platform::Engine::kHeadlessDeltaTime : 0;
          roam.longestOnLink = std::max(roam.longestOnLink, roam.onLink);
        }
      }
      EXPECT_GT(crossings.total, 0) << where;
      EXPECT_THAT(game.Texts("warning"), testing::IsEmpty()) << where;
      EXPECT_THAT(game.Texts("error"), testing::IsEmpty()) << where;
      for (Insect* insect : game.StationInsects()) {
        const std::string name = insect->gameObject().path();
        EXPECT_LE(roams[name].longestOnLink, LinkCrossing::kLongestCrossing + 0.1f) << name << " stranded on a link";
        EXPECT_GT(roams[name].farthest, 0.5f) << name << " never moved";
        while (!insect->IsDeath()) insect->GetHit(insect->transform().position());
      }
      game.StepSeconds(1);
    }
    EXPECT_EQ(game.manager->gameState, KorvBaseManager::GameStates::Win) << "level " << number;
  }
}

TEST(Roaming, ARoamerSetsOffAtOnceAndPausesAfterArriving) {
  BundledLevel game(1);
  Insect* roamer = game.StationInsects().at(1);  // no chain
  ASSERT_TRUE(roamer->insectTargetsList.empty());
  EXPECT_TRUE(roamer->agent->hasPath() || roamer->agent->pathPending());
  int arrivals = 0;
  float longestStill = 0, still = 0;
  for (int frame = 0; frame < 60 * 40; ++frame) {
    const bool wasArrived = roamer->IsAgentArrived();
    game.Step();
    if (roamer->IsAgentArrived() && !wasArrived) ++arrivals;
    still = roamer->agent->velocity().magnitude() < 0.01f ? still + 1 / 60.0f : 0;
    longestStill = std::max(longestStill, still);
  }
  EXPECT_GE(arrivals, 2);
  // Pauses are drawn from 5 to 8 s; a crossing or a stop never holds it longer.
  EXPECT_GE(longestStill, 4.8f);
  EXPECT_LE(longestStill, 8.3f);
}

TEST(Chain, TheScriptedRatWaitsThenHeadsForEachTargetInTurn) {
  BundledLevel game(1);
  Insect* runner = game.StationInsects().at(2);
  ASSERT_EQ(runner->insectTargetsList.size(), 3u);  // delays 2 s each after an initial 3 s
  EXPECT_TRUE(runner->IsTargetedMoving());
  game.StepSeconds(4.9f);
  EXPECT_FALSE(runner->agent->hasPath());
  game.StepSeconds(0.2f);  // 5.1 s: heading for the first target
  EXPECT_TRUE(runner->IsTargetedMoving());
  EXPECT_NEAR(Vector3::Distance(runner->agent->destination(), runner->insectTargetsList[0].targetPosition->position()),
              0, 0.3f);
  game.StepSeconds(2);  // 7.1 s: the second
  EXPECT_NEAR(Vector3::Distance(runner->agent->destination(), runner->insectTargetsList[1].targetPosition->position()),
              0, 0.3f);
  // 2 x the last delay after the chain began (at 3 s), roaming may start.
  EXPECT_FALSE(runner->IsTargetedMoving());
}

// A shot's touch on a collider of the named layer.
Hit Touch(std::string_view layer, platform::Vector3 at = {}) {
  return Hit({}, at, platform::LayerTable::Global().NameToLayer(layer));
}

TEST(Hits, EachHitCostsOnePointAndOnlyTheKillingOneBleeds) {
  BundledLevel game(1);
  Insect* tough = game.StationInsects().at(1);  // health 2
  ASSERT_EQ(tough->CurrentHealth(), 2);
  Hit headshot = Touch(names::layer::kHead);
  tough->GetHitted(headshot);
  EXPECT_TRUE(headshot.isHeadshot);
  EXPECT_EQ(headshot.enemy.get(), tough);
  tough->GetHit(tough->transform().position());
  EXPECT_EQ(tough->CurrentHealth(), 1);
  EXPECT_FALSE(tough->IsDeath());
  Hit body = Touch(names::layer::kEnemy);
  tough->GetHitted(body);
  EXPECT_FALSE(body.isHeadshot);

  const Vector3 at = tough->transform().position() + Vector3{0, 0.2f, 0};
  tough->GetHit(at);
  tough->GetHit(at);  // the same frame: bleeds again, no second corpse
  EXPECT_TRUE(tough->IsDeath());
  int bloods = 0;
  for (auto* root : game.engine.scene().roots())
    if (root->name == "Blood") {
      ++bloods;
      EXPECT_NEAR(Vector3::Distance(root->transform().position(), at), 0, 1e-4f);
    }
  EXPECT_EQ(bloods, 2);
  ASSERT_EQ(KorvBaseManager::deadInsectsList(game.engine).size(), 1u);
  const Vector3 last = tough->transform().position();
  game.Step(2);
  EXPECT_THAT(game.Texts("log"), Contains("death"));
  EXPECT_EQ(std::ranges::count(game.Texts("log"), std::string("death")), 1);
  EXPECT_EQ(game.StationInsects().size(), 2u);
  DeadInsect* corpse = KorvBaseManager::deadInsectsList(game.engine)[0].get();
  ASSERT_NE(corpse, nullptr);
  EXPECT_NEAR(Vector3::Distance(corpse->transform().position(), last), 0, 0.1f);
  game.StepSeconds(3.1f);
  for (auto* root : game.engine.scene().roots()) EXPECT_NE(root->name, "Blood");
}

// Shots at the rats of the scripted level clear the station and win it: a real bullet at the
// head of the rat that stands waiting for its chain, then hits reported to the gun for the rest.
TEST(Hits, ShotsAtEveryRatOfTheLastStationWinTheLevel) {
  BundledLevel game(1);
  game.StepSeconds(1);  // the chain rat stands idle until 3 s
  std::vector<Insect*> rats = game.StationInsects();
  ASSERT_EQ(rats.size(), 3u);
  GameController* hub = GameController::Instance(game.engine);
  ASSERT_TRUE(hub && hub->fpsGun);
  // A small fast shot, as the sling throws.
  platform::Template bulletTemplate("Bullet");
  platform::GameObject& bulletRoot = bulletTemplate.CreateObject("Bullet", nullptr);
  bulletRoot.tag = names::tag::kBullet;
  auto& bulletBody = bulletRoot.AddComponent<platform::Rigidbody>();
  bulletBody.mass = 0.1f;
  bulletBody.useGravity = false;
  bulletRoot.AddComponent<platform::SphereCollider>().isTrigger = true;
  bulletRoot.GetComponent<platform::SphereCollider>()->radius = 0.05f;
  auto& controller = bulletRoot.AddComponent<BulletController>();
  controller.bulletRB = &bulletBody;
  controller.shootForce = 4;

  Insect* runner = rats[2];
  platform::Transform* head = runner->transform().Find("Model/Head");
  ASSERT_NE(head, nullptr);
  const Vector3 aim = head->TransformPoint({0, 0, 0.07f});
  platform::GameObject& shot = game.engine.scene().Instantiate(bulletRoot, aim + Vector3{0, 0.5f, -1.0f},
                                                               platform::Quaternion::identity());
  shot.GetComponent<BulletController>()->SetVariables(aim);
  // The corpse takes over within the frame of the hit, and the rat is gone at its end.
  platform::Ref<Insect> alive = runner;
  for (int frame = 0; frame < 60 && alive; ++frame) game.Step();
  EXPECT_FALSE(alive);
  EXPECT_EQ(KorvBaseManager::deadInsectsList(game.engine).size(), 1u);
  EXPECT_EQ(std::ranges::count(game.Texts("log"), std::string("Headshot!")), 1);

  for (Insect* rat : {rats[0], rats[1]})
    for (int hit = rat->CurrentHealth(); hit > 0; --hit) {
      auto& bullet = game.engine.scene().CreateObject("Bullet").AddComponent<BulletController>();
      bullet.gun = hub->fpsGun;
      Hit touch = Touch(names::layer::kEnemy, rat->transform().position());
      rat->GetHitted(touch);
      bullet.TargetHitted(touch);
    }
  game.Step(2);
  EXPECT_EQ(std::ranges::count(game.Texts("log"), std::string("Headshot!")), 1);
  EXPECT_EQ(std::ranges::count(game.Texts("log"), std::string("death")), 3);
  EXPECT_EQ(KorvBaseManager::deadInsectsList(game.engine).size(), 3u);
  EXPECT_EQ(game.manager->gameState, KorvBaseManager::GameStates::Win);
  auto& prefs = game.engine.Service<platform::PrefsStore>();
  EXPECT_EQ(prefs.GetInt("LastLevelIndex", 0), 2);
  EXPECT_EQ(prefs.GetInt("playedLevelCount", 0), 1);
  bool completed = false;
  for (const auto& e : game.trace) completed |= e.kind == "analytics" && e.Text("status") == "complete";
  EXPECT_TRUE(completed);
  // The corpses lie on the floor and are cleared by the next level.
  game.StepSeconds(2);
  for (auto& corpse : KorvBaseManager::deadInsectsList(game.engine)) EXPECT_LT(corpse->transform().position().y, 1.5f);
  game.manager->GetLastLevel(false);
  game.Step();
  for (auto* root : game.engine.scene().roots()) EXPECT_NE(root->name, "DeadRat");
}

// A surface choice with nothing to choose from, or an idle with no clip, warns once and the rat
// stays idle.
TEST(InsectOddData, NothingToChooseWarnsOnceAndStaysIdle) {
  BundledLevel game(1);
  Insect* rat = game.StationInsects().at(0);
  rat->canChangeSurface = true;
  for (auto& surface : game.level()->CurrentStation()->stationNavMeshes) rat->blockedNavSurfaces.push_back(surface);
  rat->insectMovement.idleAnimations.clear();
  rat->agent->ResetPath();
  rat->InsectMove(false);
  game.StepSeconds(5);
  auto warnings = game.Texts("warning");
  EXPECT_EQ(std::ranges::count_if(warnings, [](auto& w) { return w.find("no surface") != std::string::npos; }), 1);
  EXPECT_EQ(std::ranges::count_if(warnings, [](auto& w) { return w.find("no idle") != std::string::npos; }), 1);
}

TEST(InsectOddData, MoveStepsDueAfterTheRatIsGoneDoNothing) {
  BundledLevel game(1);
  Insect* rat = game.StationInsects().at(0);
  rat->InsectMove(true);
  game.engine.scene().Destroy(rat->gameObject());
  game.StepSeconds(10);
  EXPECT_THAT(game.Texts("error"), testing::IsEmpty());
}

// Links whose modules lost their jump data are walked, with a warning, never held.
TEST(InsectOddData, ALinkWithoutJumpDataIsWalked) {
  BundledLevel game(2);
  for (auto* jump : game.level()->gameObject().GetComponentsInChildren<AgentJump>(true)) jump->jumpData.reset();
  CrossingCount crossings(game);
  game.StepSeconds(60);
  EXPECT_GT(crossings.total, 0);
  EXPECT_THAT(game.Texts("warning"), Contains(HasSubstr("walks across")));
  for (Insect* insect : game.StationInsects()) EXPECT_FALSE(insect->agent->isOnOffMeshLink());
}

}  // namespace
