#include "app/trace_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/engine.h"

namespace app {

std::string TraceLine(const platform::TraceEvent& event, int64_t frame, double time) {
  nlohmann::ordered_json line;
  line["frame"] = frame;
  // Game time sums float frame times; to the microsecond, frame 3 at 60 fps reads 0.05.
  line["time"] = std::round(time * 1e6) / 1e6;
  line["kind"] = event.kind;
  for (const auto& field : event.fields)
    std::visit([&line, &field](const auto& v) { line[field.first] = v; }, field.second);
  // Text from the game may hold anything; broken UTF-8 must not lose the line.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::unique_ptr<TraceFile> TraceFile::Open(platform::Engine& engine, const std::filesystem::path& file,
                                           std::string& error) {
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (!out) {
    error = file.string() + ": cannot be written (" + std::strerror(errno) + ")";
    return nullptr;
  }
  return std::unique_ptr<TraceFile>(new TraceFile(engine, out));
}

TraceFile::TraceFile(platform::Engine& engine, std::FILE* out) : _engine(engine), _out(out) {
  _listener = engine.Service<platform::Trace>().AddListener([this](const platform::TraceEvent& event) {
    std::string line = TraceLine(event, _engine.time().frameCount, _engine.time().time);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), _out);
    std::fflush(_out);
  });
}

TraceFile::~TraceFile() {
  _listener.reset();
  std::fclose(_out);
}

}  // namespace app
