#pragma once

namespace bw::render {

// GLSL ES 3.00 sources. The mesh vertex shader is compiled three ways by prefixing a define:
// lit (none), OUTLINE (inverted hull), DEPTH (shadow map) and PLANAR (flattened onto the ground).
struct ShaderSources {
    static const char* const meshVertex;
    static const char* const meshFragment;
    static const char* const outlineFragment;
    static const char* const depthFragment;
    static const char* const planarFragment;
    static const char* const spriteVertex;
    static const char* const spriteFragment;
};

} // namespace bw::render
