#pragma once
// A base component and a derived one registered in two files, the derived one's file linked
// first, so that its registration runs before its base exists.

#include "platform/scene.h"

namespace platform::test {

class LateBase : public Component {
 public:
  int health = 0;
  int pings = 0;
  void Ping() { ++pings; }
};

class EarlyDerived final : public LateBase {
 public:
  float speed = 0;  // [Units: m/s]
};

}  // namespace platform::test
