/*
 * Keeps the icon registry and works out where each icon's square cell lies in the shared texture,
 * in pixels and in UVs. Registration only marks the atlas as not baked. Destruction deletes the GL
 * objects, so it needs their context current.
 */
#include "render/IconAtlas.h"

#include <GLES3/gl3.h>

#include <algorithm>

namespace bw::render {

IconAtlas::~IconAtlas() {
    if (texture_ != 0) glDeleteTextures(1, &texture_);
    if (depthBuffer_ != 0) glDeleteRenderbuffers(1, &depthBuffer_);
    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
}

void IconAtlas::setIcon(int id, Model model, glm::vec3 viewEulerDegrees) {
    auto it = cells_.find(id);
    if (it != cells_.end()) {
        // A replaced icon keeps its cell, so the cells of other icons do not move.
        Entry& e = entries_[static_cast<std::size_t>(it->second)];
        e.model = std::move(model);
        e.viewEulerDegrees = viewEulerDegrees;
    } else {
        cells_[id] = static_cast<int>(entries_.size());
        Entry e;
        e.id = id;
        e.model = std::move(model);
        e.viewEulerDegrees = viewEulerDegrees;
        entries_.push_back(std::move(e));
    }
    baked_ = false;
}

int IconAtlas::height() const {
    // Rounds up to whole rows: 17 icons give (17 + 15) / 16 = 2 rows, 256 pixels.
    const int rows = (static_cast<int>(entries_.size()) + columns - 1) / columns;
    return std::max(1, rows) * cellSize;
}

glm::ivec4 IconAtlas::cellPixels(int id) const {
    auto it = cells_.find(id);
    if (it == cells_.end()) return glm::ivec4(0);
    const int cell = it->second;
    return {cell % columns * cellSize, cell / columns * cellSize, cellSize, cellSize};
}

glm::vec4 IconAtlas::uvRect(int id) const {
    if (!has(id) || bakedHeight_ == 0) return glm::vec4(0.0f);
    const glm::ivec4 c = cellPixels(id);
    // Divides by the height at the last bake, since height() may already have grown with newer
    // icons. The half-texel inset keeps filtering inside the cell.
    const float w = static_cast<float>(width()), h = static_cast<float>(bakedHeight_);
    // Framebuffer rows run bottom-up, so the picture's top is the cell's higher v.
    return {(static_cast<float>(c.x) + 0.5f) / w, (static_cast<float>(c.y + c.w) - 0.5f) / h,
            (static_cast<float>(c.x + c.z) - 0.5f) / w, (static_cast<float>(c.y) + 0.5f) / h};
}

} // namespace bw::render
