#pragma once
// The 32 object layers, their names and layer masks.
//
// One table of names for the whole process. The data loader fills it from the game's
// layers.json (UseDataFolders, or the bundled file when a load finds it still empty), so
// object layers and masks in data files can be written as names.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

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

}  // namespace platform
