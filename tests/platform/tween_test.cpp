/*
 * Steps an engine frame by frame and checks where tweened values stand and in which frame
 * callbacks run. Tests build tweens and sequences through the engine's tween service, advance it
 * with the fixture's frame helper, and compare values with hand-computed ones and callbacks with a
 * list of names and frame numbers. Warnings are collected apart, for the tests that pass bad
 * arguments. Since time moves only when a test steps it, the results are exact: at 60 frames a
 * second, 0.1 s is frame 6. The easing equations and their names in data files are tested without
 * an engine.
 */
#include "platform/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/curve.h"
#include "platform/engine.h"
#include "tests/platform/recording_context.h"
#include "tests/frames.h"

namespace {

using platform::Curve;
using platform::Ease;
using platform::Quaternion;
using platform::TweenSequence;
using platform::Vector3;

constexpr float kFrame = 1.0f / 60.0f;

class TweenTest : public ::testing::Test {
 protected:
  TweenTest() {
    engine.log().SetEcho(false);
    logging = engine.log().AddListener([this](platform::LogLevel level, std::string_view text) {
      // Keeps warnings only; messages of other levels do not count against a test.
      if (level == platform::LogLevel::Warning) warnings.emplace_back(text);
    });
  }
  void Frames(int count) { test::StepFrames(engine, count); }
  int64_t frame() const { return engine.time().frameCount; }
  /// A callback that notes the frame it ran in.
  std::function<void()> Mark(std::string what) {
    // The frame is read when the callback runs, not when it is made. The name is copied, because
    // the callback outlives this call.
    return [this, what] { events.emplace_back(what, frame()); };
  }

  platform::Engine engine;
  // Refers into the engine, so it has to be declared after it.
  platform::TweenService& tweens = engine.tweens();
  std::vector<std::string> warnings;
  platform::Subscription logging;
  std::vector<std::pair<std::string, int64_t>> events;
};

TEST_F(TweenTest, SequencePlacesItemsOnItsTimelineAt60Fps) {
  // s:    0          0.05        0.1                 0.2        0.3          0.4
  //       [a ------------------][c1][x from where c1 put it --------]
  //       [b -------][z ---------]   [y ---------------]
  //       [nested: interval 0.1 ][n]                               [interval][c2] done
  float a = 0, b = 0, x = 0, y = 0, z = 0;
  TweenSequence sequence = tweens.Sequence();
  // Append puts an item at the end of the timeline, and Join starts one together with the item
  // last appended. So b starts at 0 beside a, and y at 0.1 beside x.
  sequence.Append(tweens.To(a, 1.0f, 0.1f).SetEase(Ease::Linear).OnComplete(Mark("a")))
      .Join(tweens.To(b, 1.0f, 0.05f).SetEase(Ease::Linear).OnComplete(Mark("b")))
      .AppendCallback([this, &x] {
        x = 5;
        events.emplace_back("c1", frame());
      })
      .Append(tweens.To(x, 10.0f, 0.2f).SetEase(Ease::Linear))
      .Join(tweens.To(y, 1.0f, 0.1f).OnComplete(Mark("y")))
      .Insert(0.05f, tweens.To(z, 1.0f, 0.05f).SetEase(Ease::Linear))
      .Insert(0, tweens.Sequence().AppendInterval(0.1f).AppendCallback(Mark("nested")))
      .AppendInterval(0.1f)
      .AppendCallback(Mark("c2"))
      .OnComplete(Mark("done"));
  // The appended parts add up to 0.1 + 0.2 + 0.1. The joined and inserted items end within that
  // and add nothing.
  EXPECT_FLOAT_EQ(sequence.duration(), 0.4f);

  Frames(2);
  EXPECT_NEAR(a, 2.0f / 6, 1e-5f);
  z = 0.5f;   // not started yet, so it starts from here
  Frames(2);  // 0.0667 s: z is a third of its way
  // Four frames are 0.0667 s, 0.0167 s after z began and a third of its 0.05 s. From 0.5 that
  // gives 0.5 + 0.5 / 3, about 0.667.
  EXPECT_NEAR(z, 0.5f + 0.5f / 3, 1e-5f);
  Frames(2);  // 0.1 s
  EXPECT_EQ(a, 1);
  EXPECT_EQ(z, 1);
  EXPECT_EQ(x, 5);
  Frames(6);  // 0.2 s
  // Halfway through its 0.2 s, x is halfway from 5 to 10. Had it started from 0, it would be at 5.
  EXPECT_NEAR(x, 7.5f, 1e-4f);
  Frames(12);  // 0.4 s
  EXPECT_EQ(x, 10);
  EXPECT_FALSE(sequence.IsActive());

  // Each frame is the item's time times 60, so 0.05 s is frame 3. Within frame 6, a and nested
  // come before c1 because they start at 0 and c1 stands at 0.1, although nested was added later.
  const std::vector<std::pair<std::string, int64_t>> expected = {{"b", 3},  {"a", 6},   {"nested", 6}, {"c1", 6},
                                                                 {"y", 12}, {"c2", 24}, {"done", 24}};
  EXPECT_EQ(events, expected);
  // Runs on past the end to show that no callback fires a second time.
  Frames(10);
  EXPECT_EQ(events.size(), expected.size());
}

TEST_F(TweenTest, KillStopsWhereItIsAndOldHandlesStayHarmless) {
  float v = 0;
  platform::Tween child = tweens.To(v, 1.0f, 0.2f).SetEase(Ease::Linear).OnComplete(Mark("child"));
  TweenSequence sequence = tweens.Sequence().Append(child).AppendCallback(Mark("callback")).OnComplete(Mark("done"));
  Frames(6);
  // Ends the child along with the sequence and completes neither: v stays at 0.5, after 6 of its
  // 12 frames, and no callback runs.
  sequence.Kill();
  EXPECT_FALSE(sequence.IsActive());
  EXPECT_FALSE(child.IsActive());
  Frames(30);
  EXPECT_NEAR(v, 0.5f, 1e-5f);
  EXPECT_TRUE(events.empty());

  // The freed slots go to new tweens; the old handles must not reach them.
  float w = 0;
  platform::Tween fresh = tweens.To(w, 1.0f, 0.5f);
  sequence.Kill();
  child.Kill();
  EXPECT_TRUE(fresh.IsActive());
  Frames(30);
  EXPECT_FALSE(fresh.IsActive());
  EXPECT_EQ(w, 1);
  fresh.Kill();
  // A handle whose tween has ended reports a length of 0, not the 0.5 s it was made with.
  EXPECT_EQ(fresh.duration(), 0);
  EXPECT_FALSE(platform::Tween().IsActive());
  EXPECT_EQ(tweens.activeCount(), 0u);
}

// A sequence made before its item and ended in the first update after the append frees the
// item once: the tweens made next get slots of their own and each runs its own course.
TEST_F(TweenTest, ASequenceEndedInTheFrameOfItsAppendFreesItsItemOnce) {
  // Three ways to end within a single update: killed by a callback at time 0 while the item is
  // still waiting, an item with no length, and a step of 0.3 s that passes the whole 0.1 s item.
  enum class End { KilledInThatFrame, ZeroLengthItem, LongFrame };
  for (End end : {End::KilledInThatFrame, End::ZeroLengthItem, End::LongFrame}) {
    SCOPED_TRACE(static_cast<int>(end));
    float item = 0;
    TweenSequence sequence = tweens.Sequence();
    if (end == End::KilledInThatFrame) sequence.AppendCallback([&] { sequence.Kill(); });
    sequence.Append(tweens.To(item, 1.0f, end == End::ZeroLengthItem ? 0.0f : 0.1f));
    engine.Step(end == End::LongFrame ? 0.3f : kFrame);
    ASSERT_FALSE(sequence.IsActive());

    // If the item's slot were freed twice, two of these tweens would be given the same slot and
    // one value would not run its course. Three of them leave room for that to show.
    float values[3] = {0, 0, 0};
    std::vector<platform::Tween> made;
    for (float& v : values) made.push_back(tweens.To(v, 1.0f, 0.5f).SetEase(Ease::Linear));
    Frames(15);
    for (float v : values) EXPECT_NEAR(v, 0.5f, 1e-4f);
    Frames(15);
    for (size_t i = 0; i < made.size(); ++i) {
      EXPECT_FALSE(made[i].IsActive()) << i;
      EXPECT_EQ(values[i], 1) << i;
    }
  }
}

TEST_F(TweenTest, CallbackMayReplaceItsOwnSequence) {
  // A new transition kills the running one, also from inside one of its callbacks.
  float v = 0;
  TweenSequence sequence = tweens.Sequence();
  sequence
      .AppendCallback([&] {
        // The callback kills the sequence it is running in and goes on using its captures, so they
        // must stay valid until it returns.
        sequence.Kill();
        sequence = tweens.Sequence(engine.scene().CreateObject("owner"));
        sequence.Append(tweens.To(v, 1.0f, 0.05f)).OnComplete(Mark("replacement"));
      })
      .AppendCallback(Mark("old, same time"))
      .AppendInterval(0.1f)
      .AppendCallback(Mark("old"));
  Frames(1);
  EXPECT_EQ(v, 0);  // made during the update: it starts in the next frame
  Frames(10);
  // Made in frame 1, the replacement runs in frames 2, 3 and 4, the three frames of its 0.05 s.
  const std::vector<std::pair<std::string, int64_t>> expected = {{"replacement", 4}};
  EXPECT_EQ(events, expected);
}

TEST_F(TweenTest, OneShotTimersCompleteInTheFrameTheirTimeIsReached) {
  struct Case {
    const char* name;
    std::function<void(TweenSequence&)> build;
    int frames;  // the update in which the completion runs, counted from 1
  };
  // A time that falls between frames completes in the next one: 0.33 s is 19.8 frames, so frame
  // 20. Exact times must not slip by rounding: one frame's length completes in frame 1, and 2 s in
  // frame 120.
  const Case cases[] = {
      {"zero interval", [](TweenSequence& s) { s.AppendInterval(0); }, 1},
      {"empty", [](TweenSequence&) {}, 1},
      {"callback at 0", [](TweenSequence& s) { s.AppendCallback([] {}); }, 1},
      {"one frame", [](TweenSequence& s) { s.AppendInterval(kFrame); }, 1},
      {"0.33 s", [](TweenSequence& s) { s.AppendInterval(0.33f); }, 20},
      {"2 s", [](TweenSequence& s) { s.AppendInterval(2.0f); }, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one engine, whose frame count runs on, so each counts from its own start.
    int64_t begin = frame();
    int64_t completedIn = -1;
    TweenSequence timer = tweens.Sequence();
    c.build(timer);
    timer.OnComplete([&] { completedIn = frame() - begin; });
    // The five spare frames let a late completion be reported with its frame number. Only a timer
    // that never completes leaves -1.
    Frames(c.frames + 5);
    EXPECT_EQ(completedIn, c.frames);
  }
}

struct Starter final : platform::Component {
  float value = 0;
  void OnFrame() override {
    // Made on the first frame only; later calls would start further tweens on the same value.
    if (!started) engine().tweens().To(value, 1.0f, 1.0f, this).SetEase(Ease::Linear);
    started = true;
  }
  bool started = false;
};

TEST_F(TweenTest, StartsFromWhereTheValueIsWhenItFirstRuns) {
  float plain = 0, viaSetter = 0;
  tweens.To(plain, 10.0f, 1.0f).SetEase(Ease::Linear);
  tweens.To([&] { return viaSetter; }, [&](float v) { viaSetter = v; }, 10.0f, 1.0f).SetEase(Ease::Linear);
  plain = viaSetter = 4;  // moved after the tweens were made, before they ran
  // Halfway from 4 to 10 is 7. A start value taken when the tweens were made would give 5.
  Frames(30);
  EXPECT_NEAR(plain, 7, 1e-4f);
  EXPECT_NEAR(viaSetter, 7, 1e-4f);

  // Made in a per-frame step, it advances in the same frame's tween update.
  auto& starter = engine.scene().CreateObject("starter").AddComponent<Starter>();
  Frames(1);
  // One frame of a 1 s tween moves the value by 1/60, so the components' frame step must come
  // before the tween update. A tween made during that update waits for the next frame instead.
  EXPECT_NEAR(starter.value, kFrame, 1e-6f);
}

TEST_F(TweenTest, AdvancesInCreationOrder) {
  std::string order;
  // Builds a setter that ignores its value and adds its letter, so the string records the order in
  // which tweens are applied.
  auto note = [&order](char c) { return [&order, c](float) { order += c; }; };
  auto zero = [] { return 0.0f; };
  tweens.To(zero, note('a'), 1.0f, 1.0f);
  TweenSequence later = tweens.Sequence();
  tweens.To(zero, note('b'), 1.0f, 1.0f);
  later.Append(tweens.To(zero, note('c'), 1.0f, 1.0f));  // runs where its sequence was made
  Frames(2);
  // Each frame gives "acb": c was made last but belongs to the sequence, which stands between a
  // and b.
  EXPECT_EQ(order, "acbacb");
}

struct Holder final : platform::Component {
  float value = 0;
};

TEST_F(TweenTest, TweensOfADestroyedObjectEndSilently) {
  auto& mover = engine.scene().CreateObject("mover");
  auto& owner = engine.scene().CreateObject("owner");
  auto& holder = owner.AddComponent<Holder>();
  platform::Tween move = tweens.MoveTo(&mover.transform(), {10, 0, 0}, 0.5f).OnComplete(Mark("move"));
  // This sequence has no owner of its own; only its first item depends on the mover.
  tweens.Sequence()
      .Append(tweens.LocalMoveTo(&mover.transform(), {0, 5, 0}, 0.2f).OnComplete(Mark("inner move")))
      .AppendCallback(Mark("after inner move"));
  tweens.To(holder.value, 1.0f, 0.5f, &holder).OnComplete(Mark("held value"));
  tweens.Sequence(&owner).AppendInterval(0.1f).AppendCallback(Mark("owned callback")).OnComplete(Mark("owned"));
  // Two frames in, nothing is due yet, so any callback that appears later would have run after its
  // object was destroyed.
  Frames(2);
  engine.scene().Destroy(mover);
  engine.scene().Destroy(owner);
  Frames(40);
  EXPECT_FALSE(move.IsActive());
  // Only the sequence without an owner runs on, without its dead item.
  const std::vector<std::pair<std::string, int64_t>> expected = {{"after inner move", 12}};
  EXPECT_EQ(events, expected);
  EXPECT_EQ(tweens.activeCount(), 0u);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(TweenTest, NothingAdvancesAtTimeScaleZero) {
  auto& object = engine.scene().CreateObject("object");
  float v = 0;
  tweens.To(v, 1.0f, 0.1f);
  tweens.LocalScaleTo(&object.transform(), {2, 2, 2}, 0.1f);
  // Nothing is left to wait for here, yet at time scale 0 even this must not complete until time
  // moves again.
  tweens.Sequence().AppendInterval(0).OnComplete(Mark("zero interval"));
  tweens.Sequence().AppendCallback(Mark("callback at 0"));
  engine.time().timeScale = 0;
  Frames(100);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(object.transform().localScale(), Vector3::one());
  EXPECT_TRUE(events.empty());

  engine.time().timeScale = 1;
  Frames(1);
  EXPECT_GT(v, 0);
  EXPECT_GT(object.transform().localScale().x, 1);
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(TweenTest, RotationsTakeTheShortWay) {
  auto& object = engine.scene().CreateObject("object");
  Quaternion target = Quaternion::Euler(0, 270, 0);  // a quarter turn to the left
  tweens.RotateTo(&object.transform(), target, 1.0f).SetEase(Ease::Linear);
  // The same quarter turn, written with the opposite sign.
  Quaternion q = Quaternion::identity();
  // A quaternion and its negative are the same rotation. Blending towards the negated one without
  // first flipping its sign would go the long way round.
  Quaternion flipped = Quaternion::Euler(0, 90, 0);
  tweens.To(q, Quaternion{-flipped.x, -flipped.y, -flipped.z, -flipped.w}, 1.0f).SetEase(Ease::Linear);
  Frames(30);
  // From 0 to 270 the short way is 90 degrees backwards, so halfway is -45, read as 315. The long
  // way would be at 135.
  EXPECT_NEAR(object.transform().eulerAngles().y, 315, 0.01f);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), q), 45, 0.01f);
  Frames(30);
  EXPECT_LT(Quaternion::Angle(object.transform().rotation(), target), 0.01f);
}

TEST_F(TweenTest, CurveEaseReadsTheCurveOverItsLength) {
  Curve smooth({{0, 0, 0, 0}, {2, 1, 0, 0}});  // flat ends: smoothstep over 2 s
  // Both slopes are 2, so this is a straight line from 0 to 2 and ends beyond the usual 1.
  Curve overshoot({{0, 0, 2, 2}, {1, 2, 2, 2}});
  float v = 0, w = 0;
  tweens.To(v, 10.0f, 1.0f).SetEase(smooth);
  tweens.To(w, 10.0f, 1.0f).SetEase(overshoot);
  Frames(15);  // u = 0.25, read at 0.5 s of the curve
  // A quarter of the way, smoothstep is 3 * 0.0625 - 2 * 0.015625 = 0.15625, times the target of
  // 10.
  EXPECT_NEAR(v, 1.5625f, 1e-4f);
  Frames(45);
  EXPECT_EQ(v, 10);
  EXPECT_EQ(w, 20);  // the curve ends at 2: twice the way
}

TEST(EaseTest, PennerEquationsMeetTheirEndsAndKnownInnerValues) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // The in-out forms are read at 0.25, halfway through their first half. For most of them that is
  // half the In value at 0.5, as 0.125 is half of 0.25 for InQuad, but not for Back and Elastic.
  const Case cases[] = {
      {Ease::Linear, 0.5f, 0.5f},
      {Ease::InSine, 0.5f, 0.2928932f},
      {Ease::OutSine, 0.5f, 0.7071068f},
      {Ease::InOutSine, 0.25f, 0.1464466f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InOutCubic, 0.25f, 0.0625f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::OutQuart, 0.5f, 0.9375f},
      {Ease::InOutQuart, 0.25f, 0.03125f},
      {Ease::InQuint, 0.5f, 0.03125f},
      {Ease::OutQuint, 0.5f, 0.96875f},
      {Ease::InOutQuint, 0.25f, 0.015625f},
      {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},
      {Ease::InOutExpo, 0.25f, 0.015625f},
      {Ease::InCirc, 0.5f, 0.1339746f},
      {Ease::OutCirc, 0.5f, 0.8660254f},
      {Ease::InOutCirc, 0.25f, 0.0669873f},
      {Ease::InBack, 0.5f, -0.0876975f},
      {Ease::OutBack, 0.5f, 1.0876975f},
      {Ease::InOutBack, 0.25f, -0.0996818f},
      {Ease::InElastic, 0.5f, -0.015625f},
      {Ease::OutElastic, 0.5f, 1.015625f},
      {Ease::InOutElastic, 0.25f, 0.0119694f},
      {Ease::InBounce, 0.5f, 0.234375f},
      {Ease::OutBounce, 0.5f, 0.765625f},
      {Ease::InOutBounce, 0.25f, 0.1171875f},
  };
  // One row for each ease up to InOutBounce, 31 in all. An ease inserted before it without a row
  // here fails the test.
  ASSERT_EQ(std::size(cases), static_cast<size_t>(Ease::InOutBounce) + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ease));
    // The ends are compared exactly, so that a finished tween lands on its target with no rounding
    // left over.
    EXPECT_EQ(platform::Evaluate(c.ease, 0), 0);
    EXPECT_EQ(platform::Evaluate(c.ease, 1), 1);
    EXPECT_NEAR(platform::Evaluate(c.ease, c.t), c.expected, 1e-5f);
  }
  EXPECT_EQ(platform::kDefaultEase, Ease::OutQuad);
}

TEST(EaseTest, DataFilesNameEases) {
  test::RecordingContext ctx;
  Ease ease = Ease::Linear;
  EXPECT_TRUE(platform::Codec<Ease>::Decode(platform::DataValue::String("InOutBack"), ease, ctx));
  EXPECT_EQ(ease, Ease::InOutBack);
  EXPECT_FALSE(platform::Codec<Ease>::Decode(platform::DataValue::String("Wobbly"), ease, ctx));
  ASSERT_EQ(ctx.errors.size(), 1u);
  // The error for an unknown name has to mention OutQuad, a name that would have been accepted.
  EXPECT_NE(ctx.errors[0].find("OutQuad"), std::string::npos) << ctx.errors[0];
}

TEST_F(TweenTest, RefusesWhatASequenceCannotHold) {
  TweenSequence outer = tweens.Sequence();
  TweenSequence inner = tweens.Sequence();
  outer.Append(inner);
  // The outer sequence already holds the inner one, so this would close a loop. It is refused with
  // a warning, as is the next line.
  inner.Append(outer);  // would hold itself
  inner.Append(inner);
  float v = 0, w = 0;
  platform::Tween alone = tweens.To(v, 1.0f, 1.0f).SetEase(Ease::Linear);
  Frames(1);
  tweens.Sequence().Append(alone);  // has already run on its own
  TweenSequence killed = tweens.Sequence();
  killed.Kill();
  platform::Tween orphan = tweens.To(w, 1.0f, 1.0f);
  // Four warnings in all: the two loops, the tween already running, and this append to a dead
  // sequence. The orphan is ended rather than left to run by itself, so w stays 0.
  killed.Append(orphan);
  EXPECT_EQ(warnings.size(), 4u);
  EXPECT_FALSE(orphan.IsActive());
  Frames(1);
  // The refused tween was not disturbed: it ran in both frames, each moving it by 1/60.
  EXPECT_NEAR(v, 2 * kFrame, 1e-6f);
  EXPECT_EQ(w, 0);
  EXPECT_FALSE(outer.IsActive());
}

TEST_F(TweenTest, BadTimesAndMissingTargetsWarnAndStaySafe) {
  float v = 0;
  tweens.To(v, 1.0f, -2.0f);
  // The bad interval counts as zero, so the timer completes in frame 1 instead of never.
  tweens.Sequence().AppendInterval(NAN).OnComplete(Mark("timer"));
  tweens.Sequence().Insert(-1, tweens.To(v, 2.0f, 0.0f));
  platform::Tween nothing = tweens.MoveTo(nullptr, {1, 2, 3}, 1.0f).OnComplete(Mark("nothing"));
  EXPECT_FALSE(nothing.IsActive());
  EXPECT_EQ(warnings.size(), 4u);
  Frames(1);
  // The first tween and the inserted one both write v. The sequence was made later and is applied
  // later, so its 2 is what remains.
  EXPECT_EQ(v, 2);
  const std::vector<std::pair<std::string, int64_t>> expected = {{"timer", 1}};
  EXPECT_EQ(events, expected);
}

}  // namespace
