#include "render/UiLayer.h"

#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/ScrollView.h"
#include "platform/UiImage.h"
#include "platform/UiRect.h"
#include "platform/UiText.h"
#include "platform/World.h"

#include <algorithm>

namespace bw::render {

namespace {

bool contains(glm::vec4 r, glm::vec2 p) {
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w;
}

glm::vec4 intersect(glm::vec4 a, glm::vec4 b) {
    if (a.z < 0.0f) return b;
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.z, b.x + b.z), y1 = std::min(a.y + a.w, b.y + b.w);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

constexpr glm::vec4 noClip(0.0f, 0.0f, -1.0f, 0.0f);
// A press becomes a scroll drag once it has moved this far (reference pixels).
constexpr float dragThreshold = 12.0f;

} // namespace

void UiLayer::build(platform::World& world, int width, int height, UiDrawList& out, const ImageResolver& images) {
    hits_.clear();
    std::vector<platform::Canvas*> canvases = world.findObjectsOfType<platform::Canvas>();
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const platform::Canvas* a, const platform::Canvas* b) { return a->sortOrder < b->sortOrder; });
    for (platform::Canvas* canvas : canvases) {
        if (!canvas->enabled()) continue;
        // A canvas inside another canvas's tree is drawn by that tree's walk.
        const platform::Transform* parent = canvas->transform().parent();
        if (parent != nullptr && parent->gameObject().getComponentInParent<platform::Canvas>() != nullptr) continue;
        canvas->setScreenSize({static_cast<float>(width), static_cast<float>(height)});
        const glm::vec2 size = canvas->size();
        visit(canvas->gameObject(), glm::vec4(0.0f, 0.0f, size), noClip, nullptr, canvas->scaleFactor(),
              static_cast<float>(height), out, images);
    }
}

void UiLayer::visit(platform::GameObject& object, glm::vec4 parentRect, glm::vec4 clip, platform::ScrollView* scroll,
                    float scale, float screenHeight, UiDrawList& out, const ImageResolver& images) {
    if (!object.activeInHierarchy()) return;
    const platform::Canvas* canvas = object.getComponent<platform::Canvas>();
    const platform::UiRect* rectComponent = object.getComponent<platform::UiRect>();
    const glm::vec4 rect =
        canvas != nullptr || rectComponent == nullptr ? parentRect : rectComponent->layoutIn(parentRect);
    // Canvas units run up from the bottom-left; pixels run down from the top-left.
    const glm::vec4 px(rect.x * scale, screenHeight - (rect.y + rect.w) * scale, rect.z * scale, rect.w * scale);

    platform::Button* button = object.getComponent<platform::Button>();
    if (button != nullptr && !button->enabled()) button = nullptr;
    const platform::UiImage* image = object.getComponent<platform::UiImage>();
    const platform::UiText* text = object.getComponent<platform::UiText>();
    platform::ScrollView* ownScroll = object.getComponent<platform::ScrollView>();
    if (ownScroll != nullptr && !ownScroll->enabled()) ownScroll = nullptr;
    const glm::vec4 tint = button != nullptr ? button->tint() : glm::vec4(1.0f);

    bool catches = button != nullptr || ownScroll != nullptr;
    if (image != nullptr && image->enabled()) {
        const glm::vec4 color = image->color * tint;
        if (image->sprite.empty()) {
            out.rect(px, color, image->cornerRadius * scale, image->borderWidth * scale, image->borderColor);
        } else {
            glm::vec4 r = px;
            if (image->preserveAspect) {
                const float side = std::min(r.z, r.w);
                r = {r.x + (r.z - side) * 0.5f, r.y + (r.w - side) * 0.5f, side, side};
            }
            out.image(r, images(image->sprite), color);
        }
        catches = catches || image->raycastTarget;
    }
    if (text != nullptr && text->enabled() && !text->text.empty()) {
        TextStyle style;
        style.size = text->fontSize * scale;
        style.color = text->color;
        style.font = text->bold ? FontStyle::Bold : FontStyle::Regular;
        style.align = static_cast<TextAlign>(std::clamp(text->alignment, 0, 2));
        style.verticalAlign = static_cast<VerticalAlign>(std::clamp(text->verticalAlignment, 0, 2));
        style.outlineColor = text->outlineColor;
        style.outlineWidth = text->outlineWidth;
        style.wrap = text->wrap;
        out.text(px, text->text, style);
    }
    platform::ScrollView* enclosing = ownScroll != nullptr ? ownScroll : scroll;
    if (catches) hits_.push_back({px, clip, button, enclosing, scale});

    const bool clips = ownScroll != nullptr;
    glm::vec4 childClip = clip;
    if (clips) {
        childClip = intersect(clip, px);
        out.pushClip(childClip);
    }
    for (platform::Transform* child : object.transform().children())
        visit(child->gameObject(), rect, childClip, enclosing, scale, screenHeight, out, images);
    if (clips) out.popClip();
}

const UiLayer::Hit* UiLayer::hitAt(glm::vec2 pixel) const {
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
        if (contains(it->rect, pixel) && (it->clip.z < 0.0f || contains(it->clip, pixel))) return &*it;
    }
    return nullptr;
}

bool UiLayer::pointerOverUi(glm::vec2 pixel) const {
    return hitAt(pixel) != nullptr;
}

bool UiLayer::pointerDown(int pointerId, glm::vec2 pixel) {
    const Hit* hit = hitAt(pixel);
    if (hit == nullptr) return false;
    if (press_.pointer >= 0) return true; // one UI press at a time; the extra finger is still kept from the joystick
    press_ = Press{};
    press_.pointer = pointerId;
    press_.start = press_.last = pixel;
    press_.scroll = hit->scroll;
    press_.scale = hit->scale;
    if (platform::Button* b = hit->button.get(); b != nullptr && b->interactable) {
        press_.button = hit->button;
        press_.buttonRect = hit->rect;
        b->isPressed = true;
    }
    return true;
}

void UiLayer::pointerMove(int pointerId, glm::vec2 pixel) {
    if (pointerId != press_.pointer) return;
    platform::ScrollView* scroll = press_.scroll.get();
    if (scroll != nullptr && !press_.dragging && glm::length(pixel - press_.start) > dragThreshold * press_.scale) {
        // The press turns into a drag: the button under it will not click.
        press_.dragging = true;
        if (platform::Button* b = press_.button.get()) b->isPressed = false;
        press_.button.reset();
    }
    if (press_.dragging && scroll != nullptr) {
        const glm::vec2 d = (pixel - press_.last) / press_.scale;
        scroll->scrollBy({d.x, -d.y});
    }
    press_.last = pixel;
}

void UiLayer::pointerUp(int pointerId, glm::vec2 pixel) {
    if (pointerId != press_.pointer) return;
    platform::Button* b = press_.button.get();
    const bool click = b != nullptr && b->isPressed && contains(press_.buttonRect, pixel);
    if (b != nullptr) b->isPressed = false;
    press_ = Press{};
    // Last: the click may destroy the button, reload the scene or open a panel.
    if (click) b->Click();
}

void UiLayer::cancel() {
    if (platform::Button* b = press_.button.get()) b->isPressed = false;
    press_ = Press{};
}

} // namespace bw::render
