// Draws small scenes in a real window (a virtual display when there is no other) and checks the
// pictures: placement, light and shadow; the surface patterns' pictures; and the translation of
// mouse and touch events into the primary pointer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/render.h"
#include "platform/render/patterns.h"
#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/pointer_events.h"
#include "platform/window.h"
#include "tests/platform/screen_picture.h"
#include "tests/platform/virtual_display.h"

namespace platform {
namespace {

// Circles about where it starts, so that its trail has something to show.
class Circler final : public Component {
 public:
  void OnFrame() override {
    _angle += 360 * engine().time().deltaTime;
    transform().SetLocalPosition(_centre + Vector3(std::cos(_angle * kDeg2Rad), std::sin(_angle * kDeg2Rad), 0) * 0.3f);
  }
  void OnCreate() override { _centre = transform().localPosition(); }

 private:
  Vector3 _centre;
  float _angle = 0;
};

// Steps to the right by its stride every frame.
class Stepper final : public Component {
 public:
  float stride = 0.5f;  // [Units: m]
  void OnFrame() override { transform().SetPosition(transform().position() + Vector3(stride, 0, 0)); }
};

class ScreenshotTest : public test::DrawingTest {
 protected:
  ScreenshotTest() : DrawingTest("SLING_SCREENSHOT") {}

  MeshRenderer& Mesh(const char* name, PrimitiveShape shape, Vector3 position, Color color) {
    GameObject& o = engine.scene().CreateObject(name);
    o.transform().SetPosition(position);
    auto& r = o.AddComponent<MeshRenderer>();
    r.primitive = shape;
    r.material.color = color;
    return r;
  }
};

TEST_F(ScreenshotTest, LitBoxesAndATransparentSphereAppearWhereTheCameraProjectsThem) {
  Scene& scene = engine.scene();
  Camera& camera = scene.CreateObject("Main Camera").AddComponent<Camera>();
  camera.backgroundColor = {0.2f, 0.3f, 0.5f, 1};
  auto& view = scene.CreateObject("View").AddComponent<VirtualCamera>();
  view.transform().SetPosition({0, 0.5f, -6});
  view.lens = {60, 0.3f, 100};
  scene.CreateObject("Sun").AddComponent<DirectionalLight>().transform().SetRotation(Quaternion::Euler(50, 30, 0));

  Mesh("Ground", PrimitiveShape::Plane, {0, 0, 0}, {0.5f, 0.5f, 0.5f, 1});
  Mesh("Red", PrimitiveShape::Box, {0, 0.5f, 0}, {1, 0, 0, 1});
  Mesh("Blue behind glass", PrimitiveShape::Box, {-1.2f, 0.5f, 0}, {0, 0, 1, 1});
  Mesh("Blue", PrimitiveShape::Box, {1.2f, 0.5f, 0}, {0, 0, 1, 1});
  // On the line of sight to the left box, so that the box shows through it.
  Mesh("Glass", PrimitiveShape::Sphere, {-0.9f, 0.5f, -1.5f}, {0, 1, 0, 0.5f});
  Mesh("Pole", PrimitiveShape::Cylinder, {0, 1.4f, 2}, {0.9f, 0.9f, 0.9f, 1})
      .transform()
      .SetLocalScale({0.3f, 0.3f, 0.3f});
  Mesh("Pill", PrimitiveShape::Capsule, {-0.6f, 1.6f, 1}, {0.9f, 0.6f, 0.2f, 1})
      .transform()
      .SetLocalScale({0.3f, 0.3f, 0.3f});

  GameObject& sparks = scene.CreateObject("Sparks");
  sparks.transform().SetPosition({0.8f, 1.8f, -1});
  auto& burst = sparks.AddComponent<ParticleBurst>();
  burst.gravityScale = 0;
  burst.lifetime = 10;
  burst.additive = true;
  burst.startColor = {1, 0.6f, 0.1f, 1};
  GameObject& comet = scene.CreateObject("Comet");
  comet.transform().SetPosition({0, 2.2f, 0});
  comet.AddComponent<Circler>();
  comet.AddComponent<Trail>().startWidth = 0.1f;

  test::Picture image = Draw(6);
  ASSERT_FALSE(image.rgb.empty()) << "no picture at " << path;
  Vector2 screen = engine.input().screenSize;
  EXPECT_EQ(image.width, static_cast<int>(screen.x));
  EXPECT_EQ(image.height, static_cast<int>(screen.y));

  std::set<int> colours;
  size_t notSky = 0;
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    colours.insert(image.rgb[i] << 16 | image.rgb[i + 1] << 8 | image.rgb[i + 2]);
    notSky += std::abs(image.rgb[i + 2] - 128) > 8 || std::abs(image.rgb[i] - 51) > 8;
  }
  EXPECT_GT(colours.size(), 50u) << "the picture is flat";
  EXPECT_GT(notSky, image.rgb.size() / 3 / 5) << "the picture is mostly sky";

  Color red = image.At(camera.WorldToScreenPoint({0, 0.5f, -0.5f}));
  EXPECT_GT(red.r, 0.6f);
  EXPECT_LT(red.g, 0.25f);
  EXPECT_LT(red.b, 0.25f);
  Color blue = image.At(camera.WorldToScreenPoint({1.2f, 0.5f, -0.5f}));
  EXPECT_GT(blue.b, 0.6f);
  EXPECT_LT(blue.r, 0.25f);
  EXPECT_LT(blue.g, 0.25f);
  Color glass = image.At(camera.WorldToScreenPoint({-1.2f, 0.5f, -0.5f}));
  EXPECT_GT(glass.g, 0.25f) << "the glass is missing";
  EXPECT_GT(glass.b, 0.25f) << "the box does not show through the glass";
  EXPECT_LT(glass.r, 0.25f);
  Color sky = image.At({screen.x / 2, screen.y - 2, 0});
  EXPECT_NEAR(sky.r, 0.2f, 0.02f);
  EXPECT_NEAR(sky.b, 0.5f, 0.02f);

  const Renderer::FrameStats& drawn = engine.Service<Renderer>().lastFrame();
  EXPECT_EQ(drawn.solidMeshes, 6);
  EXPECT_EQ(drawn.transparentMeshes, 1);
  EXPECT_EQ(drawn.particles, burst.count);
  EXPECT_GT(drawn.trailSegments, 0);
}

// The key light, the fill and the shadow map together: a rat-sized box on a table and one on
// the floor each darken the surface under them, and the faces the sun does not reach are dim
// but not black.
TEST_F(ScreenshotTest, RatsShadowTheFloorAndTheTableAndShadedFacesStayVisible) {
  Scene& scene = engine.scene();
  Camera& camera = scene.CreateObject("Main Camera").AddComponent<Camera>();
  auto& view = scene.CreateObject("View").AddComponent<VirtualCamera>();
  view.transform().SetPositionAndRotation({0, 2.5f, -4}, Quaternion::Euler(30, 0, 0));
  auto& sun = scene.CreateObject("Sun").AddComponent<DirectionalLight>();
  // Low and from behind the scene, so that the shadows fall towards the camera, in sight.
  sun.transform().SetRotation(Quaternion::Euler(35, -150, 0));
  const Vector3 light = sun.transform().forward();  // from the sun

  const Color grey{0.6f, 0.6f, 0.6f, 1};
  Mesh("Floor", PrimitiveShape::Plane, {0, 0, 0}, grey);
  MeshRenderer& table = Mesh("Table", PrimitiveShape::Box, {-1, 0.7f, 1}, grey);
  table.transform().SetLocalScale({1.6f, 0.1f, 1.2f});
  const float tableTop = 0.75f;
  struct Rat {
    Vector3 at;
    float ground;  // height of what it stands on [Units: m]
  };
  const Rat rats[] = {{{-1.2f, tableTop + 0.1f, 0.9f}, tableTop}, {{1.2f, 0.1f, 0.5f}, 0}};
  for (const Rat& rat : rats)
    Mesh("Rat", PrimitiveShape::Box, rat.at, {0.42f, 0.38f, 0.38f, 1}).transform().SetLocalScale({0.2f, 0.2f, 0.3f});

  test::Picture image = Draw(3);
  ASSERT_FALSE(image.rgb.empty()) << "no picture at " << path;
  auto brightness = [&](Vector3 world) {
    Color c = image.At(camera.WorldToScreenPoint(world));
    return (c.r + c.g + c.b) / 3;
  };
  for (const Rat& rat : rats) {
    // A point of the ground the rat's shadow reaches, out beyond its feet towards the camera,
    // and one of the same surface well beside it.
    Vector3 away = Vector3(light.x, 0, light.z).normalized();
    Vector3 shadow = Vector3(rat.at.x, rat.ground, rat.at.z) + away * 0.22f;
    Vector3 beside = shadow + Vector3::Cross(away, Vector3::up()) * 0.45f;
    EXPECT_LT(brightness(shadow), 0.88f * brightness(beside))
        << "no shadow under the rat at " << rat.at.x << ", " << rat.at.y << ", " << rat.at.z;
  }
  // The table's front faces the camera and turns from the sun; its top faces the sun.
  float front = brightness({-1, 0.7f, 0.39f}), top = brightness({-0.4f, tableTop, 1.3f});
  EXPECT_GT(front, 0.12f) << "a face away from the sun is black: the fill is missing";
  EXPECT_LT(front, 0.85f * top) << "the sun does not light the faces it reaches";
}

// Each pattern's picture keeps its material's colour on average, shows a grain (but Plain) and
// runs on across its edges, so that a surface shows no seams where it repeats.
TEST(SurfacePatterns, EachKeepsTheColourShowsAGrainAndRepeatsWithoutASeam) {
  constexpr int kSize = render::kPatternSize;
  for (int p = 0; p < render::kPatternCount; ++p) {
    const auto pattern = static_cast<SurfacePattern>(p);
    SCOPED_TRACE(p);
    EXPECT_GT(render::PatternRepeat(pattern), 0);
    std::vector<uint8_t> pixels = render::BuildPattern(pattern);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize * 4));
    auto at = [&](int x, int y) { return static_cast<double>(pixels[((y % kSize) * kSize + x % kSize) * 4]); };
    double sum = 0, squares = 0, seam = 0, middle = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        sum += at(x, y);
        squares += at(x, y) * at(x, y);
      }
    auto across = [&](int line, int i) {
      return std::abs(at(line, i) - at(line - 1, i)) + std::abs(at(i, line) - at(i, line - 1));
    };
    for (int i = 0; i < kSize; ++i) {
      seam += across(kSize, i);
      middle += across(kSize / 2, i);
    }
    const double n = kSize * kSize, mean = sum / n, spread = std::sqrt(squares / n - mean * mean);
    EXPECT_NEAR(mean, 128, 20) << "the pattern shifts its material's colour";
    if (render::HasGrain(pattern))
      EXPECT_GT(spread, 2) << "no grain";
    else
      EXPECT_EQ(spread, 0);
    // Across the edge the picture steps no more than across its middle, where the lattices the
    // patterns are laid out on have a line too.
    EXPECT_LE(seam, 1.5 * middle + 2 * kSize) << "a seam where the pattern repeats";
  }
}

// A kill's beat: the view keeps the picture of the frame the hold began while the scene goes on,
// and shows the scene again once it is over.
TEST_F(ScreenshotTest, AHeldViewKeepsThePictureItBeganWithWhileTheSceneMovesOn) {
  Scene& scene = engine.scene();
  Camera& camera = scene.CreateObject("Main Camera").AddComponent<Camera>();
  camera.backgroundColor = {0.2f, 0.3f, 0.5f, 1};
  scene.CreateObject("View").AddComponent<VirtualCamera>().transform().SetPosition({0, 0, -6});
  MeshRenderer& box = Mesh("Box", PrimitiveShape::Box, {-2, 0, 0}, {1, 0, 0, 1});
  box.gameObject().AddComponent<Stepper>();
  auto redAt = [&](const test::Picture& image, Vector3 world) {
    Color c = image.At(camera.WorldToScreenPoint(world));
    return c.r > 0.6f && c.g < 0.3f;
  };

  ASSERT_FALSE(Draw(1).rgb.empty()) << "no picture at " << path;
  const Vector3 held = box.transform().position() + Vector3(box.gameObject().GetComponent<Stepper>()->stride, 0, 0);
  engine.Service<ViewFeel>().Hold(1);
  test::Picture during = Draw(4);  // 4 of the hold's 30 frames
  EXPECT_TRUE(redAt(during, held)) << "the held picture lost the box";
  EXPECT_FALSE(redAt(during, box.transform().position())) << "the scene was drawn during the hold";
  box.gameObject().GetComponent<Stepper>()->stride = 0;
  test::Picture after = Draw(30);
  EXPECT_FALSE(engine.Service<ViewFeel>().isHolding());
  EXPECT_TRUE(redAt(after, box.transform().position())) << "the scene did not come back after the hold";
}

TEST(ViewFeel, AKickWaitsOutTheHoldThenDiesAwayAndAWeakerOneIsLostInIt) {
  Engine engine;
  ViewFeel feel(engine);
  auto angle = [&] { return Quaternion::Angle(Quaternion::identity(), feel.kickRotation()); };
  feel.Hold(0.07f);
  feel.Kick(1, 0.2f);
  EXPECT_NEAR(angle(), 1, 1e-3f);  // the blow throws the view up at once
  feel.Advance(0.05f);
  feel.Advance(0.05f);
  EXPECT_FALSE(feel.isHolding());
  EXPECT_NEAR(angle(), 1, 1e-3f) << "the kick ran during the hold";
  feel.Kick(0.1f, 0.2f);  // lost in the stronger one
  for (int step = 0; step < 10; ++step, feel.Advance(0.005f))
    EXPECT_NEAR((feel.kickRotation() * Vector3::right()).y, 0, 1e-6f) << "the kick tilts the horizon";
  feel.Advance(0.05f);
  EXPECT_LT(angle(), 0.35f);  // a quarter of the amplitude at half its time
  feel.Advance(0.1f);
  EXPECT_NEAR(angle(), 0, 1e-4f);
  feel.Hold(0);
  EXPECT_FALSE(feel.isHolding());
}

TEST_F(ScreenshotTest, AnUnwritableScreenshotFailsWithAMessage) {
  std::string heard;
  Subscription logging = engine.log().AddListener([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Error) heard = text;
  });
  WindowOptions options;
  options.frames = 1;
  options.screenshotPath = "/nonexistent-folder/shot.png";
  EXPECT_EQ(RunWindow(engine, options), 1);
  EXPECT_NE(heard.find("/nonexistent-folder/shot.png"), std::string::npos) << heard;
}

TEST_F(ScreenshotTest, FramesKeepToTheFrameRateTarget) {
  // Sleeps in whole milliseconds must not add up to a faster rate than the one asked for; only
  // a lower bound, which a slow machine meets all the more.
  WindowOptions options;
  options.frames = 31;
  double elapsed = 0;
  int frame = 0;
  options.beforeStep = [&](float dt) { elapsed += ++frame > 1 ? dt : 0; };
  ASSERT_EQ(RunWindow(engine, options), 0);
  EXPECT_GE(elapsed, 30 / 60.0 - 0.002);
}

// Pacing needs no window either: a clock of 1000 ticks a second, a target of 50 fps (20 ticks).
TEST(FramePacer, TheTargetSetsABeatAndAFixedFrameTimeRunsUnpaced) {
  struct Case {
    const char* name;
    int target;
    bool fixedFrameTime;
    std::vector<uint64_t> ends, waits;  // the clock at each frame's end, the wait after it
  };
  const Case cases[] = {
      {"on the beat", 50, false, {5, 27, 52}, {15, 13, 8}},
      {"a late frame starts the beat again", 50, false, {5, 70, 75}, {15, 0, 15}},
      {"no target", -1, false, {5, 27}, {0, 0}},
      {"a fixed frame time", 50, true, {5, 27, 52}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    sdl::FramePacer pacer(1000, 0);
    std::vector<uint64_t> waits;
    for (uint64_t end : c.ends) waits.push_back(pacer.Wait(end, c.target, c.fixedFrameTime));
    EXPECT_EQ(waits, c.waits) << c.name;
  }
}

// Pointer translation needs no window: SDL events are plain records.
class PointerEventsTest : public ::testing::Test {
 protected:
  static constexpr Vector2 kWindow{270, 480}, kDrawable{540, 960};  // a 2x high-density screen

  void Send(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x, e.motion.y = y;
    } else {
      e.button.x = x, e.button.y = y, e.button.button = button;
    }
    events.Handle(e, input, kWindow, kDrawable, multiTouch);
  }
  void Touch(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x, e.tfinger.y = y;
    events.Handle(e, input, kWindow, kDrawable, multiTouch);
  }
  const PointerState& Frame() {
    input.BeginFrame();
    return input.pointer();
  }

  Input input;
  sdl::PointerEvents events;
  bool multiTouch = false;
};

TEST_F(PointerEventsTest, MouseLeftButtonIsThePointerInPixelsFromTheBottomLeft) {
  Send(SDL_MOUSEBUTTONDOWN, 10, 20);
  PointerState p = Frame();
  EXPECT_TRUE(p.wentDown && p.held && !p.wentUp);
  EXPECT_FALSE(p.touch);
  EXPECT_EQ(p.position, Vector2(20, 920));

  Send(SDL_MOUSEMOTION, 100, 480);
  Send(SDL_MOUSEBUTTONDOWN, 100, 480, SDL_BUTTON_RIGHT);  // not the primary pointer
  p = Frame();
  EXPECT_TRUE(p.held && !p.wentDown);
  EXPECT_EQ(p.position, Vector2(200, 0));

  Send(SDL_MOUSEBUTTONUP, 0, 0);
  p = Frame();
  EXPECT_TRUE(p.wentUp && !p.held);
  EXPECT_EQ(p.position, Vector2(0, 960));
}

TEST_F(PointerEventsTest, OnlyTheFirstTouchCountsWithMultiTouchOff) {
  Touch(SDL_FINGERDOWN, 1, 0.25f, 0.75f);
  PointerState p = Frame();
  EXPECT_TRUE(p.wentDown);
  EXPECT_TRUE(p.touch);  // so that the interface sees a finger, over the screen only while down
  EXPECT_EQ(p.position, Vector2(135, 240));

  Touch(SDL_FINGERDOWN, 2, 0.9f, 0.1f);
  Touch(SDL_FINGERMOTION, 2, 0.8f, 0.1f);
  Touch(SDL_FINGERMOTION, 1, 0.5f, 0.5f);
  p = Frame();
  EXPECT_FALSE(p.wentDown);
  EXPECT_EQ(p.position, Vector2(270, 480));

  Touch(SDL_FINGERUP, 1, 0.5f, 0.5f);
  Touch(SDL_FINGERUP, 2, 0.8f, 0.1f);
  p = Frame();
  EXPECT_TRUE(p.wentUp && !p.held);
  EXPECT_EQ(p.position, Vector2(270, 480));
}

TEST_F(PointerEventsTest, WithMultiTouchOnTheNextTouchTakesOverWhenTheFirstLifts) {
  multiTouch = true;
  Touch(SDL_FINGERDOWN, 1, 0.25f, 0.75f);
  Touch(SDL_FINGERDOWN, 2, 0.5f, 0.5f);
  Touch(SDL_FINGERMOTION, 2, 0.75f, 0.25f);
  PointerState p = Frame();
  EXPECT_EQ(p.position, Vector2(135, 240));
  Touch(SDL_FINGERUP, 1, 0.25f, 0.75f);
  p = Frame();
  EXPECT_TRUE(p.wentUp && p.wentDown && p.held && p.touch);
  EXPECT_EQ(p.position, Vector2(405, 720));
}

}  // namespace
}  // namespace platform
