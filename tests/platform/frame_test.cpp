// The frame loop: time, physics steps, input, routines and event hooks.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/event_hook.h"
#include "platform/routine.h"

namespace platform {
namespace {

class StepCounter : public Component {
 public:
  int physicsSteps = 0;
  void OnPhysicsStep() override { ++physicsSteps; }
};

TEST(FrameTime, PhysicsStepsFollowGameTime) {
  Engine engine;
  auto& counter = engine.scene().CreateObject("C").AddComponent<StepCounter>();
  for (int i = 0; i < 60; ++i) engine.Step(Engine::kHeadlessDeltaTime);
  EXPECT_EQ(counter.physicsSteps, 50);  // one second of 0.02 s steps
  EXPECT_NEAR(engine.time().time, 1.0, 1e-5);

  engine.time().timeScale = 0;
  engine.Step(0.25f);
  EXPECT_EQ(counter.physicsSteps, 50);
  EXPECT_NEAR(engine.time().time, 1.0, 1e-5);
  EXPECT_FLOAT_EQ(engine.time().unscaledDeltaTime, 0.25f);
}

std::vector<std::string> g_lateOrder;
struct LateA : Subsystem {
  explicit LateA(Engine&) : Subsystem(200) {}
  void LateUpdate(float) override { g_lateOrder.push_back("a"); }
};
struct LateB : Subsystem {
  explicit LateB(Engine&) : Subsystem(100) {}
  void LateUpdate(float) override { g_lateOrder.push_back("b"); }
};
struct LateC : Subsystem {
  explicit LateC(Engine&) : Subsystem(200) {}
  void LateUpdate(float) override { g_lateOrder.push_back("c"); }
};

TEST(FrameTime, SubsystemsRunByOrderThenCreation) {
  Engine engine;
  engine.Service<LateA>();
  engine.Service<LateB>();
  engine.Service<LateC>();
  g_lateOrder.clear();
  engine.Step(0.01f);
  EXPECT_EQ(g_lateOrder, (std::vector<std::string>{"b", "a", "c"}));
}

// A pointer handler that loads a level whose first use of a service adds a subsystem.
struct Joiner : Subsystem {
  explicit Joiner(Engine&) : Subsystem(300) {}
  void FrameUpdate(float) override { g_lateOrder.push_back("joiner frame"); }
};
struct Clicker : Subsystem {
  explicit Clicker(Engine& e) : Subsystem(0), engine(e) {}
  void AfterInput() override {
    g_lateOrder.push_back("click");
    engine.Service<LateA>();
    engine.Service<Joiner>();
  }
  void LateUpdate(float) override { g_lateOrder.push_back("clicker late"); }
  Engine& engine;
};

TEST(FrameTime, ASubsystemMadeDuringAPhaseJoinsFromTheNextPhase) {
  Engine engine;
  engine.Service<LateB>();
  engine.Service<Clicker>();
  g_lateOrder.clear();
  engine.Step(0.01f);
  EXPECT_EQ(g_lateOrder, (std::vector<std::string>{"click", "joiner frame", "clicker late", "b", "a"}));
}

// Services that look each other up as they shut down, like an overlay leaving its renderer.
std::vector<std::string> g_shutdown;
struct Older {
  explicit Older(Engine&) {}
};
template <int N>
struct Newer {
  explicit Newer(Engine& e) : engine(e) {}
  ~Newer() {
    g_shutdown.push_back(std::to_string(N) + (engine.FindService<Older>() ? " sees older" : " alone") +
                         (engine.FindService<Newer>() ? ", itself" : ""));
  }
  Engine& engine;
};

TEST(Services, GoNewestFirstAndSeeOnlyTheOnesStillAlive) {
  g_shutdown.clear();
  {
    Engine engine;
    engine.Service<Older>();
    engine.Service<Newer<1>>();
    engine.Service<Newer<2>>();
    engine.Service<Newer<3>>();
  }
  EXPECT_EQ(g_shutdown, (std::vector<std::string>{"3 sees older", "2 sees older", "1 sees older"}));
}

TEST(FrameTime, ClampsHugeAndRejectsBrokenFrameTimes) {
  Engine engine;
  engine.log().SetEcho(false);
  std::vector<std::string> warnings;
  Subscription logging = engine.log().AddListener([&](LogLevel level, std::string_view text) {
    if (level == LogLevel::Warning) warnings.emplace_back(text);
  });
  engine.Step(10.0f);
  EXPECT_FLOAT_EQ(engine.time().deltaTime, Time::maximumDeltaTime);
  for (float bad : {-1.0f, std::nanf(""), INFINITY}) {
    engine.Step(bad);
    EXPECT_EQ(engine.time().deltaTime, 0.0f);
  }
  EXPECT_EQ(warnings.size(), 1u);  // said once, not every frame
  EXPECT_EQ(engine.time().frameCount, 4);
}

TEST(Input, FoldsQueuedEventsIntoTheFrame) {
  Engine engine;
  engine.input().QueuePress({10, 20});
  engine.Step(0.016f);
  EXPECT_TRUE(engine.input().GetPointerDown());
  EXPECT_TRUE(engine.input().GetPointer());
  EXPECT_EQ(engine.input().pointerPosition(), (Vector2{10, 20}));
  engine.input().QueueMove({30, 20});
  engine.Step(0.016f);
  EXPECT_FALSE(engine.input().GetPointerDown());
  EXPECT_TRUE(engine.input().GetPointer());
  // A tap within one frame is both down and up.
  engine.input().QueueRelease();
  engine.input().QueuePress({5, 5});
  engine.input().QueueRelease();
  engine.Step(0.016f);
  EXPECT_TRUE(engine.input().GetPointerUp());
  EXPECT_TRUE(engine.input().GetPointerDown());
  EXPECT_FALSE(engine.input().GetPointer());
}

class Ticker : public Component {
 public:
  std::vector<std::string> log;
  RoutineHandle handle;

  Routine Run() {
    log.push_back("start");
    co_await WaitSeconds{0.1f};
    log.push_back("after 0.1");
    co_await NextFrame{};
    log.push_back("next frame");
  }
  Routine Forever() {
    for (;;) {
      log.push_back("tick");
      co_await NextFrame{};
    }
  }
  Routine StopsItself() {
    co_await NextFrame{};
    log.push_back("before");
    StopRoutine(handle);
    co_await NextFrame{};
    log.push_back("never");
  }
  // Says its name into `out` every frame.
  Routine Named(std::string name, std::vector<std::string>* out) {
    for (;;) {
      out->push_back(name);
      co_await NextFrame{};
    }
  }
  // Waits for ever; `atExit` runs when its frame is destroyed.
  Routine Guarded(std::function<void()> atExit) {
    struct OnExit {
      std::function<void()> run;
      ~OnExit() { run(); }
    } guard{std::move(atExit)};
    for (;;) co_await NextFrame{};
  }
};

TEST(Routines, RunAtOnceThenWaitOnGameTime) {
  Engine engine;
  auto& t = engine.scene().CreateObject("T").AddComponent<Ticker>();
  t.handle = t.StartRoutine(t.Run());
  EXPECT_EQ(t.log, (std::vector<std::string>{"start"}));
  EXPECT_TRUE(engine.routines().IsRunning(t.handle));

  engine.time().timeScale = 0;
  for (int i = 0; i < 30; ++i) engine.Step(1.0f / 60);
  EXPECT_EQ(t.log.size(), 1u);  // a paused game never reaches the end of a wait

  engine.time().timeScale = 1;
  for (int i = 0; i < 5; ++i) engine.Step(1.0f / 60);
  EXPECT_EQ(t.log.size(), 1u);
  engine.Step(1.0f / 60);  // game time reaches 0.1 s in the sixth frame
  EXPECT_EQ(t.log.back(), "after 0.1");
  engine.Step(1.0f / 60);
  EXPECT_EQ(t.log.back(), "next frame");
  EXPECT_FALSE(engine.routines().IsRunning(t.handle));
}

TEST(Routines, NextFrameWaitsRunAtTimeScaleZero) {
  Engine engine;
  auto& t = engine.scene().CreateObject("T").AddComponent<Ticker>();
  t.StartRoutine(t.Forever());
  engine.time().timeScale = 0;
  engine.Step(1.0f / 60);
  engine.Step(1.0f / 60);
  EXPECT_EQ(t.log.size(), 3u);
}

TEST(Routines, StopWithTheirObjectAndFromInside) {
  Engine engine;
  GameObject& o = engine.scene().CreateObject("T");
  auto& t = o.AddComponent<Ticker>();
  t.StartRoutine(t.Forever());
  o.SetActive(false);
  engine.Step(1.0f / 60);
  EXPECT_EQ(t.log.size(), 1u);
  EXPECT_EQ(engine.routines().count(), 0u);
  // Inactive objects start nothing.
  engine.log().SetEcho(false);
  EXPECT_FALSE(t.StartRoutine(t.Forever()));

  o.SetActive(true);
  t.log.clear();
  t.handle = t.StartRoutine(t.StopsItself());
  engine.Step(1.0f / 60);
  engine.Step(1.0f / 60);
  EXPECT_FALSE(t.handle);
  EXPECT_EQ(t.log, (std::vector<std::string>{"before"}));

  t.StartRoutine(t.Forever());
  engine.scene().Destroy(o);
  engine.Step(1.0f / 60);
  EXPECT_EQ(engine.routines().count(), 0u);
}

// Two owners whose routines say their names into `ran`.
class RoutineOwners : public ::testing::Test {
 protected:
  Engine engine;
  std::vector<std::string> ran;
  GameObject& a = engine.scene().CreateObject("A");
  Ticker& ta = a.AddComponent<Ticker>();
  Ticker& tb = engine.scene().CreateObject("B").AddComponent<Ticker>();
};

// An owner going stops its own routines wherever they stand among the others'; the rest run on
// in the order they were started, through many stops.
TEST_F(RoutineOwners, OneStopsOnlyItsOwnAndTheRestKeepTheirOrder) {
  for (std::string name : {"a1", "b1", "a2", "b2", "a3"}) {
    Ticker& owner = name[0] == 'a' ? ta : tb;
    owner.StartRoutine(owner.Named(name, &ran));
  }
  a.SetActive(false);
  ran.clear();
  engine.Step(1.0f / 60);
  EXPECT_EQ(ran, (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(engine.routines().count(), 2u);

  std::vector<RoutineHandle> brief(50);
  for (RoutineHandle& h : brief) h = tb.StartRoutine(tb.Named("brief", &ran));
  for (RoutineHandle& h : brief) tb.StopRoutine(h);
  a.SetActive(true);
  ta.StartRoutine(ta.Named("a4", &ran));
  ran.clear();
  engine.Step(1.0f / 60);
  EXPECT_EQ(ran, (std::vector<std::string>{"b1", "b2", "a4"}));
  EXPECT_EQ(engine.routines().count(), 3u);
}

// A frame being destroyed may stop and start routines itself.
TEST_F(RoutineOwners, ARoutineEndingMayStopAndStartOthers) {
  tb.handle = tb.StartRoutine(tb.Named("stopped", &ran));
  ta.StartRoutine(ta.Guarded([&] {
    tb.StopRoutine(tb.handle);
    tb.StartRoutine(tb.Named("started", &ran));
  }));
  ran.clear();
  engine.scene().DestroyImmediate(a);
  EXPECT_EQ(ran, std::vector<std::string>{"started"});  // at once
  engine.Step(1.0f / 60);
  EXPECT_EQ(ran, (std::vector<std::string>{"started", "started"}));
  EXPECT_EQ(engine.routines().count(), 1u);
}

class Target : public Component {
 public:
  std::vector<std::string>* calls = nullptr;
  void Hit(const char* what) { calls->push_back(what); }
};

// Entries run first, then listeners; one added during an invocation is heard from the next,
// one removed is not called again, not even later in the invocation under way.
TEST(EventHooks, EntriesThenListenersAddedCountNextTimeRemovedAtOnce) {
  Engine engine;
  std::vector<std::string> calls;
  auto& first = engine.scene().CreateObject("First").AddComponent<Target>();
  auto& gone = engine.scene().CreateObject("Gone").AddComponent<Target>();
  first.calls = gone.calls = &calls;
  EventHook<int> hook;
  hook.AddEntry({&first, [](Object& o, int) { static_cast<Target&>(o).Hit("entry"); }});
  hook.AddEntry({&gone, [](Object& o, int) { static_cast<Target&>(o).Hit("gone"); }});
  Subscription late, added;
  Subscription a = hook.AddListener([&](int v) {
    calls.push_back("a" + std::to_string(v));
    late.reset();
    added = hook.AddListener([&](int) { calls.push_back("added"); });
  });
  late = hook.AddListener([&](int) { calls.push_back("late"); });
  engine.scene().DestroyImmediate(gone.gameObject());

  hook.Invoke(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"entry", "a1"}));
  calls.clear();
  a.reset();
  hook.Invoke(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"entry", "added"}));

  // Copies carry the wired entries only.
  EventHook<int> copy = hook;
  calls.clear();
  copy.Invoke(3);
  EXPECT_EQ(calls, (std::vector<std::string>{"entry"}));
}

class Listening : public Component {
 public:
  int heard = 0;
  Subscription subscription;
};

// A listener is called for as long as its subscription lives: it goes with the subscription
// (and with the component holding it), passes on with a move, is not carried by a copy, and a
// subscription that outlives its source is harmless.
TEST(Subscriptions, KeepTheirListenerForAsLongAsTheyLive) {
  Engine engine;
  engine.log().SetEcho(false);
  int lines = 0;
  {
    Subscription kept = engine.log().AddListener([&](LogLevel, std::string_view) { ++lines; });
    engine.log().Line("one");
    Subscription moved = std::move(kept);
    engine.log().Line("two");
    EXPECT_FALSE(kept.active());
    EXPECT_TRUE(moved.active());
  }
  engine.log().Line("three");
  EXPECT_EQ(lines, 2);

  EventHook<> hook;
  GameObject& object = engine.scene().CreateObject("Listener");
  auto& listening = object.AddComponent<Listening>();
  listening.subscription = hook.AddListener([&listening] { ++listening.heard; });
  GameObject& copy = engine.scene().Instantiate(object);
  EXPECT_FALSE(copy.GetComponent<Listening>()->subscription.active());
  hook.Invoke();
  EXPECT_EQ(listening.heard, 1);
  EXPECT_EQ(hook.listenerCount(), 1u);
  engine.scene().Destroy(object);
  engine.Step(Engine::kHeadlessDeltaTime);
  EXPECT_EQ(hook.listenerCount(), 0u);
  hook.Invoke();

  Subscription outlives;
  {
    EventHook<> gone;
    outlives = gone.AddListener([] {});
  }
  EXPECT_FALSE(outlives.active());
  outlives.reset();
}

}  // namespace
}  // namespace platform
