/*
 * Compiles a vertex and a fragment source under a common header, links them, and keeps the
 * resulting GL program until the object is destroyed. Failures come back as false with a text that
 * names the program and the stage, and the shaders made on the way are deleted on every path.
 */
#include "render/ShaderProgram.h"

#include <GLES3/gl3.h>

#include <vector>

namespace bw::render {

namespace {

// Returns 0 on failure, which GL never uses for a real shader, and fills `log` in that case only.
GLuint compile(GLenum type, const std::string& source, std::string& log) {
    const GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (ok == 0) {
        GLint length = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
        // The extra zeroed byte keeps the text terminated even when GL reports a log length of 0.
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        glGetShaderInfoLog(s, length, nullptr, buffer.data());
        log = buffer.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

ShaderProgram::~ShaderProgram() {
    if (program_ != 0) glDeleteProgram(program_);
}

bool ShaderProgram::build(const std::string& name, const char* vertex, const char* fragment, std::string& error,
                          const std::string& defines) {
    // GLSL ES requires the version directive at the very start, so the sources must not carry
    // their own and the defines come after it.
    const std::string header = "#version 300 es\n" + defines;
    std::string log;
    const GLuint vs = compile(GL_VERTEX_SHADER, header + vertex, log);
    if (vs == 0) {
        error = "shader " + name + " (vertex): " + log;
        return false;
    }
    const GLuint fs = compile(GL_FRAGMENT_SHADER, header + fragment, log);
    if (fs == 0) {
        glDeleteShader(vs);
        error = "shader " + name + " (fragment): " + log;
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // The shaders are still attached, so this only marks them; GL frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (ok == 0) {
        GLint length = 0;
        glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
        glGetProgramInfoLog(program_, length, nullptr, buffer.data());
        error = "shader " + name + " (link): " + buffer.data();
        glDeleteProgram(program_);
        program_ = 0;
        return false;
    }
    return true;
}

// Gives -1 for a name the linked program doesn't use. GL ignores uniform writes to -1, so variants
// that lack a uniform need no special case.
int ShaderProgram::uniform(const char* name) const {
    return glGetUniformLocation(program_, name);
}

void ShaderProgram::use() const {
    glUseProgram(program_);
}

} // namespace bw::render
