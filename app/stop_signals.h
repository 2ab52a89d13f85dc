#pragma once
// SIGINT and SIGTERM end a run between two frames, so that it shuts down as after its last
// frame: the store closed, the trace whole. A second one ends the process at once.

namespace app {

/// Catches SIGINT and SIGTERM from now on, before the sound or window libraries would turn them
/// into events of their own.
void CatchStopSignals();
/// The signal that asked the run to stop, or 0.
int StopSignal();

}  // namespace app
