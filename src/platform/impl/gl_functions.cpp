/*
 * Fills the table of GL entry points through a caller-supplied loader and builds shader programs
 * on top of it. load expands the shared function list into one lookup per entry and stops at the
 * first name the loader cannot resolve. buildProgram compiles both stages with a local helper,
 * binds attribute locations, links, and returns the program, or 0 with the driver's log in the
 * error string. Every failing path deletes the GL objects it created.
 */
#include "platform/impl/gl_functions.h"

#include <vector>

namespace tessaly::gl {

bool load(Functions& functions, ProcLoader loader, std::string& error) {
// Each expansion asks for the name with the gl prefix, so GetString is looked up as "glGetString"
// by literal concatenation; entries loaded before a failure stay filled in.
#define TESSALY_GL_LOAD(type, name)                              \
    functions.name = reinterpret_cast<type>(loader("gl" #name)); \
    if (!functions.name) {                                       \
        error = "OpenGL function gl" #name " is not available";  \
        return false;                                            \
    }
    TESSALY_GL_FUNCTIONS(TESSALY_GL_LOAD)
#undef TESSALY_GL_LOAD
    return true;
}

namespace {

GLuint compile(const Functions& gl, GLenum kind, const char* source, std::string& error) {
    GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    // A nonzero status means success; the caller then owns the shader name.
    if (ok) return shader;
    GLint length = 0;
    gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The buffer is at least one zero-filled char, so log.data() is a terminated string to append
    // even when the driver reports a length of 0.
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1));
    gl.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = std::string("shader compilation failed: ") + log.data();
    gl.DeleteShader(shader);
    return 0;
}

}  // namespace

GLuint buildProgram(const Functions& gl, const char* vertexSource, const char* fragmentSource,
                    std::initializer_list<const char*> attributes, std::string& error) {
    GLuint vertex = compile(gl, GL_VERTEX_SHADER, vertexSource, error);
    if (!vertex) return 0;
    GLuint fragment = compile(gl, GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fragment) {
        gl.DeleteShader(vertex);
        return 0;
    }
    GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    GLuint location = 0;
    // Bindings only take effect at link time, so they must come before LinkProgram; the first name
    // gets location 0.
    for (const char* name : attributes) gl.BindAttribLocation(program, location++, name);
    gl.LinkProgram(program);
    // Attached shaders are only flagged for deletion here and are freed together with the program,
    // so deleting them now is fine on both outcomes.
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint ok = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    GLint length = 0;
    gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1));
    gl.GetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
    error = std::string("shader link failed: ") + log.data();
    gl.DeleteProgram(program);
    return 0;
}

}  // namespace tessaly::gl
