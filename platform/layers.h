#pragma once
// The 32 object layers, their names and layer masks.
//
// One table of names for the whole process. The data loader fills it from the game's
// layers.json (UseDataFolders, or the bundled file when a load finds it still empty), so
// object layers and masks in data files can be written as names.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace platform {

/// Layer names, one table for the whole process (like the registry).
class LayerTable {
 public:
  static constexpr int kCount = 32;

  static LayerTable& Global() {
    static LayerTable table;
    return table;
  }

  /// Names a layer; false when the layer number is outside 0..31.
  bool Set(int layer, std::string name) {
    if (layer < 0 || layer >= kCount) return false;
    _names[layer] = std::move(name);
    return true;
  }
  void Clear() { _names = {}; }
  /// Whether any layer has a name.
  bool empty() const {
    for (const std::string& name : _names)
      if (!name.empty()) return false;
    return true;
  }

  /// The layer with that name, or -1 when no layer has it.
  int NameToLayer(std::string_view name) const {
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
      if (_names[i] == name) return i;
    return -1;
  }
  /// The layer's name; empty for an unnamed or out-of-range layer.
  std::string_view LayerToName(int layer) const {
    return layer >= 0 && layer < kCount ? std::string_view(_names[layer]) : std::string_view();
  }

 private:
  std::array<std::string, kCount> _names;
};

/// One bit per layer.
struct LayerMask {
  uint32_t value = 0;

  static constexpr LayerMask All() { return {~uint32_t{0}}; }
  /// The mask of one layer number; empty outside 0..31.
  static constexpr LayerMask Layer(int layer) {
    return {layer >= 0 && layer < LayerTable::kCount ? uint32_t{1} << layer : 0u};
  }
  /// The mask of the named layers; unknown names add nothing.
  static LayerMask GetMask(std::initializer_list<std::string_view> names) {
    LayerMask mask;
    for (std::string_view name : names) mask.value |= Layer(LayerTable::Global().NameToLayer(name)).value;
    return mask;
  }

  constexpr bool Contains(int layer) const { return (value & Layer(layer).value) != 0; }
  friend constexpr bool operator==(LayerMask, LayerMask) = default;
};

/// A list of layer names, ["Enemy", "Head"], or a number for the raw bits (-1: every layer).
template <>
struct Codec<LayerMask> {
  static bool Decode(const DataValue& v, LayerMask& out, DecodeContext& ctx) {
    if (v.isNumber()) {
      if (v.number != static_cast<double>(static_cast<int64_t>(v.number)) ||
          v.number < std::numeric_limits<int32_t>::min() || v.number > std::numeric_limits<uint32_t>::max()) {
        ctx.Error(v, "a layer mask number must be a whole 32-bit value");
        return false;
      }
      out.value = static_cast<uint32_t>(static_cast<int64_t>(v.number));
      return true;
    }
    if (!v.isArray()) {
      ctx.Error(v, "expected a list of layer names or a number, found a " + std::string(v.kindName()));
      return false;
    }
    LayerMask mask;
    bool ok = true;
    for (const DataValue& item : v.items) {
      int layer = item.isString() ? LayerTable::Global().NameToLayer(item.string) : -1;
      if (layer < 0) {
        ctx.Error(item, item.isString() ? "unknown layer '" + item.string + "'"
                                        : "a layer name must be a string, found a " + std::string(item.kindName()));
        ok = false;
        continue;
      }
      mask.value |= LayerMask::Layer(layer).value;
    }
    out = mask;
    return ok;
  }
  static bool Accepts(const DataValue& v) { return v.isArray() || v.isNumber(); }
};

}  // namespace platform
