// The audio service: chooses each play's spread, keeps track of loops, records every sound
// in the trace, and hands the rest to the device when there is one.

#include "platform/audio.h"

#include <algorithm>

#include "platform/audio_device.h"
#include "platform/engine.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/trace.h"

namespace platform {

AudioService::AudioService(Engine& engine) : _engine(engine) {}
// Defined here because destroying the unique_ptr needs the full AudioDevice, which the header only
// declares.
AudioService::~AudioService() = default;

// Handles belong to the device that loaded them, so the cache goes with the old device. The loops
// are forgotten too: the next PlayLoop for a clip counts as its first and starts it on the new
// device. Null detaches sound.
void AudioService::SetDevice(std::unique_ptr<AudioDevice> device) {
  _device = std::move(device);
  _clips.clear();
  _loops.clear();
  if (_device) _device->SetMuted(_muted);
}

// Needs a device: callers return before this when there is none.
std::optional<int> AudioService::Loaded(const std::string& clip) {
  if (auto it = _clips.find(clip); it != _clips.end()) return it->second;
  std::optional<int> handle;
  auto file = _engine.Service<ResourceLoader>().LocateFile(clip, ".wav");
  if (!file)
    _engine.log().Warning("sound '" + clip + "': no " + clip + ".wav in the data folders; it stays silent");
  else if (!(handle = _device->Load(*file)))
    _engine.log().Warning("sound '" + clip + "': " + file->string() + " cannot be read; it stays silent");
  // A failure is stored as well, as nullopt, so a missing file is searched for and warned about
  // once and not on each play.
  _clips.emplace(clip, handle);
  return handle;
}

void AudioService::Play(const Sound& sound) { Play(sound, _engine.random()); }

void AudioService::PlayIncidental(const Sound& sound) { Play(sound, _incidental); }

void AudioService::Play(const Sound& sound, Random& random) {
  if (_muted) return;
  ++_played;
  _engine.Service<Trace>().Emit({"sound", {{"name", sound.clip}}});
  // Drawn whether or not anything is heard, so that a run plays the same with or without a mixer.
  const float volume = sound.volume * (1 - random.Range(0.0f, std::clamp(sound.volumeSpread, 0.0f, 1.0f)));
  // The clamp keeps the pitch between 0.5 and 1.5; the default spread of 0.05 gives 0.95 to 1.05.
  const float spread = std::clamp(sound.pitchSpread, 0.0f, 0.5f);
  const float pitch = 1 + random.Range(-spread, spread);
  if (!_device) return;
  if (auto handle = Loaded(sound.clip)) _device->Play(*handle, std::clamp(volume, 0.0f, 1.0f), pitch);
}

// Loops are keyed by clip alone, so two sounds with the same clip share one loop, at the volume of
// the one that started it.
void AudioService::PlayLoop(const Sound& sound) {
  auto [it, started] = _loops.try_emplace(sound.clip, true);
  if (!started) return;
  // A loop started while muted is not traced but is still handed to the device, whose own mute
  // silences it, so it can be heard once unmuted.
  if (!_muted) _engine.Service<Trace>().Emit({"sound", {{"name", sound.clip}, {"loop", true}}});
  if (!_device) return;
  if (auto handle = Loaded(sound.clip)) _device->PlayLoop(*handle, std::clamp(sound.volume, 0.0f, 1.0f));
}

void AudioService::StopLoop(const Sound& sound) {
  // A clip that is not looping is ignored. Starts are not counted, so one stop ends the loop
  // however many calls asked for it.
  if (!_loops.erase(sound.clip) || !_device) return;
  if (auto handle = Loaded(sound.clip)) _device->StopLoop(*handle);
}

void AudioService::SetMuted(bool muted) {
  _muted = muted;
  if (_device) _device->SetMuted(muted);
}

// Warns when sound is unset, because this call was meant to play something; the AudioService
// overloads for a missing sound stay quiet.
void SoundEffect::Play() {
  if (!sound) {
    engine().log().Warning(gameObject().path() + ": SoundEffect has no sound to play");
    return;
  }
  if (loop)
    engine().Service<AudioService>().PlayLoop(*sound);
  else
    engine().Service<AudioService>().Play(*sound);
}

// Only a loop can be stopped; a single play runs to its end. OnDisable may call this with nothing
// started, which StopLoop ignores.
void SoundEffect::Stop() {
  if (sound && loop) engine().Service<AudioService>().StopLoop(*sound);
}

void SoundEffect::OnEnable() {
  if (playOnEnable) Play();
}

void SoundEffect::OnDisable() { Stop(); }

// The limits match the clamps in AudioService::Play, so values within them are used as written.
SLING_ASSET(Sound, Sound) {
  type.Field("clip", &Sound::clip,
             {.meaning =
                  "resource path of the recording without its ending: \"sounds/hit\" is \"<data>/sounds/hit.wav\""})
      .Field("volume", &Sound::volume, {.limit = InRange(0, 1), .meaning = "loudness of a play"})
      .Field("volumeSpread", &Sound::volumeSpread,
             {.limit = InRange(0, 1), .meaning = "each play is up to this share of the volume quieter"})
      .Field("pitchSpread", &Sound::pitchSpread,
             {.limit = InRange(0, 0.5), .meaning = "each play is up to this much higher or lower in pitch"});
}

SLING_COMPONENT(SoundEffect) {
  type.Field("sound", &SoundEffect::sound, {.meaning = "what it plays"})
      .Field("playOnEnable", &SoundEffect::playOnEnable,
             {.meaning = "played when the object becomes active (a blast, a shard burst) rather than on a call"})
      .Field("loop", &SoundEffect::loop,
             {.meaning = "plays over and over while the object is active (an ambient loop)"})
      .Operation("Play", &SoundEffect::Play)
      .Operation("Stop", &SoundEffect::Stop);
}

}  // namespace platform
