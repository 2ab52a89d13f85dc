#pragma once
// Keyframed float curves: timing of scripted moves, shapes of jumps, eases drawn by hand.
//
// In data files a curve is an object with its keys, each [time, value] or
// [time, value, inTangent, outTangent] (tangents default to 0, a flat key):
//
//   "positionCurve": {"keys": [[0, 0, 0, 0.5], [2, 1, 0.5, 0]]}

#include <span>
#include <vector>

namespace platform {

struct Keyframe {
  float time = 0;  // [Units: s]
  float value = 0;
  float inTangent = 0;   // slope arriving at the key, value per second
  float outTangent = 0;  // slope leaving the key, value per second
};

/// A float over time through its keys: cubic Hermite between keys, the first or last value
/// outside them, a constant with one key and 0 with none.
class Curve {
 public:
  Curve() = default;
  /// Keys in any order; they are sorted by time (keys at equal times keep their order).
  explicit Curve(std::vector<Keyframe> keys);

  float Evaluate(float time) const;
  /// Inserts a key at its place in time.
  void AddKey(Keyframe key);

  std::span<const Keyframe> keys() const { return _keys; }
  int keyCount() const { return static_cast<int>(_keys.size()); }
  /// Time of the last key, the curve's length; 0 without keys. [Units: s]
  float lastKeyTime() const { return _keys.empty() ? 0.0f : _keys.back().time; }

 private:
  std::vector<Keyframe> _keys;
};

}  // namespace platform
