#pragma once
// Statistics: progression events (start, complete, fail, each with a name).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Engine;

enum class ProgressionStatus { Start, Complete, Fail };
/// "start", "complete" or "fail".
std::string_view ProgressionStatusName(ProgressionStatus status);

struct ProgressionEvent {
  ProgressionStatus status;
  std::string name;
};

/// Where events go to be sent later; the binary keeps a durable outbox.
class AnalyticsOutbox {
 public:
  virtual ~AnalyticsOutbox() = default;
  virtual void Append(const ProgressionEvent& event) = 0;
};

class AnalyticsService {
 public:
  explicit AnalyticsService(Engine& engine);
  ~AnalyticsService();

  void Initialize();
  bool initialized() const { return _initialized; }
  /// Records the event (trace "analytics", the outbox, events()); fire and forget.
  void SendProgression(ProgressionStatus status, std::string name);
  const std::vector<ProgressionEvent>& events() const { return _events; }

  void SetOutbox(std::unique_ptr<AnalyticsOutbox> outbox);

 private:
  Engine& _engine;
  std::unique_ptr<AnalyticsOutbox> _outbox;
  std::vector<ProgressionEvent> _events;
  bool _initialized = false;
};

}  // namespace platform
