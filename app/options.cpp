/*
 * Turns the command line into an Options value, or into a reason for refusing it, and holds the
 * help text. ParseOptions goes through the arguments once from left to right and checks each value
 * as it is read. Rules that join several options wait until the loop is over, so the order in
 * which options are given does not matter to them. On a refusal the reason is left in error and no
 * Options are returned, so a half-filled one never reaches the caller.
 */
#include "app/options.h"

#include <cmath>
#include <limits>

#include "platform/chars.h"
#include "platform/time.h"

namespace app {

namespace {

// The whole text has to be used up, not just its start: "12x" stops at the x, short of the end,
// and is refused.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
  auto [end, ec] = platform::FromChars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Two whole numbers joined by one separator, as in "2-5" or "540x960".
bool ParsePair(std::string_view text, char separator, int& first, int& second) {
  // Splits at the first separator and leaves the rest to ParseNumber, which refuses leftovers:
  // "2-5-7" becomes "2" and "5-7", and the second part fails. first may be set even when the
  // result is false.
  const size_t at = text.find(separator);
  return at != std::string_view::npos && ParseNumber(text.substr(0, at), first) &&
         ParseNumber(text.substr(at + 1), second);
}

// The field of an option that takes a file or folder name; null for any other argument.
std::optional<std::filesystem::path>* FileOption(Options& o, std::string_view arg) {
  using Field = std::optional<std::filesystem::path> Options::*;
  // Each row ties an option's name to a member of Options, so another option that takes a file
  // name needs one row here and no branch in ParseOptions.
  static constexpr std::pair<std::string_view, Field> kFileOptions[] = {
      {"--script", &Options::script}, {"--trace", &Options::trace},           {"--prefs", &Options::prefs},
      {"--data", &Options::data},     {"--screenshot", &Options::screenshot}, {"--record", &Options::record},
  };
  // The pointer leads into the caller's own Options and is good only as long as that object lives.
  for (const auto& [name, field] : kFileOptions)
    if (arg == name) return &(o.*field);
  return nullptr;
}

}  // namespace

std::optional<Options> ParseOptions(std::span<const std::string_view> args, std::string& error) {
  // Starts from the defaults of Options. An option given twice keeps its last value: "--level 2
  // --level 3" stores 3.
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // Moves i on to the value, so that the loop does not read it again as an argument of its own.
    // The value is taken as it stands, even if it starts with dashes. An option at the very end,
    // such as a lone "--frames", gets "--frames needs a value".
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 < args.size()) return args[++i];
      error = std::string(arg) + " needs a value";
      return std::nullopt;
    };
    // arg is a copy made before value() moved i, so the message still names the option: "--frames
    // 0" gives "--frames: expected a whole number of frames, 1 or more, found '0'". Returning
    // nullopt lets a caller refuse in one statement.
    auto wrong = [&](std::string_view v, std::string_view expected) {
      error = std::string(arg) + ": expected " + std::string(expected) + ", found '" + std::string(v) + "'";
      return std::nullopt;
    };
    // Help ends the parse at once, so neither the arguments after it nor the combined checks below
    // can refuse it. A mistake in an argument before it is still reported first.
    if (arg == "--help" || arg == "-h") {
      o.command = Options::Command::Help;
      return o;
    } else if (arg == "check" && o.command == Options::Command::Play) {
      // The word is a command only while none has been chosen; in "check check" the second one is
      // the name of a file.
      o.command = Options::Command::Check;
    } else if (o.command == Options::Command::Check && !arg.starts_with("--")) {
      // Arguments that start with "--" fall through to the options below, so "check a.json --data
      // levels" works: value() takes "levels" before this branch could count it as a file.
      o.checkFiles.emplace_back(arg);
    } else if (arg == "docs" && o.command == Options::Command::Play) {
      o.command = Options::Command::Docs;
    } else if (o.command == Options::Command::Docs && !o.docsFile && !arg.starts_with("--")) {
      // One file at most: a second plain word matches no branch and ends as an unknown argument.
      o.docsFile = std::filesystem::path(arg);
    } else if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--frames") {
      auto v = value();
      if (!v) return std::nullopt;
      // 0 has to be refused here because frames == 0 means further down that no count was given.
      if (!ParseNumber(*v, o.frames) || o.frames < 1) return wrong(*v, "a whole number of frames, 1 or more");
    } else if (arg == "--dt") {
      auto v = value();
      if (!v) return std::nullopt;
      float dt = 0;
      // A NaN compares false with both limits and would pass them, hence the isfinite test.
      if (!ParseNumber(*v, dt) || !std::isfinite(dt) || dt < Options::kMinFrameTime ||
          dt > platform::Time::maximumDeltaTime)
        return wrong(*v, "a frame time in seconds, from 0.0001 to 0.333");
      o.dt = dt;
      // The value alone cannot show this, since a given 1/60 looks the same as the default.
      o.dtGiven = true;
    } else if (arg == "--seed") {
      auto v = value();
      if (!v) return std::nullopt;
      uint32_t seed = 0;
      // No range test is needed: the limits in the message are exactly those of uint32_t.
      if (!ParseNumber(*v, seed)) return wrong(*v, "a whole number from 0 to 4294967295");
      o.seed = seed;
    } else if (arg == "--level") {
      auto v = value();
      if (!v) return std::nullopt;
      int level = 0;
      if (!ParseNumber(*v, level) || level < 1) return wrong(*v, "a level number, 1 or more");
      o.level = level;
    } else if (arg == "--station") {
      auto v = value();
      if (!v) return std::nullopt;
      int station = 0;
      // Station 0 is a real choice, so "not given" is an empty optional here and not a zero.
      if (!ParseNumber(*v, station) || station < 0) return wrong(*v, "a station's number, 0 or more");
      o.station = station;
    } else if (arg == "--autoplay") {
      o.autoplay = true;
    } else if (arg == "--ghost-finger") {
      o.ghostFinger = true;
    } else if (arg == "--debug-view") {
      o.debugView = true;
    } else if (arg == "--top-down") {
      // Top-down is a form of the debug view and switches it on, so the headless check below
      // covers both through debugView.
      o.debugView = o.topDown = true;
    } else if (arg == "--watch-data") {
      o.watchData = true;
    } else if (arg == "--levels") {
      auto v = value();
      if (!v) return std::nullopt;
      int first = 0, last = 0;
      // The subtraction comes after the tests for first >= 1 and last >= first, so it cannot
      // overflow. It is one less than the number of levels, hence >=: "1-100000" gives 99999 and
      // passes, "1-100001" gives 100000 and is refused.
      if (!ParsePair(*v, '-', first, last) || first < 1 || last < first || last - first >= Options::kMaxLevels)
        return wrong(*v, "a range of level numbers, A-B with 1 <= A <= B, of at most " +
                             std::to_string(Options::kMaxLevels) + " levels");
      o.firstLevel = first;
      o.lastLevel = last;
    } else if (arg == "--window") {
      auto v = value();
      if (!v) return std::nullopt;
      int width = 0, height = 0;
      auto side = [](int px) { return px >= 16 && px <= 8192; };
      // The sides are looked at only once both numbers have been read: "540x960" passes, "540x"
      // fails in the parse and "540x8" on its height.
      if (!ParsePair(*v, 'x', width, height) || !side(width) || !side(height))
        return wrong(*v, "a size in pixels, WIDTHxHEIGHT, each from 16 to 8192");
      o.windowWidth = width;
      o.windowHeight = height;
    } else if (auto* field = FileOption(o, arg)) {
      auto v = value();
      if (!v) return std::nullopt;
      // An empty path would still fill the optional and count as given in the checks below.
      if (v->empty()) return wrong(*v, "a file name");
      *field = std::filesystem::path(*v);
    } else {
      // Reached by a misspelt option and also by a stray plain word when the command is to play.
      error = "unknown argument '" + std::string(arg) + "'";
      return std::nullopt;
    }
  }
  // Known only after the loop, as the files may follow other options.
  if (o.command == Options::Command::Check && o.checkFiles.empty()) {
    error = "check needs at least one data file";
    return std::nullopt;
  }
  // A first level above 0 is proof that --levels was given, since its branch refuses anything
  // below 1. Tested here, "--levels 1-3 --autoplay" is as good as the other order.
  if (o.firstLevel > 0 && !o.autoplay) {
    error = "--levels goes with --autoplay";
    return std::nullopt;
  }
  if (o.autoplay && o.script) {
    error = "--autoplay and --script both drive the pointer; give one";
    return std::nullopt;
  }
  // A recording's frame times count its frames: a replay is checked once its script is read.
  if (o.command == Options::Command::Play && o.headless && o.frames == 0 && !o.autoplay && !o.script) {
    error = kHeadlessNeedsFrames;
    return std::nullopt;
  }
  // This and the checks that follow hold for playing only; the other commands open no game window.
  // With --headless and neither a frame count, a bot nor a script, the refusal above comes first.
  if (o.command == Options::Command::Play && o.screenshot && o.headless) {
    error = "--screenshot draws in a window; it does not go with --headless";
    return std::nullopt;
  }
  if (o.command == Options::Command::Play && o.debugView && o.headless) {
    // Names --top-down if it was given, as debugView is then set even when --debug-view was not
    // typed.
    error = std::string(o.topDown ? "--top-down" : "--debug-view") +
            " draws in a window; it does not go with --headless";
    return std::nullopt;
  }
  // The picture is the last of N frames, and a run without a count has no such frame to save.
  if (o.command == Options::Command::Play && o.screenshot && o.frames == 0) {
    error = "--screenshot needs --frames N";
    return std::nullopt;
  }
  return o;
}

// The flag wins over everything else; without it a single one of the four others is enough to hide
// the finger. A run with only --record still shows it, while one with --script does not unless
// --ghost-finger is added.
bool ShowsGhostFinger(const Options& o) {
  return o.ghostFinger || (!o.headless && !o.script && !o.autoplay && !o.screenshot);
}

// A const at namespace scope is private to its source file by default. The extern declaration in
// app/options.h, included above, is what lets other files link to this one.
const char* const kHeadlessNeedsFrames =
    "--headless needs --frames N (or --autoplay, which runs until the bot is done, or a script recorded with "
    "--record)";

// The raw string is printed exactly as it stands, spaces and line ends included. Its limits and
// defaults are typed by hand, such as 100000 levels, 0.0001 s and 540x960, so a change to those in
// Options has to be repeated here; only the refusal of --levels builds its number from kMaxLevels.
std::string UsageText() {
  return R"(sling: a one-finger shooting game.

Usage:
  sling [--frames N] [--window WxH] [--script FILE] [--trace FILE] [--prefs FILE]
        [--seed K] [--level K] [--station K] [--data DIR] [--watch-data]
        [--debug-view | --top-down] [--record FILE]
        open the window and play
  sling --screenshot FILE --frames N [--dt S] [--window WxH] [--script FILE]
        [--debug-view | --top-down] [...]
        draw N frames in a window at a fixed frame time and save the last as PNG
  sling --headless --frames N [--dt S] [--script FILE] [--trace FILE]
        [--prefs FILE] [--seed K] [--level K] [--data DIR]
        run without a window, on scripted input
  sling [--verbose] ...
        the terminal also shows the game's plain log lines, which the trace always has
  sling [--headless] --autoplay [--levels A-B] [--frames N] [...]
        the bot plays, in a window or headless, through the pointer alone
  sling [--headless] [--script FILE | --autoplay] --record FILE [...]
        play, and write the run as a script that --script plays again
  sling [--data DIR] check FILE...
        validate data files (scenes, templates, assets) and the layer table they
        are read with; exits 1 on any error
  sling docs [FILE]
        write the reference of the data files' components, records, assets and
        enumerations (fields with type, default, units, limit and meaning;
        operations) as Markdown; with FILE, in place of the part of it that
        this wrote before (`make docs` rewrites docs/data-format.md)
  sling --help

Options:
  --headless      no window, no rendering
  --frames N      frames to run (1 or more); without it the window stays open
                  until it is closed
  --dt S          frame time of every frame, seconds from 0.0001 to 0.333;
                  default 1/60 headless and for screenshots (a window otherwise
                  follows the clock)
  --screenshot FILE  write the last of the N frames as PNG (needs a display;
                  under none, try xvfb-run)
  --window WxH    the window's size in pixels, default 540x960 (portrait);
                  1280x720 shows a wide screen
  --script FILE   timed input, one action a line, "#" starts a comment:
                  "at 0.5 click /UI/StartPanel/Play", "at 1.25 press 540 960",
                  "at 1.3 move 600 960", "at 1.5 release",
                  "at 3 call KorvBaseManager.GetLastLevel false",
                  "at 4 watch /Player position every 30 frames" (a field's value
                  to the trace: an object's position, rotation, localPosition,
                  localRotation, localScale or active, or a component's Type.field;
                  "every N frames", "until SECONDS" read it again)
  --record FILE   write what drives the run (the seed, the level, the screen's
                  size, the pointer, the script's calls and watches, the bot's
                  levels, each frame's time) as a script: with --script FILE the
                  run plays again as it was, to the trace; headless, without
                  --frames, it runs the frames recorded
  --trace FILE    write the run's events as JSON lines (frame, time, kind, ...)
  --prefs FILE    the preferences store (default: $XDG_DATA_HOME/sling/sling.db,
                  else ~/.local/share/sling/sling.db); ":memory:" keeps nothing
  --seed K        seed of the game's random numbers
  --level K       store K as the level to play ("LastLevelIndex") before start-up
  --debug-view    the window (and its screenshots) also draws what the player never
                  sees: walkable surfaces (the rats' green, the walkway blue), links
                  as arrows the ways they go (one way orange, both yellow), link
                  modules (cyan), trigger zones (magenta), the rats' ways (red)
  --top-down      the debug view from straight above the current station's room
                  (the camera no longer follows the aim)
  --watch-data    a level, template or asset file saved during the run is loaded
                  again, and the level in play starts over at its station; a file
                  that fails its checks is reported on screen and in the log, and
                  the last good version plays on
  --station K     every level starts at its station K (counted from 0): the
                  character walks on to it from the stand point of the one before
  --data DIR      a data folder searched before the bundled one, to try levels and
                  assets without touching the game's own files
  --autoplay      the bot plays: it aims at the rats it sees, draws, throws, and
                  presses the panels' buttons; each level's result goes to the log
                  and the trace ("autoplay" events); the run ends when it is done
  --levels A-B    with --autoplay: play levels A to B in turn, at most 100000 of
                  them (past the last level the numbers wrap round to 1); each
                  gets up to five tries; a level that cannot be loaded ends the run
  --ghost-finger  show the first play's lesson on level 1 (a finger that drags,
                  holds and lets go over a rat) in a headless, scripted, bot or
                  screenshot run too, which otherwise never show it

Exit status: 0 when all went well, 1 for errors in the data or during the run
(or a level the bot did not win), 2 for a wrong command line or script, 130 or
143 for a run that SIGINT or SIGTERM stopped (between two frames, after saving).
)";
}

}  // namespace app
