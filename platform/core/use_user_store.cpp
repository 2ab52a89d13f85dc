/*
 * Opens the user store and moves its two halves into the engine's services.
 */
#include "platform/data_store.h"
#include "platform/engine.h"

namespace platform {

void UseUserStore(Engine& engine, const std::filesystem::path& file) {
  UserStore store = OpenUserStore(file, engine.log());
  engine.Service<PrefsStore>().SetBackend(std::move(store.prefs));
  // Without an outbox, the analytics service is left as it was.
  if (store.outbox) engine.Service<AnalyticsService>().SetOutbox(std::move(store.outbox));
}

}  // namespace platform
