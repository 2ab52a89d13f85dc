/*
 * Builds GL programs from pairs of GLSL sources that carry no version line. LinkProgram compiles
 * both stages through CompileShader, which puts the platform's version lines first, and then links
 * them. A failure at either step logs the driver's message and gives 0, with the GL objects made
 * so far deleted.
 */
#include "platform/gl/shader.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

namespace platform::gl {
namespace {

// The one place that names the shading language: the sources are written for both.
#ifdef __EMSCRIPTEN__
constexpr const char* kVersionLines = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
constexpr const char* kVersionLines = "#version 330 core\n";
#endif

unsigned CompileShader(GLenum kind, const char* source, Log& log) {
  GLuint shader = glCreateShader(kind);
  // GL joins the strings in order, and #version has to come before any other statement of the
  // shader.
  const char* parts[] = {kVersionLines, source};
  glShaderSource(shader, 2, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char message[1024] = {};
    glGetShaderInfoLog(shader, sizeof message, nullptr, message);
    log.Error(std::string("GL: a shader does not compile: ") + message);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

unsigned LinkProgram(const char* vertex, const char* fragment, Log& log) {
  GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, log);
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, log);
  // Tested only after both compiles, so one call logs the errors of both stages; deleting 0 does
  // nothing.
  if (!vs || !fs) {
    glDeleteShader(vs);
    glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // An attached shader is only marked here; it goes when the program does.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char message[1024] = {};
    glGetProgramInfoLog(program, sizeof message, nullptr, message);
    log.Error(std::string("GL: shaders do not link: ") + message);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace platform::gl
