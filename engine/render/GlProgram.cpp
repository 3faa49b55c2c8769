#include "engine/render/GlProgram.h"

#include <utility>

#include "engine/core/Log.h"

namespace engine::render {
namespace {

GLuint CompileStage(GLenum stage, std::string_view source, std::string_view name) {
  const std::string text = "#version 300 es\n" + std::string(source);
  const GLuint shader = glCreateShader(stage);
  const char* ptr = text.c_str();
  glShaderSource(shader, 1, &ptr, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  char message[1024] = {};
  glGetShaderInfoLog(shader, sizeof message, nullptr, message);
  Log::Error("Shader " + std::string(name) +
             (stage == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
             " does not compile: " + message);
  glDeleteShader(shader);
  return 0;
}

}  // namespace

GlProgram::~GlProgram() {
  Release();
}

GlProgram::GlProgram(GlProgram&& other) noexcept : _id(std::exchange(other._id, 0)) {}

GlProgram& GlProgram::operator=(GlProgram&& other) noexcept {
  if (this != &other) {
    Release();
    _id = std::exchange(other._id, 0);
  }
  return *this;
}

void GlProgram::Release() {
  if (_id != 0) glDeleteProgram(_id);
  _id = 0;
}

bool GlProgram::Build(std::string_view name, std::string_view vertexSource,
                      std::string_view fragmentSource) {
  Release();
  const GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexSource, name);
  const GLuint fs = vs != 0 ? CompileStage(GL_FRAGMENT_SHADER, fragmentSource, name) : 0;
  if (fs == 0) {
    if (vs != 0) glDeleteShader(vs);
    return false;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    char message[1024] = {};
    glGetProgramInfoLog(program, sizeof message, nullptr, message);
    Log::Error("Shader " + std::string(name) + " does not link: " + message);
    glDeleteProgram(program);
    return false;
  }
  _id = program;
  return true;
}

}  // namespace engine::render
