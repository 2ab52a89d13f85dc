#pragma once
// Holder of the aim dot image. The dot marks the aim only while
// the player can aim; walking, scripted shots, panels and the ends of a level hide it.

#include "platform/scene.h"
#include "platform/ui.h"

class UIElements : public platform::Component {
 public:
  platform::Ref<platform::UiImage> aimDotImg;

  void OnAfterFrame() override;
};
