#pragma once
// The interface's text and toggle elements as the game flow sees them: a string to show and
// an on/off state. The interface toolkit draws and drives them.

#include <string>

#include "platform/scene.h"

class UiText : public platform::Component {
 public:
  std::string text;
};

class UiToggle : public platform::Component {
 public:
  bool isOn = false;
};
