#pragma once
// The shooting delay on the aim: a ring of dots round the aim dot that fills back in, dot by
// dot clockwise from the top, from a shot until the sling takes a press again, so that a tap in
// between explains itself. Hidden while the sling is ready.

#include <vector>

#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

class ShotReadiness : public platform::Component {
 public:
  platform::Ref<platform::UiRect> ring;
  float radius = 34;
  platform::Color filledColor = platform::Color::white();
  platform::Color emptyColor{1, 1, 1, 0.2f};

  void OnAfterFrame() override;

 private:
  std::vector<platform::Ref<platform::UiImage>> _dots;  // the ring's children, in order
};
