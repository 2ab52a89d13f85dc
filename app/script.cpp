/*
 * Turns script text into a list of timed actions and carries them out against a running engine.
 * ParseScript sends each line through Tokenize and ParseLine, which resolve type, operation and
 * field names against the registry, so a misspelled name stops the load, while object paths are
 * looked up only when an action runs. ScriptRunner::RunDue then passes the due actions to Run:
 * pointer actions go to the input queue, and calls and watches go to two subsystems that carry
 * them out later in the frame. Those subsystems keep pointers into the runner's action list, so
 * that list must stay unchanged while the runner lives, and its destructor empties theirs.
 */
#include "app/script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "app/recorder.h"
#include "base/game_session.h"
#include "base/names.h"
#include "platform/chars.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/resources.h"
#include "platform/trace.h"
#include "platform/ui.h"

namespace app {

using platform::DataValue;
using platform::Quoted;

namespace {

// Shown in two error messages and checked against nothing, so a new verb needs its name here as
// well as its branch in ParseLine.
constexpr std::string_view kActions = "press, move, release, click, call, watch, screen, level";

// Splits a line into words; "quoted text" is one word, "#" outside quotes ends the line.
bool Tokenize(std::string_view line, std::vector<std::pair<std::string, bool>>& words, std::string& error) {
  // The flag beside each word tells whether it was quoted. Argument needs it to keep "true" in
  // quotes a string, and ActionText to put the quotes back.
  for (size_t i = 0; i < line.size();) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
    } else if (c == '#') {
      break;
    } else if (c == '"') {
      std::string word;
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        // A backslash takes the next character as it stands, so \" gives a quote and \n gives a
        // plain n, not a line break.
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        word += line[i];
      }
      // The loop stops either on the closing quote or past the end; only the second means that the
      // quote was never closed.
      if (i >= line.size()) {
        error = "a quoted argument is not closed";
        return false;
      }
      ++i;
      words.emplace_back(std::move(word), true);
    } else {
      // A "#" ends an unquoted word even without a space before it: 12#note gives 12, and the rest
      // is dropped on the next turn. A quote in the middle of such a word is an ordinary
      // character.
      size_t end = line.find_first_of(" \t\r#", i);
      if (end == std::string_view::npos) end = line.size();
      words.emplace_back(std::string(line.substr(i, end - i)), false);
      i = end;
    }
  }
  return true;
}

// Succeeds only when the whole word is a finite number: 1.5x fails because reading stops at the x,
// and an infinity or NaN fails the last test.
template <class N>
bool Number(const std::string& word, N& out) {
  auto [end, ec] = platform::FromChars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

// A word written as a number that the game's float numbers cannot hold: the press, the move
// or the call would get an infinity.
bool BeyondTheGamesNumbers(const std::string& word) {
  // Read as a double so that a value too big for a float can still be compared: 1e39 is a finite
  // double above the float limit, while 1e400 does not fit even the double and comes back as out
  // of range. Words that are not wholly numbers return false and are left to the parsers.
  double n = 0;
  auto [end, ec] = platform::FromChars(word.data(), word.data() + word.size(), n);
  if (end != word.data() + word.size()) return false;
  return ec == std::errc::result_out_of_range ||
         (ec == std::errc() && std::isfinite(n) && std::fabs(n) > std::numeric_limits<float>::max());
}

// Gives an argument its kind from its spelling: true is a bool, null an empty value, 2.5 a number,
// and whatever remains a string. Quotes turn all of this off, so "2.5" in quotes stays text.
DataValue Argument(const std::string& word, bool quoted, int line) {
  double n = 0;
  if (!quoted) {
    if (word == "true" || word == "false") return DataValue::Bool(word == "true", line);
    if (word == "null") return DataValue{};
    if (Number(word, n)) return DataValue::Number(n, line);
  }
  return DataValue::String(word, line);
}

// Like the other parsers here, returns an empty string on success and the reason otherwise. Words
// 0 to 3 are "at", the time, "call" and Type.Operation, so the arguments start at word 4.
std::string ParseCall(const std::vector<std::pair<std::string, bool>>& words, ScriptAction& action) {
  if (words.size() < 4) return "call needs Type.Operation";
  const std::string& name = words[3].first;
  size_t dot = name.find('.');
  // Refuses a name with nothing on one side of the dot, such as "Pause", ".Pause" or "UIManager.".
  // The split is at the first dot, so a second one would belong to the operation's name.
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
    return "call needs Type.Operation, found " + Quoted(name);
  std::string typeName = name.substr(0, dot), opName = name.substr(dot + 1);
  const platform::TypeInfo* type = platform::Registry::Global().Find(typeName);
  // A type without findFirst is refused because Call uses it to get the target. The suggestions
  // are filtered the same way, so they offer only types that would pass this test.
  if (!type || !type->findFirst) {
    std::vector<std::string> names;
    for (const platform::TypeInfo* t : platform::Registry::Global().all())
      if (t->findFirst) names.push_back(t->name);
    return "unknown component type " + Quoted(typeName) + platform::SuggestName(typeName, names);
  }
  auto candidates = type->FindOperations(opName);
  if (candidates.empty()) {
    std::vector<std::string> names;
    // Goes up through the base types so that inherited operations are suggested too.
    for (const platform::TypeInfo* t = type; t; t = t->base)
      for (const platform::OperationInfo& op : t->operations) names.push_back(op.name);
    return type->name + " has no operation " + Quoted(opName) + platform::SuggestName(opName, names);
  }
  for (size_t i = 4; i < words.size(); ++i)
    action.args.push_back(Argument(words[i].first, words[i].second, action.line));
  // Keeps each overload with the same number of parameters whose every parameter accepts its
  // argument. The count is compared first, which keeps params[i] in range here and again in Call.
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

// An object's own fields that a watch reads, as data files write them; position and rotation
// are where the object is in the world, the local ones relative to its parent.
struct ObjectField {
  std::string_view name;
  // A plain function pointer, which the captureless lambdas below convert to; this lets the table
  // be constexpr and lets WatchedField copy the pointer.
  std::string (*show)(const platform::GameObject&);
};
constexpr ObjectField kObjectFields[] = {
    {"position",
     [](const platform::GameObject& o) { return platform::Codec<platform::Vector3>::Show(o.transform().position()); }},
    {"rotation",
     [](const platform::GameObject& o) {
       return platform::Codec<platform::Quaternion>::Show(o.transform().rotation());
     }},
    {"localPosition",
     [](const platform::GameObject& o) {
       return platform::Codec<platform::Vector3>::Show(o.transform().localPosition());
     }},
    {"localRotation",
     [](const platform::GameObject& o) {
       return platform::Codec<platform::Quaternion>::Show(o.transform().localRotation());
     }},
    {"localScale",
     [](const platform::GameObject& o) {
       return platform::Codec<platform::Vector3>::Show(o.transform().localScale());
     }},
    {"active", [](const platform::GameObject& o) { return platform::Codec<bool>::Show(o.activeInHierarchy()); }},
};

std::string ObjectFieldNames() {
  std::string names;
  for (const ObjectField& f : kObjectFields) names += (names.empty() ? "" : ", ") + std::string(f.name);
  return names;
}

// A name without a dot is one of the object's own fields; with a dot it is Type.field. On success
// either objectField is set or both type and field are, and ScriptRunner::Watch relies on that to
// choose how to read.
std::string ParseWatchedField(const std::string& name, WatchedField& watched) {
  watched.name = name;
  const size_t dot = name.find('.');
  if (dot == std::string::npos) {
    for (const ObjectField& f : kObjectFields)
      if (f.name == name) {
        watched.objectField = f.show;
        return "";
      }
    return "an object has no field " + Quoted(name) + " (" + ObjectFieldNames() + "); a component's is Type.field";
  }
  const std::string typeName = name.substr(0, dot), fieldName = name.substr(dot + 1);
  const platform::TypeInfo* type = platform::Registry::Global().Find(typeName);
  if (!type || type->kind != platform::TypeInfo::Kind::Component) {
    std::vector<std::string> names;
    for (const platform::TypeInfo* t : platform::Registry::Global().all())
      if (t->kind == platform::TypeInfo::Kind::Component) names.push_back(t->name);
    return "unknown component type " + Quoted(typeName) + platform::SuggestName(typeName, names);
  }
  watched.type = type;
  watched.field = type->FindField(fieldName);
  if (!watched.field) {
    std::vector<std::string> names;
    for (const platform::TypeInfo* t = type; t; t = t->base)
      for (const platform::FieldInfo& f : t->fields) names.push_back(f.name);
    return type->name + " has no field " + Quoted(fieldName) + platform::SuggestName(fieldName, names);
  }
  return "";
}

// The two clauses after the field may come in either order, each at most once: a second "every" or
// "until" fails its branch's test and ends in the last error.
std::string ParseWatch(const std::vector<std::pair<std::string, bool>>& words, ScriptAction& action) {
  if (words.size() < 5 || !words[3].first.starts_with('/'))
    return "watch needs an object path and a field, like /Player position or /Path Type.field";
  action.path = words[3].first;
  WatchedField& watched = action.watched;
  if (std::string why = ParseWatchedField(words[4].first, watched); !why.empty()) return why;
  for (size_t i = 5; i < words.size();) {
    const std::string& word = words[i].first;
    double n = 0;
    if (word == "every" && !watched.every) {
      // The floor test refuses 2.5, and the upper bound of 1e9 keeps the cast to int below in
      // range. Zero has to be refused because every == 0 means that the clause was not given.
      if (i + 2 >= words.size() || !Number(words[i + 1].first, n) || n < 1 || n != std::floor(n) || n > 1e9 ||
          (words[i + 2].first != "frames" && words[i + 2].first != "frame"))
        return "expected 'every N frames' with N a whole number, 1 or more";
      watched.every = static_cast<int>(n);
      i += 3;
    } else if (word == "until" && !watched.until) {
      // With "at 4 watch /Player position until 3" the watch would be over before it began, so the
      // line is refused; an end equal to the start is allowed.
      if (i + 1 >= words.size() || !Number(words[i + 1].first, n) || n < action.at)
        return "expected 'until SECONDS', a time no earlier than the watch's own";
      watched.until = n;
      i += 2;
    } else {
      return "after the field, expected 'every N frames' or 'until SECONDS', found " + Quoted(word);
    }
  }
  return "";
}

// A whole number from 1 up, as levels and screen sides are written.
bool Count(const std::string& word, int& out) {
  // Reads an integer directly, so 1080.0 is refused where reading stops at the dot, and a value
  // too large for an int is refused by its error code.
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  return ec == std::errc() && end == word.data() + word.size() && out >= 1;
}

// The lines of a recording that set up the run rather than act in it.
std::string ParseSetting(const std::vector<std::pair<std::string, bool>>& words, Script& script) {
  const std::string& name = words[0].first;
  if (name == "frame-times") {
    // Times are appended, so several frame-times lines, as a recording writes them, join into one
    // list in file order. The line without any times is accepted and adds nothing.
    for (size_t i = 1; i < words.size(); ++i) {
      float dt = 0;
      if (!Number(words[i].first, dt) || dt < 0 || dt > platform::Time::maximumDeltaTime)
        return "frame-times takes frame times in seconds, from 0 to 0.333, found " + Quoted(words[i].first);
      script.frameTimes.push_back(dt);
    }
    return "";
  }
  // The settings below hold one value each, so if a line is repeated the last one in the file
  // counts.
  if (words.size() != 2) return name + " takes one number";
  if (name == "seed") {
    uint32_t seed = 0;
    const std::string& word = words[1].first;
    // Read into an unsigned 32-bit number, so both -1 and 4294967296 are refused instead of
    // wrapping round.
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), seed);
    if (ec != std::errc() || end != word.data() + word.size())
      return "seed takes a whole number from 0 to 4294967295, found " + Quoted(word);
    script.seed = seed;
    return "";
  }
  int number = 0;
  if (name == "station") {
    const std::string& word = words[1].first;
    // Not read with Count, because station 0 is valid and Count starts at 1.
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), number);
    if (ec != std::errc() || end != word.data() + word.size() || number < 0)
      return "station takes a station's number, 0 or more, found " + Quoted(word);
    script.station = number;
    return "";
  }
  if (!Count(words[1].first, number)) return "level takes a level number, 1 or more, found " + Quoted(words[1].first);
  script.level = number;
  return "";
}

// The action as written after its time, quotes and all: a recording writes it out again.
std::string ActionText(const std::vector<std::pair<std::string, bool>>& words) {
  // Starts at word 2, past "at" and the time, because the recorder puts its own time in front.
  // Comments are already gone, and runs of blanks become one space.
  std::string text;
  for (size_t i = 2; i < words.size(); ++i) {
    std::string word = words[i].first;
    if (words[i].second) {
      std::string quoted = "\"";
      // Undoes what Tokenize did: the word a"b is written as "a\"b", which reads back as the same
      // word.
      for (char c : word) quoted += (c == '"' || c == '\\') ? std::string{'\\', c} : std::string{c};
      word = quoted + "\"";
    }
    text += (i > 2 ? " " : "") + word;
  }
  return text;
}

std::string ParseLine(std::string_view line, int number, Script& script) {
  std::vector<std::pair<std::string, bool>> words;
  std::string error;
  if (!Tokenize(line, words, error)) return error;
  // A blank line or one with only a comment has no words and is accepted without adding an action.
  if (words.empty()) return "";
  for (const auto& [word, quoted] : words)
    if (!quoted && BeyondTheGamesNumbers(word))
      return Quoted(word) + " is outside the range of the game's numbers (3.4e38 at most, either side of 0)";
  if (words[0].first == "seed" || words[0].first == "level" || words[0].first == "station" ||
      words[0].first == "frame-times")
    return ParseSetting(words, script);
  if (words[0].first != "at") return "expected 'at SECONDS ACTION ...', found " + Quoted(words[0].first);
  ScriptAction action;
  action.line = number;
  if (words.size() < 2 || !Number(words[1].first, action.at) || action.at < 0)
    return "expected a time in seconds (0 or more) after 'at'" +
           (words.size() < 2 ? std::string() : ", found " + Quoted(words[1].first));
  if (words.size() < 3) return "expected an action after the time (" + std::string(kActions) + ")";
  const std::string verb = words[2].first;
  // Taken before "touch" is removed from the words below, so the text still has it.
  action.text = ActionText(words);
  // A touch press has six words: at, time, press, x, y, touch. Dropping the last leaves the same
  // five as a plain press, which is what position() counts.
  if (verb == "press" && words.size() == 6 && words[5].first == "touch") {
    action.touch = true;
    words.pop_back();
  }
  // Reads the words after the verb as x and y. A release may have none, which leaves
  // action.position empty, and Run then queues the release without a position.
  auto position = [&](bool optional) -> std::string {
    size_t given = words.size() - 3;
    if (optional && given == 0) return "";
    // Read as the float they are, so that a recording's positions come back to the bit.
    float x = 0, y = 0;
    if (given != 2 || !Number(words[3].first, x) || !Number(words[4].first, y))
      return verb + " needs x and y in pixels" + (optional ? ", or nothing" : "");
    action.position = platform::Vector2(x, y);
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
  } else if (verb == "watch") {
    action.kind = ScriptAction::Kind::Watch;
    why = ParseWatch(words, action);
  } else if (verb == "screen") {
    action.kind = ScriptAction::Kind::Screen;
    int width = 0, height = 0;
    if (words.size() != 5 || !Count(words[3].first, width) || !Count(words[4].first, height))
      why = "screen needs a width and a height in pixels, 1 or more";
    // Also runs when the size was refused, which does no harm because an action with a reason in
    // why is never added to the script.
    action.position = platform::Vector2(static_cast<float>(width), static_cast<float>(height));
  } else if (verb == "level") {
    action.kind = ScriptAction::Kind::Level;
    if (words.size() != 4 || !Count(words[3].first, action.level)) why = "level needs a level number, 1 or more";
  } else {
    why = "unknown action " + Quoted(verb) + " (" + std::string(kActions) + ")";
  }
  // The only place where an action joins the script, so the list holds fully parsed actions only.
  if (why.empty()) script.actions.push_back(std::move(action));
  return why;
}

// Decodes call arguments against the live scene: object paths name live objects.
class CallContext final : public platform::DecodeContext {
 public:
  explicit CallContext(platform::Engine& engine) : _engine(engine) {}
  void Error(const DataValue&, std::string message) override {
    // The first reason is kept, since Fail reports a single one for the call.
    if (error.empty()) error = std::move(message);
  }
  // The object is looked up and assigned at once, before decoding goes on, so the path must exist
  // at the moment the call runs.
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
  // The checks go from the object to its UiRect and Canvas and then to whether both are active, so
  // the reason names the first thing that is wrong.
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
  // Layout runs before the box is read, so the click uses the element's place as of this moment.
  engine.Service<platform::UiSystem>().Layout();
  return rect->screenRect().center();
}

// The calls due in a frame, run right after its input.
class DueCalls final : public platform::Subsystem {
 public:
  explicit DueCalls(platform::Engine&) : Subsystem(platform::SubsystemOrder::kScriptCalls) {}
  void AfterInput() override {
    // The list is moved out before it is run, because a call may lead to changes in calls, which
    // would upset the loop. A call added meanwhile waits for the next AfterInput. The clear()
    // gives the moved-from vector a known empty state.
    auto now = std::move(calls);
    calls.clear();
    for (auto& call : now) call();
  }
  std::vector<std::function<void()>> calls;
};

// The watches under way, read at the end of each frame, once its layout is done.
class DueWatches final : public platform::Subsystem {
 public:
  struct Watch {
    // Points into the ScriptRunner's action list and does not own the action.
    const ScriptAction* action;
    // The frame of the first reading, from which "every N" is counted.
    int64_t firstFrame;
  };
  explicit DueWatches(platform::Engine& engine)
      : Subsystem(platform::SubsystemOrder::kScriptWatches), _engine(engine) {}
  void LateUpdate(float) override {
    const platform::Time& time = _engine.time();
    // The predicate does the reading as well as the choice: returning true drops the watch.
    // Because erase_if is walking the vector, read must not add or remove watches.
    std::erase_if(watches, [&](const Watch& w) {
      const WatchedField& watched = w.action->watched;
      // Tested before the reading, so a watch whose time has passed writes nothing more. The slack
      // lets a frame that ends a hair past the limit still count.
      if (watched.until && time.unscaledTime > *watched.until + platform::Time::dueTimeSlack) return true;
      // With firstFrame 241 and every 10 this is true in frames 241, 251 and 261. With every at 0
      // it is true in each frame, which serves "until" on its own.
      const bool due = !watched.every || (time.frameCount - w.firstFrame) % watched.every == 0;
      // A failed reading ends the watch, so a missing object counts as one failure and not as one
      // per frame.
      if (due && !read(*w.action)) return true;
      // Without either clause the watch ends after its one reading; with "every" alone it goes on
      // until the runner is destroyed or a reading fails.
      return !watched.every && !watched.until;
    });
  }
  std::vector<Watch> watches;
  // Set by ScriptRunner::Run before it adds a watch; returns false when there was nothing to read.
  std::function<bool(const ScriptAction&)> read;

 private:
  platform::Engine& _engine;
};

}  // namespace

std::optional<Script> ParseScript(std::string_view text, std::string_view file, std::string& error) {
  Script script;
  script.file = file;
  // Editors that save UTF-8 may start the file with a byte-order mark, as data files may.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  int number = 0;
  // The <= gives the last line its turn even without a newline, and makes an empty text one empty
  // line. On the last turn end is text.size(), so start becomes one more than that and the loop
  // stops.
  for (size_t start = 0; start <= text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (std::string why = ParseLine(text.substr(start, end - start), number + 1, script); !why.empty()) {
      error = std::string(file) + ":" + std::to_string(number + 1) + ": " + why;
      return std::nullopt;
    }
    start = end + 1;
  }
  // RunDue stops at the first action that is not yet due, so the list must be in time order. The
  // sort is stable so that a press and a release written for the same time keep their order.
  std::stable_sort(script.actions.begin(), script.actions.end(),
                   [](const ScriptAction& a, const ScriptAction& b) { return a.at < b.at; });
  return script;
}

std::optional<Script> LoadScript(const std::filesystem::path& file, std::string& error) {
  // A folder opens as a stream too, and reads as an empty script.
  std::error_code ec;
  std::ifstream in;
  // Opened as binary, so a Windows line end leaves its \r in the line, where Tokenize skips it as
  // a blank.
  if (std::filesystem::is_regular_file(file, ec)) in.open(file, std::ios::binary);
  std::ostringstream text;
  if (in.is_open()) text << in.rdbuf();
  // Looks at the input stream only: copying an empty file sets the fail bit on text, not on in, so
  // an empty file is a valid script without actions.
  if (!in.is_open() || in.bad()) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  return ParseScript(std::move(text).str(), file.string(), error);
}

ScriptRunner::ScriptRunner(platform::Engine& engine, Script script) : _engine(engine), _script(std::move(script)) {}

// Queued calls hold this runner and watches point at its actions, so both must go before the
// members do. The lists are emptied whole, so they serve one runner at a time.
ScriptRunner::~ScriptRunner() {
  if (auto* due = _engine.FindService<DueCalls>()) due->calls.clear();
  if (auto* due = _engine.FindService<DueWatches>()) due->watches.clear();
}

void ScriptRunner::RunDue(float upcomingDeltaTime) {
  // The time at which the coming frame ends, with its length capped at the maximum, plus a margin
  // for rounding. At 1.0 s with a frame of 0.02 s this is 1.020001: an action at 1.02 runs now and
  // one at 1.03 waits. _next moves on before Run starts, so a failed action is not tried again.
  double by = _engine.time().unscaledTime + std::min(upcomingDeltaTime, platform::Time::maximumDeltaTime) + 1e-6;
  while (_next < _script.actions.size() && _script.actions[_next].at <= by) Run(_script.actions[_next++]);
}

void ScriptRunner::Fail(const ScriptAction& action, const std::string& why) {
  ++_failures;
  _engine.log().Error(_script.file + ":" + std::to_string(action.line) + ": " + platform::Shortened(action.text) +
                      ": " + why);
}

// Recorder::Open reads the stored number under this same key, so a level chosen before a recording
// starts ends up in its "level" line.
void ChooseLevel(platform::Engine& engine, int level) {
  GameSession::Of(engine).currentLevelIndex = level;
  engine.Service<platform::PrefsStore>().SetInt(names::pref::kLastLevelIndex, level);
}

// Noting a pointer action or a screen size would put it in the recording twice, since
// Recorder::Frame writes those from the input itself. The other actions are noted before they are
// carried out, so a call that then fails is recorded too.
void ScriptRunner::Run(const ScriptAction& action) {
  platform::Input& input = _engine.input();
  // The pointer's actions reach the recording as the input that they queue.
  if (_recorder && action.kind != ScriptAction::Kind::Press && action.kind != ScriptAction::Kind::Move &&
      action.kind != ScriptAction::Kind::Release && action.kind != ScriptAction::Kind::Click &&
      action.kind != ScriptAction::Kind::Screen)
    _recorder->Note(action.text);
  switch (action.kind) {
    case ScriptAction::Kind::Press: input.QueuePress(*action.position, action.touch); return;
    case ScriptAction::Kind::Move: input.QueueMove(*action.position); return;
    case ScriptAction::Kind::Release:
      if (action.position)
        input.QueueRelease(*action.position);
      else
        input.QueueRelease();
      return;
    case ScriptAction::Kind::Click: {
      std::string why;
      // The centre is worked out now, before the frame, and both halves of the click are queued
      // for the same frame. A failed click queues nothing.
      auto at = ElementCentre(_engine, action.path, why);
      if (!at) return Fail(action, why);
      input.QueuePress(*at);
      input.QueueRelease(*at);
      return;
    }
    case ScriptAction::Kind::Call:
      // Only queued here; DueCalls runs it after the frame's input. The reference stays valid
      // because the action lives in _script, which is not changed after construction.
      _engine.Service<DueCalls>().calls.push_back([this, &action] { Call(action); });
      return;
    case ScriptAction::Kind::Watch: {
      auto& due = _engine.Service<DueWatches>();
      due.read = [this](const ScriptAction& watch) { return Watch(watch); };
      // RunDue comes before Step, so the coming frame is one past the current count: at frame 240
      // the first reading is due in 241.
      due.watches.push_back({&action, _engine.time().frameCount + 1});
      return;
    }
    // Takes effect at once instead of going through the input queue.
    case ScriptAction::Kind::Screen: input.screenSize = *action.position; return;
    case ScriptAction::Kind::Level: ChooseLevel(_engine, action.level); return;
  }
}

bool ScriptRunner::Watch(const ScriptAction& action) {
  // Looked up afresh for each reading, so a watch over many frames never holds on to an object
  // that has since been destroyed.
  platform::GameObject* object = _engine.scene().Find(action.path);
  if (!object) {
    Fail(action, "no object at " + Quoted(action.path));
    return false;
  }
  const WatchedField& watched = action.watched;
  std::string value;
  // An object field's text must not be empty: the fallback below reads watched.field, which is
  // null for such a watch.
  if (watched.objectField) {
    value = watched.objectField(*object);
  } else {
    const auto* component = dynamic_cast<const platform::Component*>(watched.type->targetOn(*object));
    if (!component) {
      Fail(action, Quoted(action.path) + " has no " + watched.type->name);
      return false;
    }
    value = watched.field->show(component);
  }
  // References, records and hooks have no value a data file writes: their type stands in.
  platform::TraceEvent::Value written = value.empty() ? platform::TraceEvent::Value(watched.field->typeName())
                                                      : platform::TraceEvent::Value(platform::JsonText{value});
  _engine.Service<platform::Trace>().Emit(
      {"value", {{"path", action.path}, {"field", watched.name}, {"value", std::move(written)}}});
  return true;
}

void ScriptRunner::Call(const ScriptAction& action) {
  // The target is sought when the call runs, not when the script is read, so an object that
  // appeared during the run can be called.
  platform::Object* target = action.type->findFirst(_engine.scene());
  if (!target) return Fail(action, "no active " + action.type->name + " in the scene");
  CallContext ctx(_engine);
  for (const platform::OperationInfo* op : action.operations) {
    std::vector<std::any> args;
    // Makes one holder for each parameter, which decode then fills. ParseCall kept only overloads
    // with as many parameters as there are arguments, so action.args[i] is in range.
    for (const platform::OperationInfo::Param& p : op->params) args.push_back(p.make());
    bool decoded = true;
    for (size_t i = 0; decoded && i < args.size(); ++i) decoded = op->params[i].decode(action.args[i], args[i], ctx);
    // A decoder can return false or report through ctx, as a path without an object does, so both
    // are checked. Nothing is invoked until every argument has been decoded.
    if (decoded && ctx.error.empty()) {
      op->invoke(*target, args);
      return;
    }
  }
  Fail(action, ctx.error.empty() ? "the arguments do not fit" : ctx.error);
}

}  // namespace app
