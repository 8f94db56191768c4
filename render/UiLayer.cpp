#include "render/UiLayer.h"

#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/ScrollView.h"
#include "platform/UiImage.h"
#include "platform/UiRect.h"
#include "platform/UiText.h"
#include "platform/World.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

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

// The upright box around `r` carried through `m`.
glm::vec4 boundsOf(glm::vec4 r, const glm::mat3& m) {
    const glm::vec2 p[4] = {{r.x, r.y}, {r.x + r.z, r.y}, {r.x + r.z, r.y + r.w}, {r.x, r.y + r.w}};
    glm::vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (glm::vec2 q : p) {
        const glm::vec2 s(m * glm::vec3(q, 1.0f));
        lo = glm::min(lo, s);
        hi = glm::max(hi, s);
    }
    return {lo, hi - lo};
}

glm::vec2 apply(const glm::mat3& m, glm::vec2 p) {
    return glm::vec2(m * glm::vec3(p, 1.0f));
}

// An element's own scale and rotation in pixels (y down), about `pivot`: the rotation is seen straight on
// (a turn about x or y foreshortens), and canvas y runs up, so the linear part is mirrored in y.
glm::mat3 ownTransform(const platform::Transform& t, glm::vec2 pivot) {
    const glm::vec3 scale = t.localScale();
    const glm::quat rotation = t.localRotation();
    if (scale.x == 1.0f && scale.y == 1.0f && rotation == platform::quatIdentity) return glm::mat3(1.0f);
    const glm::mat3 r = glm::mat3_cast(rotation);
    // Columns: where the element's x and y axes go, in canvas units.
    const glm::vec2 ax = glm::vec2(r[0]) * scale.x, ay = glm::vec2(r[1]) * scale.y;
    glm::mat3 linear(1.0f);
    linear[0] = {ax.x, -ax.y, 0.0f};
    linear[1] = {-ay.x, ay.y, 0.0f};
    glm::mat3 toPivot(1.0f), fromPivot(1.0f);
    toPivot[2] = {pivot, 1.0f};
    fromPivot[2] = {-pivot, 1.0f};
    return toPivot * linear * fromPivot;
}

constexpr glm::vec4 noClip(0.0f, 0.0f, -1.0f, 0.0f);
// Below this area factor an element has shrunk to nothing: it shows and catches nothing.
constexpr float vanishedDeterminant = 1e-8f;
// A press becomes a scroll drag once it has moved this far (reference pixels).
constexpr float dragThreshold = 12.0f;

} // namespace

void UiLayer::build(platform::World& world, int width, int height, UiDrawList& out, const ImageResolver& images,
                    int bottomInset) {
    hits_.clear();
    // The canvases' screen ends above the inset; pixels still count from the window's top.
    const int canvasHeight = std::max(1, height - std::clamp(bottomInset, 0, height));
    std::vector<platform::Canvas*> canvases = world.findObjectsOfType<platform::Canvas>();
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const platform::Canvas* a, const platform::Canvas* b) { return a->sortOrder < b->sortOrder; });
    for (platform::Canvas* canvas : canvases) {
        if (!canvas->enabled()) continue;
        // A canvas inside another canvas's tree is drawn by that tree's walk.
        const platform::Transform* parent = canvas->transform().parent();
        if (parent != nullptr && parent->gameObject().getComponentInParent<platform::Canvas>() != nullptr) continue;
        canvas->setScreenSize({static_cast<float>(width), static_cast<float>(canvasHeight)});
        Context root;
        root.rect = glm::vec4(0.0f, 0.0f, canvas->size());
        root.clip = noClip;
        root.scale = canvas->scaleFactor();
        root.screenHeight = static_cast<float>(canvasHeight);
        visit(canvas->gameObject(), root, out, images);
    }
    // Whatever is drawn after the UI (the ad overlay, the joystick) stands upright.
    out.setTransform(glm::mat3(1.0f));
}

void UiLayer::visit(platform::GameObject& object, const Context& parent, UiDrawList& out, const ImageResolver& images) {
    if (!object.activeInHierarchy()) return;
    const float scale = parent.scale;
    const platform::Canvas* canvas = object.getComponent<platform::Canvas>();
    const platform::UiRect* rectComponent = object.getComponent<platform::UiRect>();
    const glm::vec4 rect =
        canvas != nullptr || rectComponent == nullptr ? parent.rect : rectComponent->layoutIn(parent.rect);
    // Canvas units run up from the bottom-left; pixels run down from the top-left.
    const glm::vec4 px(rect.x * scale, parent.screenHeight - (rect.y + rect.w) * scale, rect.z * scale, rect.w * scale);

    // The canvas is the screen; every element below it scales and turns about its pivot.
    Context own = parent;
    own.rect = rect;
    if (canvas == nullptr) {
        const glm::vec2 pivot = rectComponent != nullptr ? rectComponent->pivot : glm::vec2(0.5f);
        const glm::vec2 pivotPx(px.x + pivot.x * px.z, px.y + (1.0f - pivot.y) * px.w);
        own.toScreen = parent.toScreen * ownTransform(object.transform(), pivotPx);
        if (std::abs(glm::determinant(own.toScreen)) < vanishedDeterminant) return;
    }
    const glm::mat3 toLocal = glm::inverse(own.toScreen);
    out.setTransform(own.toScreen);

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
        // A text never runs out of its rectangle: a long amount in the wallet or a long label on a button
        // is drawn smaller instead of over its neighbours (or off a narrow screen).
        style.shrinkToFit = true;
        out.text(px, text->text, style);
    }
    if (ownScroll != nullptr) {
        own.scroll = ownScroll;
        own.scrollToLocal = toLocal;
    }
    // A press on a button's icon or picture is a press on the button.
    if (button != nullptr) {
        own.button = button;
        own.buttonRect = px;
        own.buttonToLocal = toLocal;
    }
    if (catches)
        hits_.push_back({px, toLocal, parent.clip, own.button, own.buttonRect, own.buttonToLocal, own.scroll,
                         own.scrollToLocal, scale});

    // A scroll view clips its children to the upright box of what it shows.
    const bool clips = ownScroll != nullptr;
    if (clips) {
        own.clip = intersect(parent.clip, boundsOf(px, own.toScreen));
        out.setTransform(glm::mat3(1.0f));
        out.pushClip(own.clip);
    }
    for (platform::Transform* child : object.transform().children()) visit(child->gameObject(), own, out, images);
    if (clips) out.popClip();
    out.setTransform(parent.toScreen);
}

const UiLayer::Hit* UiLayer::hitAt(glm::vec2 pixel) const {
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
        if (contains(it->rect, apply(it->toLocal, pixel)) && (it->clip.z < 0.0f || contains(it->clip, pixel)))
            return &*it;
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
    press_.scrollToLocal = hit->scrollToLocal;
    press_.scale = hit->scale;
    if (platform::Button* b = hit->button.get(); b != nullptr && b->interactable) {
        press_.button = hit->button;
        press_.buttonRect = hit->buttonRect;
        press_.buttonToLocal = hit->buttonToLocal;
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
        // The drag in the scroll view's own (unscaled, unturned) units.
        const glm::mat2 toLocal(press_.scrollToLocal);
        const glm::vec2 d = toLocal * (pixel - press_.last) / press_.scale;
        scroll->scrollBy({d.x, -d.y});
    }
    press_.last = pixel;
}

void UiLayer::pointerUp(int pointerId, glm::vec2 pixel) {
    if (pointerId != press_.pointer) return;
    platform::Button* b = press_.button.get();
    const bool click = b != nullptr && b->isPressed && contains(press_.buttonRect, apply(press_.buttonToLocal, pixel));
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
