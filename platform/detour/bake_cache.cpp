/*
 * Keeps finished bakes on disk so that an unchanged surface is read back instead of being baked
 * again. CachedBakeAll drives it: BakeKey hashes each input, LoadCachedBake looks for the file of
 * that name, and the inputs without one go through BakeAll together and then through
 * StoreCachedBake. Writer and Reader copy raw object bytes, so Payload and FromPayload have to
 * list the same fields in the same order. The folder is state shared by the whole process; while
 * it is empty, nothing is read or written.
 */
#include "platform/detour/bake_cache.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/navigation.h"
#include "platform/navigation_cache.h"

namespace platform {
namespace {

// Starts as an empty path, which leaves caching off until SetNavigationCacheFolder is called. No
// lock guards it, so the folder has to be set before other threads read it.
std::filesystem::path& Folder() {
  static std::filesystem::path folder;
  return folder;
}

}  // namespace

void SetNavigationCacheFolder(std::filesystem::path folder) { Folder() = std::move(folder); }
const std::filesystem::path& NavigationCacheFolder() { return Folder(); }

// Works the path out without setting it. A variable that is set but empty counts as unset; when
// neither one is usable the result is empty, which means no caching.
std::filesystem::path DefaultNavigationCacheFolder() {
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache)
    return std::filesystem::path(cache) / "sling" / "navigation";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".cache" / "sling" / "navigation";
  return {};
}

}  // namespace platform

namespace platform::detour {
namespace {

// Raise when the bake's pipeline or the layout below changes: older files then no longer match.
constexpr uint32_t kFormat = 2;
constexpr char kMagic[8] = {'s', 'l', 'i', 'n', 'g', 'n', 'a', 'v'};

// 64-bit FNV-1a.
class Hash {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) _value = (_value ^ p[i]) * 0x100000001b3ull;
  }
  // Takes in the object's raw bytes, padding included, so a struct with gaps has to be fed field
  // by field.
  template <class T>
  void Value(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&v, sizeof v);
  }
  uint64_t value() const { return _value; }

 private:
  uint64_t _value = 0xcbf29ce484222325ull;
};

class Writer {
 public:
  template <class T>
  void Put(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto* p = reinterpret_cast<const char*>(&v);
    bytes.insert(bytes.end(), p, p + sizeof v);
  }
  template <class T>
  void PutList(const std::vector<T>& list) {
    Put(static_cast<uint64_t>(list.size()));
    const auto* p = reinterpret_cast<const char*>(list.data());
    bytes.insert(bytes.end(), p, p + list.size() * sizeof(T));
  }
  std::vector<char> bytes;
};

// Reads what Writer wrote; every read fails once one has run past the end.
class Reader {
 public:
  Reader(const char* data, size_t size) : _at(data), _end(data + size) {}
  template <class T>
  bool Get(T& v) {
    if (static_cast<size_t>(_end - _at) < sizeof v) return false;
    std::memcpy(&v, _at, sizeof v);
    _at += sizeof v;
    return true;
  }
  template <class T>
  bool GetList(std::vector<T>& list) {
    uint64_t count = 0;
    // Dividing the bytes left, rather than multiplying count, cannot overflow, and checking before
    // the resize keeps a damaged count from asking for more memory than the data justifies. With
    // 20 bytes left and 4-byte elements, a count of 5 passes and 6 fails.
    if (!Get(count) || count > static_cast<size_t>(_end - _at) / sizeof(T)) return false;
    list.resize(count);
    if (count > 0) std::memcpy(list.data(), _at, count * sizeof(T));  // an empty list's data may be null
    _at += count * sizeof(T);
    return true;
  }
  bool done() const { return _at == _end; }

 private:
  const char* _at;
  const char* _end;
};

std::optional<BakedSurface> FromPayload(Reader& r) {
  BakedSurface baked;
  std::vector<char> error;
  uint64_t tiles = 0;
  if (!r.GetList(error) || !r.Get(baked.bounds) || !r.Get(tiles)) return std::nullopt;
  baked.error.assign(error.begin(), error.end());
  // The tile count needs no check of its own: a count that is too large ends at the first tile
  // whose reads run out of data.
  for (uint64_t i = 0; i < tiles; ++i) {
    TileMesh t;
    bool ok = r.Get(t.x) && r.Get(t.y) && r.Get(t.bmin) && r.Get(t.bmax) && r.Get(t.nvp) && r.Get(t.vertCount) &&
              r.Get(t.polyCount) && r.GetList(t.verts) && r.GetList(t.polys) && r.GetList(t.flags) &&
              r.GetList(t.areas) && r.GetList(t.detailMeshes) && r.GetList(t.detailVerts) && r.GetList(t.detailTris) &&
              r.Get(t.walkableHeight) && r.Get(t.walkableRadius) && r.Get(t.walkableClimb);
    if (!ok) return std::nullopt;
    baked.tiles.push_back(std::move(t));
  }
  return baked;
}

uint64_t Checksum(const std::vector<char>& bytes) {
  Hash h;
  h.Bytes(bytes.data(), bytes.size());
  return h.value();
}

}  // namespace

// Fields go in one by one, so padding between them never reaches the file. A field added to
// TileMesh has to be added here and in FromPayload at the same place, and kFormat raised.
std::vector<char> Payload(const BakedSurface& baked) {
  Writer w;
  w.PutList(std::vector<char>(baked.error.begin(), baked.error.end()));
  w.Put(baked.bounds);
  w.Put(static_cast<uint64_t>(baked.tiles.size()));
  for (const TileMesh& t : baked.tiles) {
    w.Put(t.x), w.Put(t.y), w.Put(t.bmin), w.Put(t.bmax);
    w.Put(t.nvp), w.Put(t.vertCount), w.Put(t.polyCount);
    w.PutList(t.verts), w.PutList(t.polys), w.PutList(t.flags), w.PutList(t.areas);
    w.PutList(t.detailMeshes), w.PutList(t.detailVerts), w.PutList(t.detailTris);
    w.Put(t.walkableHeight), w.Put(t.walkableRadius), w.Put(t.walkableClimb);
  }
  return std::move(w.bytes);
}

uint64_t BakeKey(const BakeInput& input) {
  const auto& [vertices, indices, settings, obstacles] = input;
  Hash h;
  h.Value(kFormat);
  h.Value(kTileSize), h.Value(kCellSize), h.Value(kCellHeight);
  h.Value(settings.agentRadius), h.Value(settings.agentHeight), h.Value(settings.agentClimb);
  h.Value(settings.agentSlope), h.Value(settings.area);
  // Each list's length goes in ahead of its bytes, so that the same bytes split differently
  // between the lists do not feed the hash the same sequence.
  h.Value(static_cast<uint64_t>(vertices.size()));
  h.Bytes(vertices.data(), vertices.size_bytes());
  h.Value(static_cast<uint64_t>(indices.size()));
  h.Bytes(indices.data(), indices.size_bytes());
  h.Value(static_cast<uint64_t>(obstacles.size()));
  h.Bytes(obstacles.data(), obstacles.size_bytes());
  return h.value();
}

std::filesystem::path CacheFileOf(uint64_t key) {
  const std::filesystem::path& folder = NavigationCacheFolder();
  if (folder.empty()) return {};
  char name[32];
  // Zero-padded to 16 hex digits, so key 0x2a gives "000000000000002a.bake"; at 21 characters and
  // a terminator it fits the buffer.
  std::snprintf(name, sizeof name, "%016llx.bake", static_cast<unsigned long long>(key));
  return folder / name;
}

std::optional<BakedSurface> LoadCachedBake(uint64_t key) {
  std::filesystem::path file = CacheFileOf(key);
  if (file.empty()) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  Reader r(bytes.data(), bytes.size());
  char magic[sizeof kMagic];
  uint32_t format = 0;
  uint64_t storedKey = 0, checksum = 0;
  std::vector<char> payload;
  // The layout is 8 bytes of magic, 4 of format, 8 of key, the payload behind its 8-byte length,
  // then 8 of checksum: 36 bytes more than the payload. done() also turns down a file with bytes
  // left over.
  if (!r.Get(magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 || !r.Get(format) || format != kFormat ||
      !r.Get(storedKey) || storedKey != key || !r.GetList(payload) || !r.Get(checksum) || !r.done() ||
      Checksum(payload) != checksum)
    return std::nullopt;
  Reader body(payload.data(), payload.size());
  std::optional<BakedSurface> baked = FromPayload(body);
  return baked && body.done() ? baked : std::nullopt;
}

void StoreCachedBake(uint64_t key, const BakedSurface& baked) {
  std::filesystem::path file = CacheFileOf(key);
  if (file.empty()) return;
  Writer w;
  for (char c : kMagic) w.Put(c);
  w.Put(kFormat);
  w.Put(key);
  std::vector<char> payload = Payload(baked);
  w.PutList(payload);
  w.Put(Checksum(payload));
  // Written aside and renamed into place, so that a reader (another run at the same time) sees
  // the whole file or none.
  static std::atomic<unsigned> written{0};
  std::filesystem::path aside = file;
  // Process id and counter keep two runs, or two threads of one run, from writing the same side
  // file. It lies in the target's own folder, so the rename does not cross file systems.
  aside += "." + std::to_string(::getpid()) + "-" + std::to_string(written++) + ".part";
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  {
    std::ofstream out(aside, std::ios::binary | std::ios::trunc);
    if (!out.write(w.bytes.data(), static_cast<std::streamsize>(w.bytes.size()))) {
      out.close();
      std::filesystem::remove(aside, ec);
      return;
    }
  }
  std::filesystem::rename(aside, file, ec);
  if (ec) std::filesystem::remove(aside, ec);
}

std::vector<BakedSurface> CachedBakeAll(std::span<const BakeInput> inputs, std::vector<bool>& wasBaked) {
  const bool caching = !NavigationCacheFolder().empty();
  std::vector<BakedSurface> baked(inputs.size());
  std::vector<uint64_t> keys(inputs.size());
  std::vector<BakeInput> missing;
  std::vector<size_t> missingAt;
  wasBaked.assign(inputs.size(), true);
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (caching) {
      keys[i] = BakeKey(inputs[i]);
      if (std::optional<BakedSurface> stored = LoadCachedBake(keys[i])) {
        baked[i] = std::move(*stored);
        wasBaked[i] = false;
        continue;
      }
    }
    missing.push_back(inputs[i]);
    missingAt.push_back(i);
  }
  // made[k] belongs to the input at missingAt[k]: if inputs 1 and 3 of four were not found,
  // made[1] lands in baked[3]. Storing comes before the move, which empties made[k].
  std::vector<BakedSurface> made = BakeAll(missing);
  for (size_t k = 0; k < made.size(); ++k) {
    if (caching) StoreCachedBake(keys[missingAt[k]], made[k]);
    baked[missingAt[k]] = std::move(made[k]);
  }
  return baked;
}

}  // namespace platform::detour
