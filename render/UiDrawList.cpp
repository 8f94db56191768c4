/*
 * Each drawing call appends one command with its own copy of the current transform, so a later
 * setTransform leaves earlier commands as they were.
 */
#include "render/UiDrawList.h"

namespace bw::render {

// Commands and text bytes go together, since a command's text range only has meaning in the buffer
// it was recorded against.
void UiDrawList::clear() {
    commands_.clear();
    texts_.clear();
    transform_ = glm::mat3(1.0f);
}

void UiDrawList::rect(glm::vec4 r, glm::vec4 color, float radius, float borderWidth, glm::vec4 borderColor) {
    Command c;
    c.kind = Kind::Quad;
    c.rect = r;
    c.color = color;
    c.radius = radius;
    c.borderWidth = borderWidth;
    c.borderColor = borderColor;
    c.transform = transform_;
    commands_.push_back(c);
}

void UiDrawList::image(glm::vec4 r, ImageRef img, glm::vec4 tint) {
    Command c;
    c.kind = Kind::Quad;
    c.rect = r;
    c.color = tint;
    c.image = img;
    c.transform = transform_;
    commands_.push_back(c);
}

void UiDrawList::text(glm::vec4 box, std::string_view s, const TextStyle& style) {
    Command c;
    c.kind = Kind::Text;
    c.rect = box;
    c.color = style.color;
    c.text = style;
    // Taken before the append, as an offset because growth may move the buffer: after a first text
    // of 4 bytes, the next begins at 4.
    c.textBegin = static_cast<std::uint32_t>(texts_.size());
    c.textLength = static_cast<std::uint32_t>(s.size());
    texts_.append(s);
    c.transform = transform_;
    commands_.push_back(c);
}

void UiDrawList::pushClip(glm::vec4 r) {
    Command c;
    c.kind = Kind::PushClip;
    c.rect = r;
    c.transform = transform_;
    commands_.push_back(c);
}

// Pairs with a push by order alone; UiRenderer::draw leaves an empty clip stack as it is.
void UiDrawList::popClip() {
    Command c;
    c.kind = Kind::PopClip;
    c.transform = transform_;
    commands_.push_back(c);
}

} // namespace bw::render
