#pragma once
// GlProgram: one linked GLES 3.0 shader program with its uniform locations looked up once.
// Needs a current GL context for everything but the default constructor.
#include <string>
#include <string_view>

#include <GLES3/gl3.h>

namespace engine::render {

class GlProgram {
 public:
  GlProgram() = default;
  ~GlProgram();
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;
  GlProgram(GlProgram&& other) noexcept;
  GlProgram& operator=(GlProgram&& other) noexcept;

  /// Compiles and links the two stages ("#version 300 es" is put in front of each). False, with
  /// one error line naming `name` and the driver's message, when either fails; the program is
  /// then empty.
  bool Build(std::string_view name, std::string_view vertexSource, std::string_view fragmentSource);
  bool valid() const { return _id != 0; }
  GLuint id() const { return _id; }
  void Use() const { glUseProgram(_id); }
  /// The uniform's location, or -1 when the program has none of that name (setting -1 is a no-op
  /// in GL, so callers need not check).
  GLint Uniform(const char* name) const { return _id != 0 ? glGetUniformLocation(_id, name) : -1; }

 private:
  void Release();
  GLuint _id = 0;
};

}  // namespace engine::render
