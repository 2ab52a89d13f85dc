/*
 * Provides an engine's smaller services: integer preferences, resource loading with a cache,
 * analytics, social start-up and haptics. Preferences and resources go through a replaceable
 * backend or source, and analytics can pass events to an outbox. Setting a preference, sending a
 * progression, starting the social service and a soft impact also emit a Trace event. The asset
 * file readers are not kept per engine: they sit in one table shared by the whole program.
 */
#include "platform/analytics.h"
#include "platform/engine.h"
#include "platform/haptics.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/social.h"
#include "platform/trace.h"

namespace platform {

// ---- preferences -------------------------------------------------------------------------

PrefsStore::PrefsStore(Engine& engine) : _engine(engine), _backend(std::make_unique<MemoryPrefs>()) {}
PrefsStore::~PrefsStore() = default;

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
  return _backend->Get(key).value_or(defaultValue);
}

void PrefsStore::SetInt(std::string_view key, int value) {
  _backend->Set(key, value);
  _engine.Service<Trace>().Emit({"prefs", {{"key", std::string(key)}, {"value", int64_t{value}}}});
}

bool PrefsStore::HasKey(std::string_view key) const { return _backend->Get(key).has_value(); }

// Values in the old backend are not carried over. The new one must not be null, because reads and
// writes use it unchecked.
void PrefsStore::SetBackend(std::unique_ptr<PrefsBackend> backend) { _backend = std::move(backend); }

std::optional<int> MemoryPrefs::Get(std::string_view key) {
  auto it = _values.find(key);
  return it == _values.end() ? std::nullopt : std::optional<int>(it->second);
}

void MemoryPrefs::Set(std::string_view key, int value) { _values.insert_or_assign(std::string(key), value); }

// ---- resources ---------------------------------------------------------------------------

namespace {
// A function's own, so that readers registering from other files' initialisers find it made.
std::map<std::type_index, AssetFileReader>& AssetFileReaders() {
  static std::map<std::type_index, AssetFileReader> readers;
  return readers;
}
}  // namespace

// Returns true for a type's first reader; a later one replaces it and returns false.
bool AddAssetFileReader(std::type_index type, AssetFileReader reader) {
  return AssetFileReaders().insert_or_assign(type, std::move(reader)).second;
}

// The pointer stays good while other readers are added, because map nodes do not move.
const AssetFileReader* FindAssetFileReader(std::type_index type) {
  auto it = AssetFileReaders().find(type);
  return it == AssetFileReaders().end() ? nullptr : &it->second;
}

ResourceLoader::ResourceLoader(Engine& engine) : _engine(engine) {}
ResourceLoader::~ResourceLoader() = default;

// Caches successes alone: a path that yields null is asked of the source again next time.
std::shared_ptr<const Template> ResourceLoader::LoadTemplate(std::string_view path) {
  if (auto it = _templates.find(path); it != _templates.end()) return it->second;
  auto tree = _source ? _source->LoadTemplate(path, *this) : nullptr;
  if (tree) _templates.emplace(std::string(path), tree);
  return tree;
}

std::shared_ptr<const void> ResourceLoader::LoadAsset(const TypeInfo& type, std::string_view path) {
  // The type is part of the key, so one path loaded as two types makes two entries.
  std::string key = type.name + ":" + std::string(path);
  if (auto it = _assets.find(key); it != _assets.end()) return it->second;
  auto asset = _source ? _source->LoadAsset(type, path, *this) : nullptr;
  if (asset) _assets.emplace(std::move(key), asset);
  return asset;
}

void ResourceLoader::Add(std::string path, std::shared_ptr<const Template> tree) {
  _templates.insert_or_assign(std::move(path), std::move(tree));
}

void ResourceLoader::AddAsset(const TypeInfo& type, std::string_view path, std::shared_ptr<const void> asset) {
  _assets.insert_or_assign(type.name + ":" + std::string(path), std::move(asset));
}

// Cached entries stay, so the new source is asked just for what is not in the cache yet.
void ResourceLoader::SetSource(std::unique_ptr<ResourceSource> source) { _source = std::move(source); }

// ---- analytics, social, haptics ----------------------------------------------------------

std::string_view ProgressionStatusName(ProgressionStatus status) {
  switch (status) {
    case ProgressionStatus::Start: return "start";
    case ProgressionStatus::Complete: return "complete";
    case ProgressionStatus::Fail: return "fail";
  }
  return "start";
}

AnalyticsService::AnalyticsService(Engine& engine) : _engine(engine) {}
AnalyticsService::~AnalyticsService() = default;

void AnalyticsService::Initialize() { _initialized = true; }

void AnalyticsService::SendProgression(ProgressionStatus status, std::string name) {
  ProgressionEvent event{status, std::move(name)};
  if (_outbox) _outbox->Append(event);
  _engine.Service<Trace>().Emit(
      {"analytics", {{"status", std::string(ProgressionStatusName(status))}, {"name", event.name}}});
  // The event is moved away last, since the outbox and the trace read it first.
  _events.push_back(std::move(event));
}

void AnalyticsService::SetOutbox(std::unique_ptr<AnalyticsOutbox> outbox) { _outbox = std::move(outbox); }

void SocialSdk::Initialize() {
  _initialized = true;
  _engine.Service<Trace>().Emit({"social", {{"text", std::string("initialised")}}});
}

// Without a device the pulse is still counted and traced; when disabled, neither happens.
void HapticService::SoftImpact() {
  if (!_enabled) return;
  ++_pulses;
  if (_device) _device();
  _engine.Service<Trace>().Emit({"haptic", {{"pattern", std::string("soft")}}});
}

}  // namespace platform
