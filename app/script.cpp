#include "app/script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "platform/chars.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/ui.h"

namespace app {

using platform::DataValue;
using platform::Quoted;

namespace {

// Splits a line into words; "quoted text" is one word, "#" outside quotes ends the line.
bool Tokenize(std::string_view line, std::vector<std::pair<std::string, bool>>& words, std::string& error) {
  for (size_t i = 0; i < line.size();) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::string word;
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        word += line[i];
      }
      if (i >= line.size()) {
        error = "a quoted argument is not closed";
        return false;
      }
      ++i;
      words.emplace_back(std::move(word), true);
    } else {
      size_t end = line.find_first_of(" \t\r#", i);
      if (end == std::string_view::npos) end = line.size();
      words.emplace_back(std::string(line.substr(i, end - i)), false);
      i = end;
    }
  }
  return true;
}

bool Number(const std::string& word, double& out) {
  auto [end, ec] = platform::FromChars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

// A word written as a number that the game's float numbers cannot hold: the press, the move
// or the call would get an infinity.
bool BeyondTheGamesNumbers(const std::string& word) {
  double n = 0;
  auto [end, ec] = platform::FromChars(word.data(), word.data() + word.size(), n);
  if (end != word.data() + word.size()) return false;
  return ec == std::errc::result_out_of_range ||
         (ec == std::errc() && std::isfinite(n) && std::fabs(n) > std::numeric_limits<float>::max());
}

DataValue Argument(const std::string& word, bool quoted, int line) {
  double n = 0;
  if (!quoted) {
    if (word == "true" || word == "false") return DataValue::Bool(word == "true", line);
    if (word == "null") return DataValue{};
    if (Number(word, n)) return DataValue::Number(n, line);
  }
  return DataValue::String(word, line);
}

std::string ParseCall(const std::vector<std::pair<std::string, bool>>& words, ScriptAction& action) {
  if (words.size() < 4) return "call needs Type.Operation";
  const std::string& name = words[3].first;
  size_t dot = name.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
    return "call needs Type.Operation, found " + Quoted(name);
  std::string typeName = name.substr(0, dot), opName = name.substr(dot + 1);
  const platform::TypeInfo* type = platform::Registry::Global().Find(typeName);
  if (!type || !type->findFirst) {
    std::vector<std::string> names;
    for (const platform::TypeInfo* t : platform::Registry::Global().all())
      if (t->findFirst) names.push_back(t->name);
    return "unknown component type " + Quoted(typeName) + platform::SuggestName(typeName, names);
  }
  auto candidates = type->FindOperations(opName);
  if (candidates.empty()) {
    std::vector<std::string> names;
    for (const platform::TypeInfo* t = type; t; t = t->base)
      for (const platform::OperationInfo& op : t->operations) names.push_back(op.name);
    return type->name + " has no operation " + Quoted(opName) + platform::SuggestName(opName, names);
  }
  for (size_t i = 4; i < words.size(); ++i)
    action.args.push_back(Argument(words[i].first, words[i].second, action.line));
  for (const platform::OperationInfo* op : candidates) {
    bool fits = op->params.size() == action.args.size();
    for (size_t i = 0; fits && i < action.args.size(); ++i) fits = op->params[i].accepts(action.args[i]);
    if (fits) action.operations.push_back(op);
  }
  if (action.operations.empty()) {
    std::string kinds;
    for (const DataValue& a : action.args) kinds += (kinds.empty() ? "" : ", ") + std::string(a.kindName());
    return name + " takes no such arguments (" + (kinds.empty() ? "none" : kinds) + ")";
  }
  action.type = type;
  return "";
}

std::string ParseLine(std::string_view line, int number, std::optional<ScriptAction>& out) {
  std::vector<std::pair<std::string, bool>> words;
  std::string error;
  if (!Tokenize(line, words, error)) return error;
  if (words.empty()) return "";
  for (const auto& [word, quoted] : words)
    if (!quoted && BeyondTheGamesNumbers(word))
      return Quoted(word) + " is outside the range of the game's numbers (3.4e38 at most, either side of 0)";
  if (words[0].first != "at") return "expected 'at SECONDS ACTION ...', found " + Quoted(words[0].first);
  ScriptAction action;
  action.line = number;
  if (words.size() < 2 || !Number(words[1].first, action.at) || action.at < 0)
    return "expected a time in seconds (0 or more) after 'at'" +
           (words.size() < 2 ? std::string() : ", found " + Quoted(words[1].first));
  if (words.size() < 3) return "expected an action after the time (press, move, release, click, call)";
  const std::string& verb = words[2].first;
  for (size_t i = 2; i < words.size(); ++i) action.text += (i > 2 ? " " : "") + words[i].first;
  auto position = [&](bool optional) -> std::string {
    size_t given = words.size() - 3;
    if (optional && given == 0) return "";
    double x = 0, y = 0;
    if (given != 2 || !Number(words[3].first, x) || !Number(words[4].first, y))
      return verb + " needs x and y in pixels" + (optional ? ", or nothing" : "");
    action.position = platform::Vector2(static_cast<float>(x), static_cast<float>(y));
    return "";
  };
  std::string why;
  if (verb == "press") {
    action.kind = ScriptAction::Kind::Press;
    why = position(false);
  } else if (verb == "move") {
    action.kind = ScriptAction::Kind::Move;
    why = position(false);
  } else if (verb == "release") {
    action.kind = ScriptAction::Kind::Release;
    why = position(true);
  } else if (verb == "click") {
    action.kind = ScriptAction::Kind::Click;
    if (words.size() != 4 || !words[3].first.starts_with('/'))
      why = "click needs the object path of one interface element, like /UI/StartPanel/Play";
    else
      action.path = words[3].first;
  } else if (verb == "call") {
    action.kind = ScriptAction::Kind::Call;
    why = ParseCall(words, action);
  } else {
    why = "unknown action " + Quoted(verb) + " (press, move, release, click, call)";
  }
  if (why.empty()) out = std::move(action);
  return why;
}

// Decodes call arguments against the live scene: object paths name live objects.
class CallContext final : public platform::DecodeContext {
 public:
  explicit CallContext(platform::Engine& engine) : _engine(engine) {}
  void Error(const DataValue&, std::string message) override {
    if (error.empty()) error = std::move(message);
  }
  void ResolveObject(const DataValue& path, std::function<void(platform::GameObject&)> assign) override {
    if (platform::GameObject* object = _engine.scene().Find(path.string))
      assign(*object);
    else
      Error(path, "no object at " + Quoted(path.string));
  }
  std::shared_ptr<const void> LoadAsset(const platform::TypeInfo& type, const DataValue& path) override {
    auto asset = _engine.Service<platform::ResourceLoader>().LoadAsset(type, path.string);
    if (!asset) Error(path, "no " + type.name + " asset at " + Quoted(path.string));
    return asset;
  }
  std::shared_ptr<const platform::Template> LoadTemplate(const DataValue& path) override {
    auto tree = _engine.Service<platform::ResourceLoader>().LoadTemplate(path.string);
    if (!tree) Error(path, "no template at " + Quoted(path.string));
    return tree;
  }
  std::string error;

 private:
  platform::Engine& _engine;
};

// Where a click on the element at an object path lands: the centre of its box as the layout
// places it now. Nullopt, with the reason, when the path names no element that could be clicked.
std::optional<platform::Vector2> ElementCentre(platform::Engine& engine, const std::string& path, std::string& why) {
  platform::GameObject* object = engine.scene().Find(path);
  if (!object) {
    why = "no object at " + Quoted(path);
    return std::nullopt;
  }
  auto* rect = object->GetComponent<platform::UiRect>();
  auto* canvas = object->GetComponentInParent<platform::Canvas>();
  if (!rect || !canvas) {
    why = Quoted(path) + " is not an interface element (it needs a UiRect under a Canvas)";
    return std::nullopt;
  }
  if (!object->activeInHierarchy() || !canvas->isActiveAndEnabled()) {
    why = Quoted(path) + " is not active";
    return std::nullopt;
  }
  engine.Service<platform::UiSystem>().Layout();
  return rect->screenRect().center();
}

// The calls due in a frame, run right after its input.
class DueCalls final : public platform::Subsystem {
 public:
  explicit DueCalls(platform::Engine&) : Subsystem(platform::SubsystemOrder::kScriptCalls) {}
  void AfterInput() override {
    auto now = std::move(calls);
    calls.clear();
    for (auto& call : now) call();
  }
  std::vector<std::function<void()>> calls;
};

}  // namespace

std::optional<Script> ParseScript(std::string_view text, std::string_view file, std::string& error) {
  Script script{std::string(file), {}};
  // Editors that save UTF-8 may start the file with a byte-order mark, as data files may.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int number = 0;
  for (size_t start = 0; start <= text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::optional<ScriptAction> action;
    if (std::string why = ParseLine(text.substr(start, end - start), number + 1, action); !why.empty()) {
      error = std::string(file) + ":" + std::to_string(number + 1) + ": " + why;
      return std::nullopt;
    }
    if (action) script.actions.push_back(std::move(*action));
    start = end + 1;
  }
  std::stable_sort(script.actions.begin(), script.actions.end(),
                   [](const ScriptAction& a, const ScriptAction& b) { return a.at < b.at; });
  return script;
}

std::optional<Script> LoadScript(const std::filesystem::path& file, std::string& error) {
  // A folder opens as a stream too, and reads as an empty script.
  std::error_code ec;
  std::ifstream in;
  if (std::filesystem::is_regular_file(file, ec)) in.open(file, std::ios::binary);
  std::ostringstream text;
  if (in.is_open()) text << in.rdbuf();
  if (!in.is_open() || in.bad()) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  return ParseScript(std::move(text).str(), file.string(), error);
}

ScriptRunner::ScriptRunner(platform::Engine& engine, Script script) : _engine(engine), _script(std::move(script)) {}

ScriptRunner::~ScriptRunner() {
  if (auto* due = _engine.FindService<DueCalls>()) due->calls.clear();
}

void ScriptRunner::RunDue(float upcomingDeltaTime) {
  double by = _engine.time().unscaledTime + std::min(upcomingDeltaTime, platform::Time::maximumDeltaTime) + 1e-6;
  while (_next < _script.actions.size() && _script.actions[_next].at <= by) Run(_script.actions[_next++]);
}

void ScriptRunner::Fail(const ScriptAction& action, const std::string& why) {
  ++_failures;
  _engine.log().Error(_script.file + ":" + std::to_string(action.line) + ": " + platform::Shortened(action.text) +
                      ": " + why);
}

void ScriptRunner::Run(const ScriptAction& action) {
  platform::Input& input = _engine.input();
  switch (action.kind) {
    case ScriptAction::Kind::Press: input.QueuePress(*action.position); return;
    case ScriptAction::Kind::Move: input.QueueMove(*action.position); return;
    case ScriptAction::Kind::Release:
      if (action.position)
        input.QueueRelease(*action.position);
      else
        input.QueueRelease();
      return;
    case ScriptAction::Kind::Click: {
      std::string why;
      auto at = ElementCentre(_engine, action.path, why);
      if (!at) return Fail(action, why);
      input.QueuePress(*at);
      input.QueueRelease(*at);
      return;
    }
    case ScriptAction::Kind::Call:
      _engine.Service<DueCalls>().calls.push_back([this, &action] { Call(action); });
      return;
  }
}

void ScriptRunner::Call(const ScriptAction& action) {
  platform::Object* target = action.type->findFirst(_engine.scene());
  if (!target) return Fail(action, "no active " + action.type->name + " in the scene");
  CallContext ctx(_engine);
  for (const platform::OperationInfo* op : action.operations) {
    std::vector<std::any> args;
    for (const platform::OperationInfo::Param& p : op->params) args.push_back(p.make());
    bool decoded = true;
    for (size_t i = 0; decoded && i < args.size(); ++i) decoded = op->params[i].decode(action.args[i], args[i], ctx);
    if (decoded && ctx.error.empty()) {
      op->invoke(*target, args);
      return;
    }
  }
  Fail(action, ctx.error.empty() ? "the arguments do not fit" : ctx.error);
}

}  // namespace app
