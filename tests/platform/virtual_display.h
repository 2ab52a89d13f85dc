#pragma once
// A display for tests that draw in a real window: DISPLAY when set, else an Xvfb of the test
// process's own, registered as a global test environment so that it stops at the end.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace platform::test {

class VirtualDisplay : public ::testing::Environment {
 public:
  /// Empty when a display is there; otherwise why not.
  std::string Ensure() {
    if (const char* display = std::getenv("DISPLAY"); display && *display) return {};
    if (_tried) return _failure;
    _tried = true;
    int fds[2];
    if (pipe(fds) != 0) return _failure = "no pipe for Xvfb";
    _pid = fork();
    if (_pid == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      // -noreset: by default the server resets when its last client leaves, and a window
      // opened during that reset finds no display (tests open several windows in a row).
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1280x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c;
    while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return _failure = "no display: DISPLAY is unset and Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return {};
  }

  void TearDown() override {
    if (_pid > 0) {
      kill(_pid, SIGTERM);
      waitpid(_pid, nullptr, 0);
      _pid = -1;
    }
  }

 private:
  pid_t _pid = -1;
  bool _tried = false;
  std::string _failure;
};

/// Draws with Mesa's software renderer unless the environment says otherwise.
inline void UseSoftwareGl() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0); }

/// The program's display; Ensure() it before opening a window.
inline VirtualDisplay* const display = static_cast<VirtualDisplay*>(
    ::testing::AddGlobalTestEnvironment(new VirtualDisplay));

}  // namespace platform::test
