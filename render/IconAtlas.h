#pragma once

#include "render/Model.h"

#include <glm/glm.hpp>

#include <unordered_map>
#include <vector>

namespace bw::render {

// Item icons rendered from their models into one texture at start: register a model per icon id,
// let the renderer bake them, then billboards and screen images show ImageRef::icon(id).
// Baking happens in Renderer::bakeIcons; this class keeps the registry, the layout and the texture.
class IconAtlas final {
public:
    static constexpr int cellSize = 128;
    static constexpr int columns = 16;

    struct Entry {
        int id = 0;
        Model model;
        glm::vec3 viewEulerDegrees{30.0f, -35.0f, 0.0f}; // the camera's pitch and yaw looking at the model
        glm::vec4 outlineColor{0.16f, 0.17f, 0.22f, 1.0f};
    };

    IconAtlas() = default;
    ~IconAtlas();
    IconAtlas(const IconAtlas&) = delete;
    IconAtlas& operator=(const IconAtlas&) = delete;

    /// Registers or replaces icon `id`; takes effect at the next bake.
    void setIcon(int id, Model model, glm::vec3 viewEulerDegrees = glm::vec3(30.0f, -35.0f, 0.0f));
    bool has(int id) const { return cells_.count(id) != 0; }
    /// UVs (top-left u, v, bottom-right u, v) of an icon; an unknown id gives an empty rectangle.
    glm::vec4 uvRect(int id) const;
    /// Cell rectangle in texture pixels (x, y from the bottom, width, height) of an icon.
    glm::ivec4 cellPixels(int id) const;
    const std::vector<Entry>& entries() const { return entries_; }
    int width() const { return columns * cellSize; }
    int height() const;
    unsigned texture() const { return texture_; }
    bool isBaked() const { return baked_; }

private:
    friend class Renderer;
    std::vector<Entry> entries_;
    std::unordered_map<int, int> cells_; // icon id -> cell index
    unsigned texture_ = 0;
    unsigned framebuffer_ = 0;
    unsigned depthBuffer_ = 0;
    int bakedHeight_ = 0;
    bool baked_ = false;
};

} // namespace bw::render
