#pragma once
// What the game asks of the application: each manager that may start the game asks the same.

#include "platform/time.h"

inline constexpr platform::AppSettings kGameAppSettings{
    .targetFrameRate = 60,  // frames per second
    .vSyncCount = 0,        // the frame cap paces the frames
    .multiTouchEnabled = false,
};
