#pragma once
// Shader programs from GLSL sources, with the driver's complaints in the log.

#include "platform/log.h"

namespace platform::gl {

/// The linked program, or 0 when a stage does not compile or the stages do not link (the log
/// says why). The sources have no version line: this puts the platform's in front. Needs a
/// current context.
unsigned LinkProgram(const char* vertexSource, const char* fragmentSource, Log& log);

}  // namespace platform::gl
