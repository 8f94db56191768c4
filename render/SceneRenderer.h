#pragma once

#include "render/FloatingJoystick.h"
#include "render/InputEvent.h"
#include "render/Model.h"
#include "render/RenderList.h"
#include "render/UiLayer.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace bw::platform {
class GameObject;
struct MeshPart;
class World;
} // namespace bw::platform

namespace bw::render {

class Renderer;

// The bridge from a running world to a frame: walks the active objects and turns their presentation
// components into a RenderList (camera, meshes with outlines and texture offsets, sprites, world text,
// particles), then the screen UI and the floating joystick. It also routes pointers: to the UI first,
// to the joystick otherwise. The world never calls it; the windowed loop does, once per frame.
class SceneRenderer final {
public:
    explicit SceneRenderer(Renderer& renderer);

    /// Rebuilds `list` for a window of `width` x `height` pixels. Icons named for the first time are
    /// baked at the end, before the list is drawn.
    void build(platform::World& world, RenderList& list, int width, int height);
    /// The bottom strip the ad banner takes, pixels: from the next build the UI lays out above it and the
    /// joystick keeps clear of it.
    void setBottomInset(int pixels) { bottomInset_ = pixels; }
    /// Pointer events go to the UI first; a press that misses it starts the joystick.
    void handlePointer(const InputEvent& event);
    /// Drops presses and the joystick (focus lost, scene changed).
    void cancelPointers();
    bool pointerOverUi(glm::vec2 pixel) const { return ui_.pointerOverUi(pixel); }
    const FloatingJoystick& joystick() const { return joystick_; }
    /// A sprite name as images use it: a built-in sprite, "icon:<template>", "icon:/<scene object path>"
    /// or empty for solid colour.
    ImageRef resolveImage(const std::string& name);
    /// The mesh id of a part's primitive name (cached on the part).
    static MeshId meshOf(const platform::MeshPart& part);
    /// A template's meshes as one model, relative to the template's root.
    static Model modelOfObject(const platform::GameObject& root);

private:
    Renderer& renderer_;
    platform::World* world_ = nullptr; // during build only, for template lookups
    UiLayer ui_;
    FloatingJoystick joystick_;
    std::unordered_map<std::string, ImageRef> images_;
    std::unordered_set<std::string> warned_;
    std::unordered_map<std::string, int> sceneIconIds_; // "icon:/<path>" -> its atlas cell, kept across scenes
    int nextIconId_ = 1;
    bool iconsDirty_ = false;
    std::uint64_t lastSceneLoad_ = ~0ull;
    int ringSprite_ = 0, knobSprite_ = 0;
    int bottomInset_ = 0;
    std::vector<const platform::GameObject*> outlineObjects_;
    std::vector<platform::GameObject*> objects_; // the frame's live objects, kept for its capacity
};

} // namespace bw::render
