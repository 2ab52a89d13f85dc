#include "platform/curve.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace platform {

Curve::Curve(std::vector<Keyframe> keys) : _keys(std::move(keys)) {
  std::stable_sort(_keys.begin(), _keys.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

void Curve::AddKey(Keyframe key) {
  auto at = std::upper_bound(_keys.begin(), _keys.end(), key.time,
                             [](float t, const Keyframe& k) { return t < k.time; });
  _keys.insert(at, key);
}

float Curve::Evaluate(float time) const {
  if (_keys.empty()) return 0.0f;
  // The negated test also sends a NaN time to the first key.
  if (!(time > _keys.front().time)) return _keys.front().value;
  if (time >= _keys.back().time) return _keys.back().value;
  auto next = std::upper_bound(_keys.begin(), _keys.end(), time,
                               [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& a = *(next - 1);
  const Keyframe& b = *next;
  float span = b.time - a.time;  // > 0: a.time <= time < b.time
  float m0 = a.outTangent * span;
  float m1 = b.inTangent * span;
  // An infinite tangent is a step: hold the value until the next key.
  if (!std::isfinite(m0) || !std::isfinite(m1)) return a.value;
  float s = (time - a.time) / span;
  float s2 = s * s;
  float s3 = s2 * s;
  return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * m0 + (-2 * s3 + 3 * s2) * b.value +
         (s3 - s2) * m1;
}

bool Codec<Curve>::Decode(const DataValue& v, Curve& out, DecodeContext& ctx) {
  if (!ExpectKind(v, DataValue::Kind::Object, ctx)) return false;
  bool ok = true;
  std::vector<Keyframe> keys;
  for (const auto& [name, value] : v.members) {
    if (name != "keys") {
      ctx.Error(value, "a curve has no field '" + name + "' (it has only \"keys\")");
      ok = false;
      continue;
    }
    FieldScope field(ctx, "keys");
    if (!ExpectKind(value, DataValue::Kind::Array, ctx)) {
      ok = false;
      continue;
    }
    for (size_t i = 0; i < value.items.size(); ++i) {
      FieldScope index(ctx, "[" + std::to_string(i) + "]");
      const DataValue& key = value.items[i];
      if (!ExpectKind(key, DataValue::Kind::Array, ctx)) {
        ok = false;
        continue;
      }
      if (key.items.size() != 2 && key.items.size() != 4) {
        ctx.Error(key,
                  "a curve key is [time, value] or [time, value, inTangent, outTangent], found " +
                      std::to_string(key.items.size()) + " numbers");
        ok = false;
        continue;
      }
      float f[4] = {0, 0, 0, 0};
      bool numbers = true;
      for (size_t j = 0; j < key.items.size() && numbers; ++j) {
        numbers = ExpectKind(key.items[j], DataValue::Kind::Number, ctx);
        f[j] = static_cast<float>(key.items[j].number);
      }
      if (!numbers) {
        ok = false;
        continue;
      }
      if (!std::isfinite(f[0]) || !std::isfinite(f[1])) {
        ctx.Error(key, "a curve key's time and value must be finite numbers");
        ok = false;
        continue;
      }
      keys.push_back({f[0], f[1], f[2], f[3]});
    }
  }
  if (ok) out = Curve(std::move(keys));
  return ok;
}

}  // namespace platform
