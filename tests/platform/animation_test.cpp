/*
 * Plays small hand-made clips on a model in a running engine and compares the local transforms of
 * its nodes, and the weights of the animation states, with values worked out by hand. Helpers
 * build the clips, and the fixture builds the model that their track paths refer to. Play calls
 * change states and weights, but the nodes move only when frames are stepped, each 1/60 s long, so
 * most expectations come down to counting frames. The last tests decode transitions, masks and
 * clips from data values through a context that takes its assets from a table.
 */
#include "platform/animation.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "tests/frames.h"

using namespace platform;

namespace {

struct Key {
  float time, value;
};

// A track through the keys, straight between them: each key's tangents are the slopes of the
// stretches beside it.
AnimationTrack Track(std::string path, AnimatedProperty property, std::vector<Key> keys) {
  // The slope of the stretch that ends at key i, so i must be at least 1 and neighbouring keys
  // need different times. Keys (0, 0) and (0.5, 1) give 2.
  auto slope = [&](size_t i) { return (keys[i].value - keys[i - 1].value) / (keys[i].time - keys[i - 1].time); };
  std::vector<Keyframe> frames;
  // The outer sides of the first and last key have no stretch and get slope 0. For values 0, 1, 0
  // at times 0, 0.25, 0.5, the middle key gets 4 before it and -4 after it. A single key gets 0 on
  // both sides and makes a constant track.
  for (size_t i = 0; i < keys.size(); ++i)
    frames.push_back({keys[i].time, keys[i].value, i > 0 ? slope(i) : 0, i + 1 < keys.size() ? slope(i + 1) : 0});
  return {std::move(path), property, Curve(std::move(frames))};
}

// Each call makes a new clip, even for equal contents. Tests keep the pointer when they need the
// same clip again, to replay it or to find its state.
std::shared_ptr<const AnimationClip> Clip(float length, bool loop, std::vector<AnimationTrack> tracks) {
  return std::make_shared<const AnimationClip>(AnimationClip{length, loop, std::move(tracks)});
}

// A clip that holds the node at one value.
std::shared_ptr<const AnimationClip> Hold(std::string path, AnimatedProperty property, float value) {
  return Clip(1, true, {Track(std::move(path), property, {{0, value}})});
}

class AnimationTest : public ::testing::Test {
 protected:
  // Builds Model with the children Body and Arm, and Hand under Arm. Track and mask paths start
  // below the model, as in "Arm/Hand", so renaming or moving a node here breaks the clips that
  // name it.
  AnimationTest() {
    engine.log().SetEcho(false);
    model = &engine.scene().CreateObject("Model");
    body = &engine.scene().CreateObject("Body", &model->transform());
    GameObject& arm = engine.scene().CreateObject("Arm", &model->transform());
    hand = &engine.scene().CreateObject("Hand", &arm.transform());
    player = &model->AddComponent<AnimationPlayer>();
  }

  void Frames(int n) { test::StepFrames(engine, n); }
  float HandX() const { return hand->transform().localPosition().x; }
  float BodyX() const { return body->transform().localPosition().x; }

  // The engine's scene holds the objects; the pointers below do not own them and are no longer
  // valid once a test destroys the model and steps a frame.
  Engine engine;
  GameObject* model = nullptr;
  GameObject* body = nullptr;
  GameObject* hand = nullptr;
  AnimationPlayer* player = nullptr;
};

// Eight frames are 0.133 s, just short of the 0.15 s fade, and the ninth completes it. The first
// clip holds 0, so during the fade the hand's x is 10 times the second clip's weight. A state that
// has faded out completely also stops playing.
TEST_F(AnimationTest, FixedDurationFadeEndsAfterItsDurationAtSixtyFrames) {
  auto a = Hold("Arm/Hand", AnimatedProperty::PositionX, 0);
  auto b = Hold("Arm/Hand", AnimatedProperty::PositionX, 10);
  AnimationState& first = player->Play(a);
  Frames(3);
  AnimationState& second = player->Play(b, 0.15f, FadeMode::FixedDuration);
  Frames(8);
  EXPECT_LT(second.weight(), 1);
  EXPECT_GT(first.weight(), 0);
  EXPECT_NEAR(HandX(), 10 * second.weight(), 1e-4);
  Frames(1);  // 9 frames of 1/60 s
  EXPECT_FLOAT_EQ(second.weight(), 1);
  EXPECT_FLOAT_EQ(first.weight(), 0);
  EXPECT_FALSE(first.isPlaying());
  EXPECT_FLOAT_EQ(HandX(), 10);
}

// Each case fades back to a clip that still has weight 0.5, since from there the modes differ: a
// speed mode needs only the remaining half of its time, a duration mode takes all of it. The clips
// last 2 s so that the normalised modes, which scale by clip length, give other frame counts than
// the fixed ones.
TEST_F(AnimationTest, FadeModesTimeTheFadeFromTheWeightsOrTheClip) {
  struct Case {
    const char* name;
    FadeMode mode;
    float fade;
    int framesToFull;  // until the clip that was half faded in is fully in [Units: frames]
  };
  const Case cases[] = {
      {"fixed speed", FadeMode::FixedSpeed, 0.3f, 9},  // half of 0.3 s is left
      {"no mode is fixed speed", FadeMode::None, 0.3f, 9},
      {"fixed duration", FadeMode::FixedDuration, 0.3f, 18},             // 0.3 s whatever the weight
      {"normalised duration", FadeMode::NormalizedDuration, 0.25f, 30},  // a quarter of 2 s
      {"normalised speed", FadeMode::NormalizedSpeed, 0.3f, 18},         // half of 0.3 * 2 s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimationLayer& layer = player->Layer(0);
    auto a = Clip(2, true, {Track("Body", AnimatedProperty::PositionX, {{0, 0}})});
    auto b = Clip(2, true, {Track("Body", AnimatedProperty::PositionX, {{0, 1}})});
    // The layer is shared by the cases; playing without a fade brings this clip to full weight
    // whatever the last case left behind.
    layer.Play(a, 0);
    layer.Play(b, 0.3f, FadeMode::FixedDuration);
    Frames(9);  // b is half way in
    ASSERT_NEAR(layer.FindState(*b)->weight(), 0.5f, 1e-4);
    AnimationState& back = layer.Play(a, c.fade, c.mode);
    // Checked one frame early and then on the frame itself, so a fade that is too fast fails as
    // well as one that is too slow.
    Frames(c.framesToFull - 1);
    EXPECT_LT(back.weight(), 1);
    Frames(1);
    EXPECT_FLOAT_EQ(back.weight(), 1);
    EXPECT_FLOAT_EQ(layer.FindState(*b)->weight(), 0);
  }
}

// The weights change inside Play, before any frame has run; the node follows on the next frame.
// The 30 frames before the switch are far more than the 0.2 s fade needs, so the first clip is
// fully in.
TEST_F(AnimationTest, ZeroOrNegativeFadeSwitchesAtOnce) {
  for (float fade : {0.0f, -1.0f}) {
    SCOPED_TRACE(fade);
    auto a = Hold("Arm/Hand", AnimatedProperty::PositionX, 3);
    auto b = Hold("Arm/Hand", AnimatedProperty::PositionX, 7);
    AnimationState& first = player->Play(a, 0.2f);
    Frames(30);
    AnimationState& second = player->Play(b, fade, FadeMode::None);
    EXPECT_FLOAT_EQ(second.weight(), 1);
    EXPECT_FLOAT_EQ(first.weight(), 0);
    Frames(1);
    EXPECT_FLOAT_EQ(HandX(), 7);
  }
}

TEST_F(AnimationTest, FromStartRestartsWhileTheShowingPoseFadesOut) {
  auto walk = Clip(1, false, {Track("Body", AnimatedProperty::PositionX, {{0, 0}, {1, 1}})});
  AnimationState& state = player->Play(walk, 0);
  Frames(30);  // half way: x = 0.5
  EXPECT_NEAR(BodyX(), 0.5f, 1e-4);
  AnimationState& again = player->Play(walk, 0.1f, FadeMode::FromStart);
  // The restart reuses the clip's own state, so references to it stay good, and the pose that was
  // showing fades out in a temporary copy.
  EXPECT_EQ(&again, &state);
  EXPECT_FLOAT_EQ(again.time(), 0);
  Frames(1);
  // Mostly the old pose still (weight 5/6 at x = 0.5 + 1/60), the restart coming in.
  float expected = 0.5f + 1 / 60.0f - (0.5f) * (1 / 6.0f);
  // The fade of 0.1 s takes 6 frames, so one frame moves 1/6 of the weight. The copy stands at
  // 0.5167 with weight 5/6 and the restart at 0.0167 with weight 1/6, which gives 0.4333.
  EXPECT_NEAR(BodyX(), expected, 1e-3);
  Frames(6);
  // Seven frames after the restart the fade is over and only the restarted clip counts.
  EXPECT_NEAR(BodyX(), 7 / 60.0f, 1e-4);
  EXPECT_EQ(player->Layer(0).states().size(), 1u);  // the copy is gone
}

// Both layers drive both nodes, so it is the mask alone that keeps the upper layer's 5 away from
// Body. Naming "Arm" is enough to cover Hand below it.
TEST_F(AnimationTest, MaskedLayerMovesOnlyItsNodes) {
  player->Play(Clip(1, true,
                    {Track("Body", AnimatedProperty::PositionX, {{0, 1}}),
                     Track("Arm/Hand", AnimatedProperty::PositionX, {{0, 1}})}));
  AnimationLayer& hands = player->Layer(1);
  auto mask = std::make_shared<AnimationMask>();
  mask->paths = {"Arm"};
  hands.SetMask(mask);
  hands.Play(Clip(1, true,
                  {Track("Body", AnimatedProperty::PositionX, {{0, 5}}),
                   Track("Arm/Hand", AnimatedProperty::PositionX, {{0, 5}})}),
             0);
  Frames(1);
  EXPECT_FLOAT_EQ(BodyX(), 1);
  EXPECT_FLOAT_EQ(HandX(), 5);
}

TEST_F(AnimationTest, LayerWeightTweenedToZeroHidesTheLayer) {
  player->Play(Hold("Arm/Hand", AnimatedProperty::PositionX, 2));
  AnimationLayer& hands = player->Layer(1);
  hands.Play(Hold("Arm/Hand", AnimatedProperty::PositionX, 6), 0);
  Frames(1);
  EXPECT_FLOAT_EQ(HandX(), 6);
  const int steps = 18;  // 0.3 s
  for (int i = 1; i <= steps; ++i) {
    // This is the weight of the whole layer, apart from the weight of the state playing in it. At
    // step 9 of 18 it is 0.5, and the hand is half way between 2 from the lower layer and 6 from
    // this one: 4. At 0 only the lower layer's value is left.
    hands.SetWeight(1 - static_cast<float>(i) / steps);
    Frames(1);
    if (i == steps / 2) {
      EXPECT_NEAR(HandX(), 4, 1e-4);
    }
  }
  EXPECT_FLOAT_EQ(HandX(), 2);
}

TEST_F(AnimationTest, SamplingLoopsHoldsAndBlendsRotationsTheShortWay) {
  auto loop = Clip(0.5f, true, {Track("Body", AnimatedProperty::PositionY, {{0, 0}, {0.5f, 1}})});
  auto once = Clip(0.5f, false, {Track("Arm/Hand", AnimatedProperty::PositionY, {{0, 0}, {0.5f, 1}})});
  player->Play(loop);
  player->Layer(1).Play(once, 0);
  // The looping clip of 0.5 s has wrapped round to 0.25 s, where its value is 0.5; the other clip
  // has run out and holds its last key, 1.
  Frames(45);  // 0.75 s
  EXPECT_NEAR(body->transform().localPosition().y, 0.5f, 1e-3);
  EXPECT_FLOAT_EQ(hand->transform().localPosition().y, 1);
  // Body keeps its rest x, which no track drives.
  EXPECT_FLOAT_EQ(BodyX(), 0);

  AnimationLayer& turn = player->Layer(2);
  auto left = Hold("Body", AnimatedProperty::RotationY, -10);
  auto right = Hold("Body", AnimatedProperty::RotationY, 350);  // the same as -10
  turn.Play(Hold("Body", AnimatedProperty::RotationY, 30), 0);
  turn.Play(left, 0.2f, FadeMode::FixedDuration);
  Frames(6);  // half way
  // Half way from 30 to -10 is 10. Mixing 30 and 350 as plain numbers would give 190, the long way
  // round.
  EXPECT_NEAR(body->transform().localEulerAngles().y, 10, 0.05);
  turn.Play(right, 0);
  Frames(1);
  EXPECT_NEAR(body->transform().localEulerAngles().y, 350, 0.05);
}

// Duration is the clip length divided by the speed: 1.2 s at speed 2 lasts 0.6 s, and at speed 0
// it never ends. The transition's own length leaves speed out. No frame is stepped, so these
// values, and the effect of Stop, hold as soon as the calls return.
TEST_F(AnimationTest, DurationsFollowLengthAndSpeed) {
  AnimationTransition reload{Clip(1.2f, false, {}), 0.1f, 2, -1};
  AnimationState& state = player->Layer(1).Play(reload, -1, FadeMode::None);
  EXPECT_FLOAT_EQ(reload.length(), 1.2f);
  EXPECT_FLOAT_EQ(state.duration(), 0.6f);
  // Asking for layer 1 is what creates it, above layer 0.
  EXPECT_EQ(player->layerCount(), 2);
  state.SetSpeed(0);
  EXPECT_TRUE(std::isinf(state.duration()));
  AnimationTransition nothing;  // no clip: an empty state, never null
  AnimationState& empty = player->Play(nothing);
  EXPECT_FLOAT_EQ(empty.duration(), 0);
  state.Stop();
  EXPECT_FLOAT_EQ(state.weight(), 0);
  EXPECT_FALSE(state.isPlaying());
}

TEST_F(AnimationTest, StartTimeAndStateHandleOutliveNothing) {
  AnimationTransition t{Clip(2, false, {}), 0, 1, 0.25f};
  Ref<AnimationState> handle = &player->Play(t);
  // The start time is a fraction of the clip: 0.25 of 2 s is 0.5 s.
  EXPECT_FLOAT_EQ(handle->time(), 0.5f);
  engine.scene().Destroy(*model);
  // Destruction takes effect when the frame ends, so the handle is tested only after a step.
  Frames(1);
  EXPECT_FALSE(handle);
}

TEST_F(AnimationTest, BannerShowsOnItsTriggerAndReturnsToRest) {
  GameObject& banner = engine.scene().CreateObject("Headshot");
  banner.AddComponent<AnimationPlayer>();
  auto& animator = banner.AddComponent<Animator>();
  animator.states = {{"Rest", Hold("", AnimatedProperty::ScaleX, 0), 1},
                     {"Show", Clip(0.5f, false, {Track("", AnimatedProperty::ScaleX, {{0, 0}, {0.25f, 1}, {0.5f, 0}})}),
                      1}};
  // One transition leads to Show on the isHeadshot trigger. The other leads from Show to Rest
  // without a trigger and is taken once the clip has run out, as the frame counts below show.
  // Before any trigger the animator is in Rest, the first state listed.
  animator.transitions = {{"", "Show", "isHeadshot", 0}, {"Show", "Rest", "", 0}};
  Frames(2);
  EXPECT_EQ(animator.currentState(), "Rest");
  EXPECT_FLOAT_EQ(banner.transform().localScale().x, 0);

  animator.SetTrigger("isHeadshot");
  // 15 frames are 0.25 s, the time of the middle key, where the scale peaks at 1. Another 16 make
  // 31 frames, one more than the clip's 0.5 s.
  Frames(15);
  EXPECT_EQ(animator.currentState(), "Show");
  EXPECT_NEAR(banner.transform().localScale().x, 1, 1e-4);
  Frames(16);
  EXPECT_EQ(animator.currentState(), "Rest");
  Frames(10);
  EXPECT_EQ(animator.currentState(), "Rest");  // the trigger was used up

  std::vector<std::string> warnings;
  // The subscription must be kept in a variable to go on listening. It is declared after the list
  // it writes to, so it ends first.
  Subscription logging = engine.log().AddListener([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Warning) warnings.emplace_back(text);
  });
  // No transition uses this name. An unknown trigger is reported as one warning rather than
  // silently ignored.
  animator.SetTrigger("isHedshot");
  EXPECT_EQ(warnings.size(), 1u);
}

// The Show clip holds scale 1, so the banner is copied while visible. The copy takes over the
// states and transitions but not the state being played, and must still answer its own trigger.
TEST_F(AnimationTest, CopyOfAShowingBannerStartsAtRest) {
  GameObject& banner = engine.scene().CreateObject("Headshot");
  banner.AddComponent<AnimationPlayer>();
  auto& animator = banner.AddComponent<Animator>();
  animator.states = {{"Rest", Hold("", AnimatedProperty::ScaleX, 0), 1},
                     {"Show", Clip(0.5f, false, {Track("", AnimatedProperty::ScaleX, {{0, 1}})}), 1}};
  animator.transitions = {{"", "Show", "isHeadshot", 0}, {"Show", "Rest", "", 0}};
  Frames(1);
  animator.SetTrigger("isHeadshot");
  Frames(2);
  ASSERT_EQ(animator.currentState(), "Show");

  GameObject& copy = engine.scene().Instantiate(banner);
  // The original goes away before the copy is used, so the copy cannot depend on it.
  engine.scene().Destroy(banner);
  Frames(1);
  auto* copied = copy.GetComponent<Animator>();
  EXPECT_EQ(copied->currentState(), "Rest");
  copied->SetTrigger("isHeadshot");
  Frames(31);  // the whole show clip, then back
  EXPECT_EQ(copied->currentState(), "Rest");
  EXPECT_FLOAT_EQ(copy.transform().localScale().x, 0);
}

// Stands in for the data loader: assets by path from a table.
class TableContext : public DecodeContext {
 public:
  void Error(const DataValue&, std::string message) override { errors.push_back(std::move(message)); }
  void ResolveObject(const DataValue&, std::function<void(GameObject&)>) override {}
  // The requested type is ignored, so a table entry must really be of the type that the decoded
  // field expects. A path not in the table is recorded as an error and gives null.
  std::shared_ptr<const void> LoadAsset(const TypeInfo&, const DataValue& path) override {
    auto it = assets.find(path.string);
    if (it == assets.end()) Error(path, "no asset " + path.string);
    return it == assets.end() ? nullptr : it->second;
  }
  std::shared_ptr<const Template> LoadTemplate(const DataValue&) override { return nullptr; }

  std::map<std::string, std::shared_ptr<const void>> assets;
  std::vector<std::string> errors;
};

TEST(AnimationData, TransitionsMasksAndModesDecodeFromData) {
  TableContext ctx;
  auto idle = Clip(1.5f, true, {});
  ctx.assets["anim/Idle"] = idle;
  const TypeInfo* type = Registry::Global().Find("AnimationTransition");
  ASSERT_NE(type, nullptr);
  AnimationTransition t;
  DataValue v = DataValue::Object({{"clip", DataValue::String("anim/Idle")},
                                   {"fadeDuration", DataValue::Number(0.15)},
                                   {"speed", DataValue::Number(2)}});
  EXPECT_TRUE(DecodeRecord(*type, &t, v, ctx));
  // The very same clip object, not an equal copy: assets are shared.
  EXPECT_EQ(t.clip, idle);
  EXPECT_FLOAT_EQ(t.fadeDuration, 0.15f);
  EXPECT_FLOAT_EQ(t.speed, 2);

  FadeMode mode = FadeMode::None;
  EXPECT_TRUE(Codec<FadeMode>::Decode(DataValue::String("FixedDuration"), mode, ctx));
  EXPECT_EQ(mode, FadeMode::FixedDuration);
  // A name outside the enum makes decoding return false and records an error, the one counted at
  // the end.
  EXPECT_FALSE(Codec<FadeMode>::Decode(DataValue::String("Sideways"), mode, ctx));

  AnimationMask mask;
  EXPECT_TRUE(DecodeRecord(*Registry::Global().Find("AnimationMask"), &mask,
                           DataValue::Object({{"paths", DataValue::Array({DataValue::String("Arm")})}}), ctx));
  // A mask path matches whole node names, so "Arm" covers what lies below Arm but not a node whose
  // name merely starts with those letters.
  EXPECT_TRUE(mask.Covers("Arm/Hand"));
  EXPECT_FALSE(mask.Covers("Armour"));
  EXPECT_EQ(ctx.errors.size(), 1u);  // the unknown fade mode
}

TEST_F(AnimationTest, ClipFromDataMovesTheNodesOfItsTracks) {
  using V = DataValue;
  auto track = [](const char* path, const char* property, V keys) {
    return V::Object({{"path", V::String(path)},
                      {"property", V::String(property)},
                      {"curve", V::Object({{"keys", std::move(keys)}})}});
  };
  // A key given as just time and value has flat tangents, so the curve eases in and out. Between 0
  // and 4 it still passes 2 at half time, by symmetry.
  auto key = [](double t, double v) { return V::Array({V::Number(t), V::Number(v)}); };
  V data = V::Object({{"length", V::Number(1)},
                      {"loop", V::Bool(false)},
                      {"tracks", V::Array({track("Arm/Hand", "PositionX", V::Array({key(0, 0), key(1, 4)})),
                                           track("Body", "RotationY", V::Array({key(0, 90)}))})}});
  TableContext ctx;
  AnimationClip clip;
  ASSERT_TRUE(DecodeRecord(*Registry::Global().Find("AnimationClip"), &clip, data, ctx));
  EXPECT_EQ(ctx.errors, std::vector<std::string>{});
  player->Play(std::make_shared<const AnimationClip>(std::move(clip)));
  Frames(30);
  EXPECT_NEAR(HandX(), 2, 1e-4);  // half way between flat keys
  EXPECT_NEAR(body->transform().localEulerAngles().y, 90, 1e-3);
  // 61 frames in all, just over the clip's 1 s; as it does not loop, it stays at its end.
  Frames(31);  // past the end, the last key holds
  EXPECT_FLOAT_EQ(HandX(), 4);
}

}  // namespace
