#pragma once
// The sizes of this game, for the limits its fields declare: a level is a few rooms played for
// a few minutes. A number past them is a slip of the keyboard, and it would stall a run (a wait
// of 3e38 s never ends) rather than change how it plays.

#include "platform/data_check.h"

/// Longer than an attempt is ever played. [Units: s]
inline constexpr double kLongestTime = 600;
/// Farther than any level reaches. [Units: m]
inline constexpr double kFarthest = 1000;
/// More than a level counts of anything: stones, hits.
inline constexpr double kMostCount = 1000;

/// A wait or a delay, which may be none.
inline platform::Limit WaitLimit() { return platform::InRange(0, kLongestTime); }
/// A duration, which takes some time.
inline platform::Limit DurationLimit() { return {.low = 0, .high = kLongestTime, .lowOpen = true}; }
/// A distance, which may be none.
inline platform::Limit DistanceLimit() { return platform::InRange(0, kFarthest); }
/// A length, which has some size.
inline platform::Limit LengthLimit() { return {.low = 0, .high = kFarthest, .lowOpen = true}; }
/// An offset along each axis, either way.
inline platform::Limit OffsetLimit() { return platform::InRange(-kFarthest, kFarthest); }
/// A count of one or more.
inline platform::Limit CountLimit() { return platform::InRange(1, kMostCount); }
