#pragma once
// Words that pop up where something happened in the world ("+1" over a rat killed,
// "HEADSHOT!"), follow that point on screen as the view turns, rise and fade. Each popup is a
// box whose texts all show the same words: every text but the last is its dark outline, the
// last its face.

#include <string_view>
#include <vector>

#include "base/singleton.h"
#include "platform/math.h"
#include "platform/ui.h"

class HitPopups : public Singleton<HitPopups> {
 public:
  std::vector<platform::Ref<platform::UiRect>> popups;
  float lifetime = 0.9f;
  float rise = 110;

  void OnCreate() override;
  void OnFrame() override;

  /// Shows the words over a world point in the face colour.
  void Show(std::string_view words, platform::Vector3 at, platform::Color face);

 private:
  struct Showing {
    platform::Vector3 at;  // [Units: m]
    float age = 0;         // [Units: s]
    platform::Color face;
    bool live = false;
  };
  void Place(size_t index);

  std::vector<Showing> _showing;  // parallel to popups
  size_t _next = 0;
};
