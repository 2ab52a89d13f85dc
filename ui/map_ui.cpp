/*
 * Subscribes to the game flow's main-menu event, at creation or else on the first frame, and on
 * that event lays the slot row out anew and animates the current level's slot. The layout is
 * written at once from the session's level number; only the current slot starts invisible, for a
 * tween sequence to bring in. The sequence is a member, so the next opening can stop the one
 * before.
 */
#include "ui/map_ui.h"

#include <string>

#include "base/checked.h"
#include "base/game_session.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"

using platform::Color;
using platform::Vector3;

void MapUI::OnCreate() {
  // White with no alpha, so the fade to plain white changes the opacity alone.
  transparentColor = {1, 1, 1, 0};
  // The game-state manager may come later in the scene; then the first frame subscribes.
  if (GameFlow* manager = GameFlow::Instance(engine())) Subscribe(*manager);
}

void MapUI::OnFirstFrame() {
  if (!_manager)
    if (auto* manager = CheckedInstance<GameFlow>(*this)) Subscribe(*manager);
}

void MapUI::Subscribe(GameFlow& manager) {
  _manager = dynamic_cast<platform::Component*>(&manager);
  _mainMenuListener = manager.mainMenuEvent.AddListener([this] { ActivationAnimation(); });
}

int MapUI::SlotOf(int levelNumber) {
  // Widened first: level numbers at the int range's ends must not overflow the subtraction.
  long long slot = (static_cast<long long>(levelNumber) - 1) % kSlotsPerGroup;
  // The remainder takes the sign of the dividend: level 0 gives -1 and is lifted to 4, while level
  // 8 gives 2 as it is.
  return static_cast<int>(slot < 0 ? slot + kSlotsPerGroup : slot);
}

void MapUI::ActivationAnimation() {
  // A reveal still running from the last opening would go on writing colours and scale over the
  // new layout.
  activationSequence.Kill();
  auto& tweens = engine().tweens();
  activationSequence = tweens.Sequence(this);
  currentLevelIndex = SlotOf(GameSession::Of(engine()).currentLevelIndex);
  auto& log = engine().log();
  log.Line("currentLevelIndex: " + std::to_string(currentLevelIndex));
  int slots = static_cast<int>(levelImagesList.size());
  if (slots < kSlotsPerGroup)
    log.Error("MapUI: levelImagesList holds " + std::to_string(slots) + " slots; the map needs " +
              std::to_string(kSlotsPerGroup));

  auto show = [](platform::UiGraphic* graphic, bool enabled, Color color) {
    if (!graphic) return;
    graphic->SetEnabled(enabled);
    graphic->color = color;
  };
  // The row counts on: at level 8 it reads 6 to 10.
  const long long firstOfRow = static_cast<long long>(GameSession::Of(engine()).currentLevelIndex) - currentLevelIndex;
  for (int i = 0; i < slots; ++i) {
    MapComponents& slot = levelImagesList[i];
    if (platform::UiText* label = slot.levelText.get()) label->text = std::to_string(firstOfRow + i);
    // At level 8 the current slot is 2: slots 0 and 1 come out white, 2 starts transparent, 3 and
    // 4 show their lock. Slots past the fifth count as ahead.
    bool ahead = i > currentLevelIndex, current = i == currentLevelIndex;
    Color unlocked = ahead || current ? transparentColor : Color::white();
    show(slot.unlockedImage.get(), !ahead, unlocked);
    show(slot.lockedImage.get(), ahead, ahead ? Color::white() : transparentColor);
    show(slot.levelText.get(), !ahead, unlocked);
    // The reveal starts from zero; writing one to the rest restores a slot whose reveal was cut
    // short.
    if (platform::Transform* root = slot.levelTransform.get())
      root->SetLocalScale(current ? Vector3::zero() : Vector3::one());
    log.Line(ahead ? "a" : current ? "b" : "c");
  }
  // With three slots, level 5 (slot 4) has nothing to reveal, and indexing the list would run past
  // its end.
  if (currentLevelIndex >= slots) return;

  MapComponents& slot = levelImagesList[currentLevelIndex];
  // The getter and setter hold their own copy of the reference and test it at each call, as they
  // run after this function has returned and the graphic may be gone by then.
  auto fadeIn = [&](platform::Ref<platform::UiGraphic> graphic) {
    return tweens.To([graphic] { return graphic ? graphic->color : Color::white(); },
                     [graphic](Color c) {
                       if (graphic) graphic->color = c;
                     },
                     Color::white(), kRevealDuration, graphic);
  };
  // Both fades and the scaling are joined and equally long, so the callback appended after them
  // marks the end of the whole reveal.
  activationSequence.Append(fadeIn(slot.unlockedImage.get()))
      .Join(fadeIn(slot.levelText.get()))
      .Join(tweens.LocalScaleTo(slot.levelTransform, Vector3::one(), kRevealDuration, this))
      .AppendCallback([this] { ActivateCurrentLevel(); });
}

void MapUI::ActivateCurrentLevel() { engine().log().Line("Level Activated"); }

SLING_RECORD(MapComponents, MapUI::MapComponents) {
  using C = MapUI::MapComponents;
  type.Field("levelTransform", &C::levelTransform, {.meaning = "the slot's root; scaled from nothing for the reveal"})
      .Field("unlockedImage", &C::unlockedImage, {.meaning = "shown for the levels up to the current one"})
      .Field("levelText", &C::levelText, {.meaning = "the slot's label; the map writes its level number"})
      .Field("lockedImage", &C::lockedImage, {.meaning = "shown for the levels ahead"})
      .Check([](const C& slot, platform::DataCheck& check) {
        // The layout skips an unset reference silently, so a gap is reported here by its field.
        if (!slot.levelTransform.get()) check.Error("levelTransform", "a map slot needs its root");
        if (!slot.unlockedImage.get()) check.Error("unlockedImage", "a map slot needs its unlocked picture");
        if (!slot.levelText.get()) check.Error("levelText", "a map slot needs its label");
        if (!slot.lockedImage.get()) check.Error("lockedImage", "a map slot needs its locked picture");
      });
}

SLING_COMPONENT(MapUI) {
  type.Field("levelImagesList", &MapUI::levelImagesList,
             {.meaning = "the slots in order, one for each level of a group; at least 5"})
      .Check([](const MapUI& map, platform::DataCheck& check) {
        if (map.levelImagesList.size() < MapUI::kSlotsPerGroup)
          check.Error("levelImagesList", "the map needs at least " + std::to_string(MapUI::kSlotsPerGroup) +
                                             " slots, one for each level of a group; it has " +
                                             std::to_string(map.levelImagesList.size()));
      })
      .Operation("ActivationAnimation", &MapUI::ActivationAnimation)
      .Operation("ActivateCurrentLevel", &MapUI::ActivateCurrentLevel);
}
