#pragma once

#include <glm/glm.hpp>

namespace bw::render {

enum class FontStyle : int { Regular = 0, Bold = 1 };
enum class TextAlign : int { Left = 0, Center = 1, Right = 2 };
enum class VerticalAlign : int { Top = 0, Middle = 1, Bottom = 2 };

// How a run of text looks, on screen (size in pixels) or in the world (size in world units).
// `size` is the line height. The outline is drawn from the font's distance field, so it costs nothing
// extra; a casual UI uses white text with a dark outline.
struct TextStyle {
    float size = 32.0f;
    glm::vec4 color{1.0f};
    FontStyle font = FontStyle::Bold;
    TextAlign align = TextAlign::Center;
    VerticalAlign verticalAlign = VerticalAlign::Middle;
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    float outlineWidth = 0.0f; // fraction of the size, 0..0.15
    bool wrap = false;         // break lines at spaces to fit the box width
    bool shrinkToFit = false;  // text that would overflow its box is drawn smaller until it fits
};

} // namespace bw::render
