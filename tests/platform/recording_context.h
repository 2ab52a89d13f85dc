#pragma once
// A decode context for tests: keeps the error messages, resolves and loads nothing.

#include <string>
#include <vector>

#include "platform/registry.h"

namespace test {

class RecordingContext final : public platform::DecodeContext {
 public:
  std::vector<std::string> errors;

  void Error(const platform::DataValue& /*at*/, std::string message) override { errors.push_back(std::move(message)); }
  void ResolveObject(const platform::DataValue& /*path*/,
                     std::function<void(platform::GameObject&)> /*assign*/) override {}
  std::shared_ptr<const void> LoadAsset(const platform::TypeInfo& /*type*/,
                                        const platform::DataValue& /*path*/) override {
    return nullptr;
  }
  std::shared_ptr<const platform::Template> LoadTemplate(const platform::DataValue& /*path*/) override {
    return nullptr;
  }
};

}  // namespace test
