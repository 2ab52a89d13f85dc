#include "platform/sdl/audio_device.h"

#ifndef __EMSCRIPTEN__
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/audio_device.h"
#include "platform/sdl/library.h"

namespace platform {

namespace {

// The recordings' own rate (tools/make-sounds.sh), so that loading one only spreads it over
// the channels: resampling the six-second ambient loop alone took longer than starting the game.
constexpr int kRate = 22050;         // [Units: Hz]
constexpr int kChannels = 2;         // the mixer's output; recordings are converted to it on load
constexpr int kChunkSize = 512;      // a mix: about 23 ms of latency [Units: frames]
constexpr int kVoices = 24;          // sounds that can play at once
constexpr float kPitchStep = 0.01f;  // pitch variants are made in steps of this, and kept

struct ChunkFree {
  void operator()(Mix_Chunk* chunk) const { sdl::Mixer().Mix_FreeChunk(chunk); }
};
using ChunkPtr = std::unique_ptr<Mix_Chunk, ChunkFree>;

// A copy of a recording played faster or slower (higher or lower), by linear interpolation
// between its frames; the mixer's format is 16-bit stereo, as opened.
ChunkPtr Resampled(const Mix_Chunk& source, float pitch) {
  const auto* in = reinterpret_cast<const int16_t*>(source.abuf);
  size_t frames = source.alen / (sizeof(int16_t) * kChannels);
  size_t outFrames = static_cast<size_t>(static_cast<double>(frames) / pitch);
  if (frames < 2 || outFrames < 2) return nullptr;
  std::vector<int16_t> out(outFrames * kChannels);
  for (size_t i = 0; i < outFrames; ++i) {
    double at = static_cast<double>(i) * pitch;
    size_t k = std::min(static_cast<size_t>(at), frames - 2);
    double t = at - static_cast<double>(k);
    for (int c = 0; c < kChannels; ++c)
      out[i * kChannels + c] = static_cast<int16_t>(
          std::lround(in[k * kChannels + c] * (1 - t) + in[(k + 1) * kChannels + c] * t));
  }
  auto bytes = static_cast<Uint32>(out.size() * sizeof(int16_t));
  auto* buffer = static_cast<Uint8*>(sdl::Sdl().SDL_malloc(bytes));
  if (!buffer) return nullptr;
  std::memcpy(buffer, out.data(), bytes);
  // The chunk owns the buffer (allocated = 1): Mix_FreeChunk releases it with SDL_free.
  auto* chunk = static_cast<Mix_Chunk*>(sdl::Sdl().SDL_malloc(sizeof(Mix_Chunk)));
  if (!chunk) {
    sdl::Sdl().SDL_free(buffer);
    return nullptr;
  }
  *chunk = Mix_Chunk{1, buffer, bytes, MIX_MAX_VOLUME};
  return ChunkPtr(chunk);
}

class Mixer final : public AudioDevice {
 public:
  /// closeOutput: the output is closed with the mixer (the silent one is kept, see AttachMixer).
  explicit Mixer(bool closeOutput) : _closeOutput(closeOutput) {}
  ~Mixer() override {
    sdl::Mixer().Mix_HaltChannel(-1);
    _variants.clear();
    _recordings.clear();
    if (!_closeOutput) return;
    sdl::Mixer().Mix_CloseAudio();
    sdl::Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  std::optional<int> Load(const std::filesystem::path& file) override {
    ChunkPtr chunk(sdl::Mixer().Mix_LoadWAV(file.c_str()));
    if (!chunk) return std::nullopt;
    _recordings.push_back(std::move(chunk));
    return static_cast<int>(_recordings.size()) - 1;
  }

  void Play(int sound, float volume, float pitch) override {
    Mix_Chunk* chunk = Variant(sound, pitch);
    if (!chunk) return;
    int voice = sdl::Mixer().Mix_PlayChannel(-1, chunk, 0);
    if (voice >= 0) sdl::Mixer().Mix_Volume(voice, Level(volume));
  }

  void PlayLoop(int sound, float volume) override {
    if (!Valid(sound) || _loops.contains(sound)) return;
    int voice = sdl::Mixer().Mix_PlayChannel(-1, _recordings[sound].get(), -1);
    if (voice < 0) return;
    sdl::Mixer().Mix_Volume(voice, Level(volume));
    _loops[sound] = voice;
  }

  void StopLoop(int sound) override {
    auto it = _loops.find(sound);
    if (it == _loops.end()) return;
    sdl::Mixer().Mix_HaltChannel(it->second);
    _loops.erase(it);
  }

  void SetMuted(bool muted) override { sdl::Mixer().Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME); }

 private:
  bool Valid(int sound) const { return sound >= 0 && static_cast<size_t>(sound) < _recordings.size(); }
  static int Level(float volume) { return static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)); }

  Mix_Chunk* Variant(int sound, float pitch) {
    if (!Valid(sound)) return nullptr;
    int step = static_cast<int>(std::lround((pitch - 1) / kPitchStep));
    if (step == 0) return _recordings[sound].get();
    auto key = std::make_pair(sound, step);
    auto it = _variants.find(key);
    if (it == _variants.end())
      it = _variants.emplace(key, Resampled(*_recordings[sound], 1 + static_cast<float>(step) * kPitchStep)).first;
    return it->second ? it->second.get() : _recordings[sound].get();
  }

  bool _closeOutput;
  std::vector<ChunkPtr> _recordings;
  std::map<std::pair<int, int>, ChunkPtr> _variants;
  std::map<int, int> _loops;  // recording -> the voice that loops it
};

// Closing an output waits for SDL's audio thread to play out two more mixes (about 50 ms): worth
// it on a real output, which plays them, but not on the silent one, which every headless run
// would wait for at exit. So the silent output, once open, stays open until the process ends.
bool g_silentOutputOpen = false;

#ifndef __EMSCRIPTEN__  // a browser plays through its own sound
// The sound library prints its own complaints to standard error when a machine has no sound
// card, before SDL falls back; the fallback is reported by the caller instead.
void QuietSoundLibrary(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/, const char* /*fmt*/,
                       ...) {}
#endif

bool OpenOutput() {
  if (sdl::Sdl().SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  if (sdl::Mixer().Mix_OpenAudio(kRate, AUDIO_S16SYS, kChannels, kChunkSize) == 0) return true;
  sdl::Sdl().SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return false;
}

}  // namespace

bool AttachMixer(AudioService& audio, bool silent) {
  std::string why;
  if (!sdl::OpenMixer(why)) return false;
#ifndef __EMSCRIPTEN__
  // The sound library came with SDL; it is asked for by name, as SDL was.
  if (void* sound = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD))
    if (auto quieten = reinterpret_cast<decltype(&snd_lib_error_set_handler)>(
            dlsym(sound, "snd_lib_error_set_handler")))
      quieten(&QuietSoundLibrary);
#endif
  bool onSilentOutput = silent || g_silentOutputOpen || !OpenOutput();
  if (onSilentOutput && !g_silentOutputOpen) {
    sdl::Sdl().SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (!OpenOutput()) return false;
    g_silentOutputOpen = true;
  }
  sdl::Mixer().Mix_AllocateChannels(kVoices);
  audio.SetDevice(std::make_unique<Mixer>(!onSilentOutput));
  return true;
}

}  // namespace platform
