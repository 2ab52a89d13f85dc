/*
 * Shows short words at points in the world, using a fixed set of screen boxes in turn. Show fills
 * the next box and starts its record; OnFrame ages the live records; Place projects the point to
 * the screen and sets the box's position, size and fade, or hides it. Each record in _showing
 * belongs to the box at the same index in popups, so that list must be filled before OnCreate and
 * keep its size.
 */
#include "ui/hit_popups.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/scene_hub.h"
#include "platform/camera.h"
#include "platform/data_check.h"
#include "platform/engine.h"
#include "platform/registry.h"

using platform::Color;
using platform::Vector3;

namespace {
constexpr float kPopTime = 0.12f;  // the words swell in this long, then settle [Units: s]
constexpr float kPopScale = 1.35f;
}  // namespace

void HitPopups::OnCreate() { _showing.assign(popups.size(), {}); }

void HitPopups::Show(std::string_view words, Vector3 at, Color face) {
  if (popups.empty()) return;
  size_t index = _next;
  // Moves on even if this slot has no box: those words are dropped, and the next call tries the
  // following slot.
  _next = (_next + 1) % popups.size();
  platform::UiRect* rect = popups[index].get();
  if (!rect) return;
  _showing[index] = {at, 0, face, true};
  // Every text in the box gets the same words, hidden ones included.
  for (platform::UiText* text : rect->gameObject().GetComponentsInChildren<platform::UiText>(true))
    text->text = std::string(words);
  rect->gameObject().SetActive(true);
  // Placed at once, so the box does not appear where its last words ended.
  Place(index);
}

void HitPopups::OnFrame() {
  const float dt = engine().time().deltaTime;
  for (size_t i = 0; i < _showing.size(); ++i) {
    if (!_showing[i].live) continue;
    _showing[i].age += dt;
    Place(i);
  }
}

void HitPopups::Place(size_t index) {
  Showing& showing = _showing[index];
  platform::UiRect* rect = popups[index].get();
  if (!rect) return;
  SceneHub* hub = SceneHub::Instance(engine());
  platform::Camera* camera = hub ? hub->mainCamera.get() : nullptr;
  // Without a camera the zero vector has z 0, which counts as behind the view and hides the box.
  const Vector3 screen = camera ? camera->WorldToScreenPoint(showing.at) : Vector3{};
  // Gone at the end of its life, and while its point is behind the view.
  if (showing.age >= lifetime || screen.z <= 0) {
    // Words hidden by the view stay live and keep ageing, so they return if their point comes into
    // view before their time is up.
    showing.live = showing.age < lifetime;
    rect->gameObject().SetActive(false);
    return;
  }
  rect->gameObject().SetActive(true);
  // Below 1 from here on. At 0.5 the words have made 1 - 0.25 = 0.75 of their rise and begin to
  // fade; at 0.75 their alpha is half.
  const float t = showing.age / lifetime;
  const float pixels = rect->transform().lossyScale().y;  // screen pixels per canvas unit
  // Quick out of the ground, slowing as it rises.
  const float up = rise * (1 - (1 - t) * (1 - t)) * pixels;
  rect->transform().SetPosition({screen.x, screen.y + up, 0});
  // Starts at 1.35 and is down to 1.175 after 0.06 s.
  const float pop = showing.age < kPopTime ? std::lerp(kPopScale, 1.0f, showing.age / kPopTime) : 1.0f;
  rect->transform().SetLocalScale(Vector3::one() * pop);
  // Full for the first half, then fading out.
  const float alpha = std::clamp(2 * (1 - t), 0.0f, 1.0f);
  auto texts = rect->gameObject().GetComponentsInChildren<platform::UiText>(true);
  for (size_t i = 0; i < texts.size(); ++i) {
    // The last text takes the colour given to Show; the others keep their own colour but not their
    // alpha. Alpha is worked out anew from a fixed base, because multiplying the current one would
    // fade faster with every frame.
    const bool isFace = i + 1 == texts.size();
    Color c = isFace ? showing.face : texts[i]->color;
    c.a = (isFace ? showing.face.a : 0.85f) * alpha;
    texts[i]->color = c;
  }
}

SLING_COMPONENT(HitPopups) {
  type.Field("popups", &HitPopups::popups,
             {.meaning = "the boxes, used in turn; the oldest showing gives way when all are up"})
      .Field("lifetime", &HitPopups::lifetime,
             {.units = "s", .limit = platform::Above(0), .meaning = "how long words show"})
      .Field("rise", &HitPopups::rise, {.units = "canvas units", .meaning = "how far words rise over their life"})
      .Check([](const HitPopups& hits, platform::DataCheck& check) {
        // An empty slot and a box with no text are separate errors, each reported for every popup
        // that has it.
        for (const auto& popup : hits.popups) {
          const platform::UiRect* rect = popup.get();
          if (!rect) {
            check.Error("popups", "a popup needs its box");
          } else if (rect->gameObject().GetComponentsInChildren<platform::UiText>(true).empty()) {
            check.Error("popups", "the popup '" + rect->gameObject().name + "' needs a text to show its words");
          }
        }
      });
}
