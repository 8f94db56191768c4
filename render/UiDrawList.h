#pragma once

#include "render/ImageRef.h"
#include "render/TextStyle.h"

#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace bw::render {

// Screen UI for one frame, in drawable pixels (origin top-left, y down), drawn in the order added.
// Plain data: the scene bridge fills it, UiRenderer batches it. Text bytes live in one shared buffer so
// that refilling a cleared list does not allocate. Every command carries the transform that was current
// when it was added (an affine map of pixels to pixels: an element's scale and rotation about its pivot),
// so a scaled or turned element and everything inside it draw scaled or turned.
class UiDrawList final {
public:
    enum class Kind { Quad, Text, PushClip, PopClip };

    struct Command {
        Kind kind = Kind::Quad;
        glm::vec4 rect{0.0f}; // x, y, width, height
        glm::vec4 color{1.0f};
        ImageRef image;
        float radius = 0.0f;      // rounded corners of solid quads, pixels
        float borderWidth = 0.0f; // pixels, solid quads only
        glm::vec4 borderColor{0.0f};
        TextStyle text;
        std::uint32_t textBegin = 0;
        std::uint32_t textLength = 0;
        glm::mat3 transform{1.0f}; // applied to the corners of `rect` (and of every glyph of a text)
    };

    void clear();
    /// A filled rectangle, optionally with rounded corners and a border.
    void rect(glm::vec4 rect, glm::vec4 color, float radius = 0.0f, float borderWidth = 0.0f,
              glm::vec4 borderColor = glm::vec4(0.0f));
    /// A sprite or icon stretched over `rect`, multiplied by `tint`.
    void image(glm::vec4 rect, ImageRef image, glm::vec4 tint = glm::vec4(1.0f));
    /// Text laid out inside `box` by the style's alignment (and wrapped to its width when asked).
    void text(glm::vec4 box, std::string_view text, const TextStyle& style);
    /// Clips everything until the matching popClip to `rect`, intersected with the enclosing clip. Under a
    /// turned transform the clip is the upright box around the transformed rectangle.
    void pushClip(glm::vec4 rect);
    void popClip();
    /// The transform of the commands added from now on (identity after `clear`).
    void setTransform(const glm::mat3& pixelsToPixels) { transform_ = pixelsToPixels; }
    const glm::mat3& transform() const { return transform_; }

    const std::vector<Command>& commands() const { return commands_; }
    std::string_view textOf(const Command& c) const {
        return std::string_view(texts_).substr(c.textBegin, c.textLength);
    }
    bool empty() const { return commands_.empty(); }

private:
    std::vector<Command> commands_;
    std::string texts_;
    glm::mat3 transform_{1.0f};
};

} // namespace bw::render
