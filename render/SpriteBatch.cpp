/*
 * Collects quads on the CPU and draws them with as few calls as their modes allow. The adding
 * methods append four vertices and one mode per quad, groupByMode may then reorder a range, upload
 * copies the vertices to the GPU, and draw issues ranges of them. The vertex and mode lists must
 * stay in step, since draw reads modes to choose programs and uses quad numbers as offsets into
 * the index buffer. init must succeed before upload or draw, and changes made after upload need
 * another upload to be seen.
 */
#include "render/SpriteBatch.h"

#include "render/ShaderSources.h"

#include <GLES3/gl3.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstddef>
#include <string>

namespace bw::render {

namespace {
// Clamps first, as a value out of range would not fit a byte. The conversion cuts off fractions,
// so adding 0.5 rounds: 0.5 becomes 128.
glm::u8vec4 toBytes(glm::vec4 c) {
    return glm::u8vec4(glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f)) * 255.0f + 0.5f);
}
} // namespace

// Needs the GL context to be current. The textures are not deleted here; they belong to the
// caller.
SpriteBatch::~SpriteBatch() {
    if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
    if (vbo_ != 0) glDeleteBuffers(1, &vbo_);
    if (ibo_ != 0) glDeleteBuffers(1, &ibo_);
}

// Stops at the first program that fails to build and returns false, before any buffer is created.
bool SpriteBatch::init(std::string& error, bool splitByMode) {
    splitByMode_ = splitByMode;
    // Split, it builds indices 0 to 5: one program per mode and the shared one. Otherwise the loop
    // starts at 5 and builds only the shared one.
    for (int mode = splitByMode ? 0 : modeCount; mode <= modeCount; ++mode) {
        ShaderProgram& program = programs_[mode];
        // The shared program gets MODE -1, which matches no value of the enum.
        const int define = mode == modeCount ? -1 : mode;
        if (!program.build("sprite", ShaderSources::spriteVertex, ShaderSources::spriteFragment, error,
                           "#define MODE " + std::to_string(define) + "\n"))
            return false;
        // glUniform calls act on the program in use, so this comes first. The units 0, 1 and 2 set
        // below are the order in which draw binds textures_.
        program.use();
        glUniform1i(program.uniform("uFont"), 0);
        glUniform1i(program.uniform("uSprites"), 1);
        glUniform1i(program.uniform("uIcons"), 2);
        viewProjLocations_[mode] = program.uniform("uViewProj");
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // The vertex array records this binding, so it is made while vao_ is bound. The vertex buffer
    // is instead recorded by each glVertexAttribPointer call and must be bound before those.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(2);
    // GL_TRUE makes the shader see bytes 0 to 255 as 0 to 1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, shape)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, params)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(Vertex, color2)));
    glBindVertexArray(0);
    return true;
}

void SpriteBatch::setTextures(unsigned font, unsigned sprites, unsigned icons) {
    textures_[0] = font;
    textures_[1] = sprites;
    textures_[2] = icons;
}

void SpriteBatch::push(const glm::vec3 (&c)[4], glm::vec4 uv, glm::vec4 color, glm::vec4 shapeHalf, glm::vec4 params,
                       glm::vec4 color2) {
    // Same corner order as the positions: top-left, top-right, bottom-right, bottom-left. The
    // signs below follow it, with y negative at the top.
    const glm::vec2 uvs[4] = {{uv.x, uv.y}, {uv.z, uv.y}, {uv.z, uv.w}, {uv.x, uv.w}};
    const glm::vec2 signs[4] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    const glm::u8vec4 c1 = toBytes(color), c2 = toBytes(color2);
    // params.x carries the mode to the shader as a float, and the same value is kept here for
    // grouping and drawing.
    modes_.push_back(static_cast<Mode>(static_cast<int>(params.x)));
    for (int i = 0; i < 4; ++i) {
        // shape holds the corner's offset from the centre, then the half size: a half size of (40,
        // 10) gives (-40, -10, 40, 10) at the top-left.
        vertices_.push_back(
            {c[i], uvs[i], c1, glm::vec4(signs[i] * glm::vec2(shapeHalf), shapeHalf.x, shapeHalf.y), params, c2});
    }
}

void SpriteBatch::solid(const glm::vec3 (&corners)[4], glm::vec4 color, glm::vec2 halfSize, float radius, float border,
                        glm::vec4 borderColor) {
    // The whole quad is its own only piece: its corners lie half its size from its centre.
    const glm::vec2 offsets[4] = {-halfSize, {halfSize.x, -halfSize.y}, halfSize, {-halfSize.x, halfSize.y}};
    solidPart(corners, offsets, color, halfSize, radius, border, borderColor);
}

void SpriteBatch::solidPart(const glm::vec3 (&corners)[4], const glm::vec2 (&offsets)[4], glm::vec4 color,
                            glm::vec2 halfSize, float radius, float border, glm::vec4 borderColor) {
    const glm::u8vec4 c1 = toBytes(color), c2 = toBytes(borderColor);
    // The radius cannot exceed the shorter half side: 25 on a half size of (40, 10) becomes 10,
    // which gives round ends.
    const glm::vec4 params(static_cast<float>(Mode::Solid), glm::min(radius, glm::min(halfSize.x, halfSize.y)), border,
                           0.0f);
    modes_.push_back(Mode::Solid);
    for (int i = 0; i < 4; ++i)
        vertices_.push_back({corners[i], glm::vec2(0.0f), c1, glm::vec4(offsets[i], halfSize), params, c2});
}

void SpriteBatch::fill(const glm::vec3 (&corners)[4], glm::vec4 color, glm::vec2 halfSize) {
    // The one program for every mode has no fill of its own: there the solid quad's distances cover it.
    if (!splitByMode_) {
        solid(corners, color, halfSize, 0.0f, 0.0f, glm::vec4(0.0f));
        return;
    }
    push(corners, glm::vec4(0.0f), color, glm::vec4(halfSize, 0.0f, 0.0f),
         glm::vec4(static_cast<float>(Mode::Fill), 0.0f, 0.0f, 0.0f), glm::vec4(0.0f));
}

void SpriteBatch::textured(const glm::vec3 (&corners)[4], glm::vec4 uv, glm::vec4 color, Mode mode, bool additive) {
    // The last component of params is the additive flag here, while glyph puts its outline there.
    push(corners, uv, color, glm::vec4(1.0f), glm::vec4(static_cast<float>(mode), 0.0f, 0.0f, additive ? 1.0f : 0.0f),
         glm::vec4(0.0f));
}

void SpriteBatch::glyph(const glm::vec3 (&corners)[4], glm::vec4 uv, glm::vec4 color, glm::vec4 outlineColor,
                        float outline) {
    push(corners, uv, color, glm::vec4(1.0f), glm::vec4(static_cast<float>(Mode::Text), 0.0f, 0.0f, outline),
         outlineColor);
}

// Builds runs of one mode and lists their quads run by run. For text, sprite, text with boxes
// apart the order is 0, 2, 1; if the last text overlaps the sprite it stays 0, 1, 2.
std::vector<std::uint32_t> SpriteBatch::modeGroupedOrder(const std::vector<glm::vec4>& boxes,
                                                         const std::vector<Mode>& modes) {
    struct Run {
        Mode mode;
        glm::vec4 box; // around its quads
        std::vector<std::uint32_t> quads;
    };
    const auto overlap = [](const glm::vec4& a, const glm::vec4& b) {
        // Strict comparisons, so boxes that only share an edge do not count as overlapping.
        return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w;
    };
    std::vector<Run> runs;
    for (std::uint32_t q = 0; q < boxes.size(); ++q) {
        const glm::vec4& b = boxes[q];
        Run* target = nullptr;
        // Back over the runs drawn after the last one of this mode: none may overlap the quad.
        for (std::size_t r = runs.size(); r-- > 0;) {
            // Checked before the overlap test: a quad may overlap its own mode's run, because it
            // is appended after those quads and still draws over them.
            if (runs[r].mode == modes[q]) {
                target = &runs[r];
                break;
            }
            // Tests the box around the whole run, so a quad in a gap between its quads also stops
            // the search. That can cost a draw call but never changes the picture.
            if (overlap(runs[r].box, b)) break;
        }
        if (target == nullptr) {
            runs.push_back({modes[q], b, {}});
            // This pointer holds only until runs grows again, so it is not kept beyond this pass
            // of the loop.
            target = &runs.back();
        }
        target->quads.push_back(q);
        target->box = glm::vec4(glm::min(glm::vec2(target->box), glm::vec2(b)),
                                glm::max(glm::vec2(target->box.z, target->box.w), glm::vec2(b.z, b.w)));
    }
    std::vector<std::uint32_t> order;
    order.reserve(boxes.size());
    for (const Run& run : runs) order.insert(order.end(), run.quads.begin(), run.quads.end());
    return order;
}

void SpriteBatch::groupByMode(std::size_t firstQuad, std::size_t count) {
    // Cuts the range to the quads present without unsigned wraparound: of 10 quads, a range of 5
    // from 8 becomes 2, and any range from 12 becomes 0.
    count = std::min(count, quadCount() - std::min(firstQuad, quadCount()));
    // Two quads cannot gain: they are either one run already or two different modes.
    if (count < 3) return;
    boxes_.clear();
    rangeModes_.clear();
    for (std::size_t q = firstQuad; q < firstQuad + count; ++q) {
        // Only x and y are compared, so the positions must already be in a flat screen space for
        // the overlap test to hold.
        glm::vec2 lo(vertices_[q * 4].position), hi = lo;
        for (std::size_t v = 1; v < 4; ++v) {
            lo = glm::min(lo, glm::vec2(vertices_[q * 4 + v].position));
            hi = glm::max(hi, glm::vec2(vertices_[q * 4 + v].position));
        }
        boxes_.emplace_back(lo, hi);
        rangeModes_.push_back(modes_[q]);
    }
    const std::vector<std::uint32_t> order = modeGroupedOrder(boxes_, rangeModes_);
    // Vertices are gathered in scratch and copied back afterwards, since moving them in place
    // would overwrite quads still to be read. modes_ can be written directly because rangeModes_
    // holds a copy.
    reordered_.clear();
    for (std::size_t i = 0; i < order.size(); ++i) {
        const std::size_t from = firstQuad + order[i];
        reordered_.insert(reordered_.end(), vertices_.begin() + static_cast<std::ptrdiff_t>(from * 4),
                          vertices_.begin() + static_cast<std::ptrdiff_t>(from * 4 + 4));
        modes_[firstQuad + i] = rangeModes_[order[i]];
    }
    std::copy(reordered_.begin(), reordered_.end(), vertices_.begin() + static_cast<std::ptrdiff_t>(firstQuad * 4));
}

void SpriteBatch::upload() {
    const std::size_t quads = quadCount();
    if (quads == 0) return;
    // The index pattern is the same for any content, so it is rebuilt only when more quads are
    // needed than before. Capacity doubles from 1024: 3000 quads give 4096.
    if (quads > indexCapacityQuads_) {
        std::size_t capacity = indexCapacityQuads_ == 0 ? 1024 : indexCapacityQuads_;
        while (capacity < quads) capacity *= 2;
        std::vector<std::uint32_t> indices(capacity * 6);
        for (std::size_t q = 0; q < capacity; ++q) {
            const auto v = static_cast<std::uint32_t>(q * 4);
            // Two triangles that share the diagonal from top-left to bottom-right.
            const std::uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
            std::copy(quad, quad + 6, indices.begin() + static_cast<std::ptrdiff_t>(q * 6));
        }
        glBindVertexArray(vao_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        indexCapacityQuads_ = capacity;
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const std::size_t bytes = vertices_.size() * sizeof(Vertex);
    if (bytes > vboCapacityBytes_) {
        // Reserves twice the need so that a slowly growing batch does not reallocate each time.
        // The buffer name stays the same, so the attribute setup from init remains valid.
        vboCapacityBytes_ = bytes * 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacityBytes_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
}

int SpriteBatch::draw(const glm::mat4& viewProj, std::size_t firstQuad, std::size_t count) const {
    if (count == 0) return 0;
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, textures_[i]);
    }
    glBindVertexArray(vao_);
    int drawCalls = 0;
    // Keeps the range within the stored quads; a start past the end skips the loop and returns 0.
    const std::size_t end = std::min(firstQuad + count, modes_.size());
    for (std::size_t start = firstQuad; start < end;) {
        const Mode mode = modes_[start];
        // Extends the run while the mode stays the same, or to the end with the shared program.
        // Text, text, sprite, text takes three calls when split and one otherwise.
        std::size_t stop = start + 1;
        while (stop < end && (!splitByMode_ || modes_[stop] == mode)) ++stop;
        const auto m = splitByMode_ ? static_cast<std::size_t>(mode) : std::size_t{modeCount};
        programs_[m].use();
        glUniformMatrix4fv(viewProjLocations_[m], 1, GL_FALSE, glm::value_ptr(viewProj));
        // Six indices per quad, and the offset is in bytes: a run starting at quad 10 begins at 10
        // * 6 * 4 = 240.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((stop - start) * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(start * 6 * sizeof(std::uint32_t)));
        ++drawCalls;
        start = stop;
    }
    glBindVertexArray(0);
    return drawCalls;
}

} // namespace bw::render
