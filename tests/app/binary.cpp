/*
 * Runs the sling binary as a child process through a shell and reads back what it leaves: an exit
 * status, its standard error and a trace with one JSON value per line. Run and Play block until
 * the child ends. Start returns at once with a process id, which Await must later collect, and
 * AwaitTraced can poll the trace in between. Files go into the fixture's folder, which the
 * constructor makes and the destructor deletes.
 */
#include "tests/app/binary.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace app_test {

std::vector<nlohmann::json> TraceEvents(const fs::path& trace) {
  std::vector<nlohmann::json> events;
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) events.push_back(nlohmann::json::parse(line));
  return events;
}

// The process id and the test's name together keep apart the folders of tests that run at the same
// time.
Binary::Binary()
    : folder(fs::path(::testing::TempDir()) / ("sling_app_" + std::to_string(::getpid()) + "_" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
  fs::create_directories(folder);
}

Binary::~Binary() { fs::remove_all(folder); }

int Binary::Run(const std::string& args, std::string& err, const std::string& environment) {
  fs::path errFile = folder / "stderr.txt";
  std::string command = "cd " + folder.string() + " && " + (environment.empty() ? "" : "env " + environment + " ") +
                        SLING_BINARY + " " + args + " 2>" + errFile.string() + " >/dev/null";
  int status = std::system(command.c_str());
  std::ifstream in(errFile);
  err.assign(std::istreambuf_iterator<char>(in), {});
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t Binary::Start(const std::string& args, const std::string& err) {
  // exec makes sling take the shell's place, so the process id returned is sling's own and Await's
  // SIGKILL reaches it.
  std::string command = "cd " + folder.string() + " && exec " + SLING_BINARY + " " + args + " 2>" + err + " >/dev/null";
  pid_t run = fork();
  if (run == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit leaves out the exit handlers and buffered output the
    // child copied from the test process.
    _exit(127);
  }
  return run;
}

int Binary::Await(pid_t run, std::chrono::milliseconds within) {
  auto deadline = std::chrono::steady_clock::now() + within;
  int status = 0;
  while (waitpid(run, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(run, SIGKILL);
      // Collects the killed child, which would otherwise stay as a zombie.
      waitpid(run, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Binary::AwaitTraced(const fs::path& trace, const std::string& text) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // Reopened on each pass, so a line that was half written at one look is read whole at the
    // next.
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line);)
      if (line.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

fs::path Binary::Script(const std::string& text, const std::string& name) {
  fs::path file = folder / name;
  std::ofstream(file) << text;
  return file;
}

std::vector<nlohmann::json> Binary::Play(const std::string& script, int frames) {
  fs::path trace = folder / "t.jsonl";
  std::string err;
  EXPECT_EQ(Run("--headless --frames " + std::to_string(frames) + " --prefs :memory: --script " +
                    Script(script).string() + " --trace " + trace.string(),
                err),
            0)
      << err;
  return TraceEvents(trace);
}

}  // namespace app_test
