/*
 * Reads the gun's shooting delay through the scene hub after each frame and shows it as filled and
 * empty dots. The gun holds the timing; this side keeps just a list of the ring's dots, built the
 * first time a delay is seen and reused from then on. Without a ring, hub or gun the update
 * returns early and leaves the display as it was.
 */
#include "weapon/shot_readiness.h"

#include <algorithm>
#include <cmath>

#include "base/scene_hub.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "weapon/gun.h"

void ShotReadiness::OnAfterFrame() {
  platform::UiRect* row = ring.get();
  SceneHub* hub = SceneHub::Instance(engine());
  const Gun* gun = hub ? hub->fpsGun.get() : nullptr;
  if (!row || !gun) return;
  const bool waiting = gun->isShootingDelay;
  if (row->gameObject().activeSelf() != waiting) row->gameObject().SetActive(waiting);
  if (!waiting) return;
  if (_dots.empty()) {
    // Laid round the ring once, clockwise from the top.
    const auto children = row->transform().children();
    for (size_t i = 0; i < children.size(); ++i) {
      platform::GameObject& dot = children[i]->gameObject();
      if (auto* rect = dot.GetComponent<platform::UiRect>()) {
        // With 8 children, i = 2 gives a quarter turn, so at radius 34 the dot sits at (34, 0),
        // right of the centre.
        const float angle = 2 * platform::kPi * static_cast<float>(i) / static_cast<float>(children.size());
        rect->anchoredPosition = {radius * std::sin(angle), radius * std::cos(angle)};
      }
      // Added even for a child without an image, so that the list's indices and size match the
      // children; the colouring loop skips such entries.
      _dots.emplace_back(dot.GetComponent<platform::UiImage>());
    }
  }
  // Rounded down, so a dot fills once its whole share has passed: 8 dots at progress 0.6 give 4.8,
  // hence 4 filled.
  const int filled = static_cast<int>(std::floor(gun->shootingDelayProgress() * static_cast<float>(_dots.size())));
  for (int i = 0; i < static_cast<int>(_dots.size()); ++i)
    if (platform::UiImage* dot = _dots[i].get()) dot->color = i < filled ? filledColor : emptyColor;
}

SLING_COMPONENT(ShotReadiness) {
  type.Field("ring", &ShotReadiness::ring, {.meaning = "the ring's box; its children are the dots, laid round it"})
      .Field("radius", &ShotReadiness::radius,
             {.units = "canvas units", .limit = platform::Above(0), .meaning = "from the aim to each dot's centre"})
      .Field("filledColor", &ShotReadiness::filledColor, {.meaning = "a dot of the delay gone by"})
      .Field("emptyColor", &ShotReadiness::emptyColor, {.meaning = "a dot of the delay still to run"})
      .Check([](const ShotReadiness& readiness, platform::DataCheck& check) {
        const platform::UiRect* row = readiness.ring.get();
        if (!row)
          check.Error("ring", "needs the ring's box");
        else if (row->transform().children().empty() ||
                 std::ranges::any_of(row->transform().children(), [](const platform::Transform* dot) {
                   return !dot->gameObject().GetComponent<platform::UiImage>();
                 }))
          check.Error("ring", "needs dots: children with a UiImage each");
      });
}
