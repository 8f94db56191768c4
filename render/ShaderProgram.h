#pragma once

#include <string>

namespace bw::render {

// A linked GL program. Owns the GL object; needs the context current on construction and destruction.
class ShaderProgram final {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    /// Compiles `#version 300 es`, then `defines`, then each source; false with `error` holding the
    /// compiler's log and `name`.
    bool build(const std::string& name, const char* vertex, const char* fragment, std::string& error,
               const std::string& defines = "");
    unsigned id() const { return program_; }
    int uniform(const char* name) const;
    void use() const;

private:
    unsigned program_ = 0;
};

} // namespace bw::render
