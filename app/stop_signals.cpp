#include "app/stop_signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace app {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void AskToStop(int signal) {
  if (stopSignal != 0) {
    // The run did not stop at the first: the second ends it as it would without this handler.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  stopSignal = signal;
}

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = &AskToStop;
  sigemptyset(&action.sa_mask);
  // Taken over whatever is set, so that a library that installs its own only where none is
  // set leaves these alone.
  for (int signal : {SIGINT, SIGTERM}) sigaction(signal, &action, nullptr);
}

int StopSignal() { return stopSignal; }

}  // namespace app
