#pragma once
// Holder of the aim dot image, for the scene hub to point at.

#include "platform/scene.h"
#include "platform/ui.h"

class UIElements : public platform::Component {
 public:
  platform::Ref<platform::UiImage> aimDotImg;
};
