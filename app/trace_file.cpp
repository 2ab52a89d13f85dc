#include "app/trace_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "platform/engine.h"

namespace app {

std::string TraceLine(const platform::TraceEvent& event, int64_t frame, double time) {
  nlohmann::ordered_json line;
  line["frame"] = frame;
  // Game time sums float frame times; to the microsecond, frame 3 at 60 fps reads 0.05.
  line["time"] = std::round(time * 1e6) / 1e6;
  line["kind"] = event.kind;
  for (const auto& field : event.fields) {
    const std::string& name = field.first;
    std::visit(
        [&line, &name](const auto& v) {
          if constexpr (std::is_same_v<std::decay_t<decltype(v)>, platform::Vector3>) {
            // To the tenth of a millimetre: a position is read by eye, not to a float's every digit.
            auto rounded = [](float c) { return std::round(static_cast<double>(c) * 1e4) / 1e4; };
            line[name] = {rounded(v.x), rounded(v.y), rounded(v.z)};
          } else if constexpr (std::is_same_v<std::decay_t<decltype(v)>, platform::JsonText>) {
            nlohmann::ordered_json value = nlohmann::ordered_json::parse(v.text, nullptr, false);
            line[name] = value.is_discarded() ? nlohmann::ordered_json(v.text) : value;
          } else {
            line[name] = v;
          }
        },
        field.second);
  }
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
