#pragma once
// Rules that data must follow beyond the types of its fields: a reference that has to be set,
// one field against another, triangles that index their own vertices. A rule is declared in
// the registration block next to the component, record or asset it belongs to, and runs
// wherever data is loaded (a run, a test, `sling check`), so that a file `check` passes is a
// file a run accepts:
//
//   SLING_COMPONENT(Gun) {
//     type.Field("bulletCount", &Gun::bulletCount, {.limit = platform::AtLeast(1), .meaning = "..."})
//         .Check([](const Gun& gun, platform::DataCheck& check) {
//           if (!gun.bulletTemplate) check.Error("bulletTemplate", "a gun needs a bullet template");
//         });
//   }
//
// A field's limit holds for its value whether the file writes it or leaves it at its default.
// A Check block sees the whole value after every reference in the file is resolved, with the
// fields left out at their defaults; the rules of a base type apply to the types built on it.
//
// A rule for whole templates loaded from one resource folder sits next to the code that loads
// them:
//
//   SLING_TEMPLATE_CHECK(LevelRoot, "Levels/") {
//     if (!root.GetComponent<LevelManager>()) check.Error("", "a level template needs a LevelManager on its root");
//   }

#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace platform {

class DecodeContext;
class GameObject;
struct DataValue;

/// Handed to a rule: reports what is wrong with the value being checked.
class DataCheck {
 public:
  DataCheck(DecodeContext& ctx, const DataValue& at) : _ctx(ctx), _at(at) {}

  /// Reports a problem with a field of the value ("" for the value as a whole). The report
  /// names the file, the object and the field, and the line the field is written on.
  void Error(std::string_view field, std::string message);
  /// How many problems this check has reported.
  int errors() const { return _errors; }

 private:
  DecodeContext& _ctx;
  const DataValue& _at;
  int _errors = 0;
};

/// The numbers a field accepts; bounds are inclusive unless marked open.
struct Limit {
  double low = -std::numeric_limits<double>::infinity();
  double high = std::numeric_limits<double>::infinity();
  bool lowOpen = false;
  bool highOpen = false;

  bool Holds(double value) const;
  /// "at least 1", "above 0", "in 0..31", ...
  std::string Describe() const;
};

inline Limit AtLeast(double low) { return {.low = low}; }
inline Limit Above(double low) { return {.low = low, .lowOpen = true}; }
inline Limit AtMost(double high) { return {.high = high}; }
inline Limit InRange(double low, double high) { return {.low = low, .high = high}; }

/// A rule for every template loaded from resource paths that start with folder.
using TemplateCheck = std::function<void(const GameObject& root, DataCheck& check)>;
bool RegisterTemplateCheck(std::string_view folder, TemplateCheck check);
/// Runs the rules that apply to the template at resourcePath.
void CheckTemplate(std::string_view resourcePath, const GameObject& root, DataCheck& check);

}  // namespace platform

/// Declares a rule for the templates under a resource folder; the block sees `root` and `check`.
#define SLING_TEMPLATE_CHECK(Name, folder)                                                                 \
  static void SlingTemplateCheck_##Name(const ::platform::GameObject& root, ::platform::DataCheck& check); \
  [[maybe_unused]] static const bool kSlingTemplateCheck_##Name =                                          \
      ::platform::RegisterTemplateCheck(folder, &SlingTemplateCheck_##Name);                               \
  static void SlingTemplateCheck_##Name([[maybe_unused]] const ::platform::GameObject& root,               \
                                        [[maybe_unused]] ::platform::DataCheck& check)
