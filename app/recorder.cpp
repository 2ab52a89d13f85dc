#include "app/recorder.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

#include "base/names.h"
#include "platform/engine.h"
#include "platform/prefs.h"

namespace app {

namespace {
// Frame times a line: short enough to read, long enough that an hour is not a million lines.
constexpr size_t kFrameTimesPerLine = 12;
}  // namespace

std::unique_ptr<Recorder> Recorder::Open(platform::Engine& engine, const std::filesystem::path& file, uint32_t seed,
                                         std::optional<int> station, std::string& error) {
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (!out) {
    error = file.string() + ": cannot be written (" + std::strerror(errno) + ")";
    return nullptr;
  }
  std::unique_ptr<Recorder> recorder(new Recorder(engine, out));
  recorder->Write("# A run recorded by sling --record: --script plays it again.");
  recorder->Write(fmt::format("seed {}", seed));
  // The level the menu starts comes from the preferences, which the replay may not share.
  const platform::PrefsStore& prefs = engine.Service<platform::PrefsStore>();
  if (prefs.HasKey(names::pref::kLastLevelIndex))
    recorder->Write(fmt::format("level {}", prefs.GetInt(names::pref::kLastLevelIndex)));
  if (station) recorder->Write(fmt::format("station {}", *station));
  return recorder;
}

Recorder::Recorder(platform::Engine& engine, std::FILE* out)
    : _engine(engine),
      _out(out),
      _listener(
          engine.input().AddFrameListener([this](std::span<const platform::Input::Event> events) { Frame(events); })) {}

Recorder::~Recorder() {
  _listener.reset();
  WriteFrameTimes();
  std::fclose(_out);
}

void Recorder::Note(std::string action) { _notes.push_back(std::move(action)); }

void Recorder::Frame(std::span<const platform::Input::Event> events) {
  const platform::Time& time = _engine.time();
  // The replay carries out an action in the frame that reaches its time: the middle of this
  // one is past the end of the last.
  const std::string at = fmt::format("at {} ", time.unscaledTime - time.unscaledDeltaTime / 2);
  if (const platform::Vector2 screen = _engine.input().screenSize; screen != _screen) {
    _screen = screen;
    Write(at + fmt::format("screen {} {}", screen.x, screen.y));
  }
  for (const std::string& note : _notes) Write(at + note);
  _notes.clear();
  using Kind = platform::Input::Event::Kind;
  for (const platform::Input::Event& e : events) {
    const std::string where = e.hasPosition ? fmt::format(" {} {}", e.position.x, e.position.y) : "";
    switch (e.kind) {
      case Kind::Press: Write(at + "press" + where + (e.touch ? " touch" : "")); break;
      case Kind::Move: Write(at + "move" + where); break;
      case Kind::Release: Write(at + "release" + where); break;
    }
  }
  _frameTimes.push_back(time.unscaledDeltaTime);
  if (_frameTimes.size() == kFrameTimesPerLine) WriteFrameTimes();
}

void Recorder::WriteFrameTimes() {
  if (_frameTimes.empty()) return;
  std::string line = "frame-times";
  for (float dt : _frameTimes) line += fmt::format(" {}", dt);
  _frameTimes.clear();
  Write(line);
}

void Recorder::Write(const std::string& line) {
  std::fputs(line.c_str(), _out);
  std::fputc('\n', _out);
  // A run that dies still leaves what it recorded up to there.
  std::fflush(_out);
}

}  // namespace app
