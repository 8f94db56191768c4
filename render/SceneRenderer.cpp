/*
 * Walks a world's live objects and refills a RenderList: one pass collects the objects with an
 * enabled outline, a second turns enabled components of active objects into draw entries and picks
 * a camera, and the screen UI and the joystick follow. Image names from the object pass and from
 * the UI go through one name cache, and a name that needs a picture of a model marks the icon
 * atlas for a single bake at the end. The world pointer is set only while a build runs, so
 * template and scene-object names have to be resolved within it. Pointer events reach the same UI
 * and joystick objects that the build draws.
 */
#include "render/SceneRenderer.h"

#include "render/ParticleSimulator.h"
#include "render/Renderer.h"
#include "render/StillnessTracker.h"

#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/MathUtil.h"
#include "platform/MeshRenderer.h"
#include "platform/Outline.h"
#include "platform/ParticleEffect.h"
#include "platform/SpriteRenderer.h"
#include "platform/TextLabel.h"
#include "platform/World.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <typeindex>

namespace bw::render {

namespace {

using platform::Registry;
using platform::TypeInfo;

const TypeInfo* typeOf(const std::type_info& t) {
    return Registry::instance().find(std::type_index(t));
}

// Applied right to left: scale, then rotation, then translation. With scale 2, no rotation and
// position (5,0,0), the point (1,0,0) lands at (7,0,0). Another order would let the scale or the
// rotation move the part's origin.
glm::mat4 partMatrix(const platform::MeshPart& p) {
    return glm::translate(glm::mat4(1.0f), p.position) * glm::mat4_cast(platform::quatFromEuler(p.rotation)) *
           glm::scale(glm::mat4(1.0f), p.scale);
}

// Compares bytes, not values, so a field holding NaN still equals its stored copy and doesn't
// force a rebuild every frame. The price is that 0 and -0 count as different, which costs one
// needless rebuild.
bool sameBits(const glm::vec3& a, const glm::vec3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The part's world matrix under its object's `world4` (at `version`), and its shape for the stillness
// tracker: kept from the last frame while neither changed, made again otherwise.
const platform::MeshPart::Placement& placementOf(const platform::MeshPart& p, MeshId mesh, const glm::mat4& world4,
                                                 std::uint64_t version) {
    // The part arrives const, yet its cached placement is written here; the returned reference
    // points into the part and lives as long as the part does.
    platform::MeshPart::Placement& c = p.placement;
    // Version 0 never counts as a match, so under it the matrix is made anew on every call. The
    // version covers changes of the object's transform, the three fields cover changes of the
    // part's own.
    if (version != 0 && c.objectVersion == version && sameBits(c.position, p.position) &&
        sameBits(c.rotation, p.rotation) && sameBits(c.scale, p.scale))
        return c;
    c.position = p.position;
    c.rotation = p.rotation;
    c.scale = p.scale;
    c.objectVersion = version;
    c.world = world4 * partMatrix(p);
    c.shape = StillnessTracker::shapeOf(mesh, c.world);
    return c;
}

Material materialOf(const platform::MeshPart& p, glm::vec4 tint, glm::vec2 offset) {
    Material m;
    m.color = p.color * tint;
    // Out-of-range numbers are pulled to the nearest end before the cast, so 7 becomes 4 and -1
    // becomes 0.
    m.texture = static_cast<TextureKind>(std::clamp(p.texture, 0, 4));
    m.uvScale = p.uvScale;
    m.uvOffset = offset;
    m.lit = p.lit;
    m.emission = p.emission;
    return m;
}

} // namespace

// The renderer is kept by reference and must outlive this object. The two sprite ids are looked up
// once, here, so the sprites have to be available by now.
SceneRenderer::SceneRenderer(Renderer& renderer) : renderer_(renderer) {
    ringSprite_ = renderer.sprites().find("joystick_base");
    knobSprite_ = renderer.sprites().find("joystick_knob");
}

// The name is read only while resolvedMesh is negative, and an unknown name settles on the box.
// Code that changes a part's mesh name later has to make resolvedMesh negative again, or the
// earlier mesh stays.
MeshId SceneRenderer::meshOf(const platform::MeshPart& part) {
    if (part.resolvedMesh < 0) {
        const auto p = primitiveFromName(part.mesh);
        part.resolvedMesh = static_cast<std::int32_t>(meshId(p.value_or(PrimitiveMesh::Box)));
    }
    return static_cast<MeshId>(part.resolvedMesh);
}

Model SceneRenderer::modelOfObject(const platform::GameObject& root) {
    Model model;
    // The inverse cancels the root's own placement, so the model comes out the same wherever the
    // root stands. With no rotation or scaling, a root at x = 10 and a child at x = 12 give the
    // child's parts an offset of 2.
    const glm::mat4 toRoot = glm::inverse(root.transform().localToWorld());
    for (const platform::MeshRenderer* mr : root.getComponentsInChildren<platform::MeshRenderer>(true)) {
        const glm::mat4 m = toRoot * mr->transform().localToWorld();
        for (const platform::MeshPart& p : mr->parts) {
            ModelPart part;
            part.mesh = meshOf(p);
            part.local = m * partMatrix(p);
            // A zero texture offset keeps a scrolling texture's current position out of the
            // picture, while the renderer's tint is included.
            part.material = materialOf(p, mr->color, glm::vec2(0.0f));
            model.parts.push_back(part);
        }
    }
    return model;
}

// Looks in the cache first, then decides by prefix. "icon:/" is tested before "icon:" because a
// scene path also begins with the shorter prefix and would otherwise be taken for a template name.
ImageRef SceneRenderer::resolveImage(const std::string& name) {
    if (name.empty()) return ImageRef::solid();
    if (auto it = images_.find(name); it != images_.end()) return it->second;
    // The dot is the starting value, replaced when a branch below succeeds, so each failure ends
    // with something drawable.
    ImageRef ref = ImageRef::sprite(renderer_.sprites().find("circle"));
    if (name.rfind("icon:/", 0) == 0) {
        // A picture of an object of the scene as it stands (shown or not yet): baked again after every
        // scene load, in the same atlas cell, since the same path names another object in another scene.
        const platform::GameObject* object = world_ != nullptr ? world_->findByPath(name.substr(5)) : nullptr;
        if (object != nullptr) {
            // A cell number is used up only when the path is new. With nextIconId_ at 3, a first
            // request takes cell 3 and moves the counter to 4; after a scene load the same path
            // gets 3 again and its model is replaced.
            auto [cell, fresh] = sceneIconIds_.try_emplace(name, nextIconId_);
            if (fresh) ++nextIconId_;
            renderer_.icons().setIcon(cell->second, modelOfObject(*object));
            iconsDirty_ = true;
            ref = ImageRef::icon(cell->second);
        } else if (warned_.insert(name).second) {
            // substr(5) drops "icon:" but keeps the slash, so "icon:/Shop/Door" is searched and
            // logged as "/Shop/Door". The set of warned names isn't emptied on a scene load, so a
            // path that stays missing is logged once and not once per scene.
            platform::log().warn("render: no scene object \"{}\" to draw; drawing a dot instead", name.substr(5));
        }
    } else if (name.rfind("icon:", 0) == 0) {
        std::string error;
        const platform::GameObject* tmpl = world_ != nullptr ? world_->getTemplate(name.substr(5), error) : nullptr;
        if (tmpl != nullptr) {
            // No map from name to cell is needed here: template entries stay in the image cache
            // across scene loads, so a name that resolved doesn't come this way twice.
            const int id = nextIconId_++;
            renderer_.icons().setIcon(id, modelOfObject(*tmpl));
            iconsDirty_ = true;
            ref = ImageRef::icon(id);
        } else if (warned_.insert(name).second) {
            platform::log().warn("render: no template for \"{}\" ({}); drawing a dot instead", name, error);
        }
    } else if (const int id = renderer_.sprites().find(name); id >= 0) {
        ref = ImageRef::sprite(id);
    } else if (warned_.insert(name).second) {
        platform::log().warn("render: no sprite named \"{}\"; drawing a dot instead", name);
    }
    // Failures are cached as well, so a missing name keeps its dot without a new search each
    // frame. Scene paths get another try after the next scene load, when build drops their
    // entries.
    images_[name] = ref;
    return ref;
}

void SceneRenderer::build(platform::World& world, RenderList& list, int width, int height) {
    // Must be set before the object pass and the UI, since both resolve image names through it. It
    // goes back to null at the end, so no pointer to the world is held between frames.
    world_ = &world;
    list.clear();
    // lastSceneLoad_ starts with all bits set, so the first build also takes this branch. It has
    // to run before any image is resolved, or a path could return the picture of the previous
    // scene's object.
    if (world.sceneLoadCount() != lastSceneLoad_) {
        // Objects from the previous scene are gone: nothing may stay pressed.
        lastSceneLoad_ = world.sceneLoadCount();
        cancelPointers();
        std::erase_if(images_, [](const auto& entry) { return entry.first.rfind("icon:/", 0) == 0; });
    }
    // Static locals: the registry is searched on the first build only, and the pointers serve all
    // later builds. The component types have to be registered before that.
    static const TypeInfo* meshType = typeOf(typeid(platform::MeshRenderer));
    static const TypeInfo* spriteType = typeOf(typeid(platform::SpriteRenderer));
    static const TypeInfo* labelType = typeOf(typeid(platform::TextLabel));
    static const TypeInfo* particleType = typeOf(typeid(platform::ParticleEffect));
    static const TypeInfo* outlineType = typeOf(typeid(platform::Outline));
    static const TypeInfo* cameraType = typeOf(typeid(platform::Camera));

    const platform::Camera* camera = nullptr;
    bool cameraIsMain = false;
    outlineObjects_.clear();
    // Read once before the loops, so all particle effects in the frame are computed for the same
    // moment.
    const double now = world.time().time();
    world.liveObjects(objects_);
    const std::vector<platform::GameObject*>& objects = objects_;
    // Outlines first: a mesh is outlined when it or an object above it carries an enabled Outline.
    for (const platform::GameObject* go : objects) {
        if (!go->activeInHierarchy()) continue;
        for (const auto& c : go->components()) {
            if (c->typeInfo() == outlineType && c->enabled()) outlineObjects_.push_back(go);
        }
    }
    // Climbs from the object towards the root and stops at the nearest listed object, so an
    // outlined child of an outlined parent shows its own colour and width. With no outlines in the
    // frame it returns before climbing.
    auto outlineFor = [&](const platform::GameObject& go) -> const platform::Outline* {
        if (outlineObjects_.empty()) return nullptr;
        for (const platform::Transform* t = &go.transform(); t != nullptr; t = t->parent()) {
            if (std::find(outlineObjects_.begin(), outlineObjects_.end(), &t->gameObject()) != outlineObjects_.end())
                return t->gameObject().getComponent<platform::Outline>();
        }
        return nullptr;
    };

    for (const platform::GameObject* go : objects) {
        if (!go->activeInHierarchy()) continue;
        for (const auto& c : go->components()) {
            const TypeInfo* type = c->typeInfo();
            if (!c->enabled() || type == nullptr) continue;
            if (type == meshType) {
                const auto& mr = static_cast<const platform::MeshRenderer&>(*c);
                const glm::mat4& world4 = go->transform().localToWorld();
                const std::uint64_t version = go->transform().version();
                const platform::Outline* outline = outlineFor(*go);
                // The object's address and the part's place name the instance while the object lives.
                std::uint64_t key = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&mr)) << 12;
                for (const platform::MeshPart& p : mr.parts) {
                    MeshInstance& inst = list.meshes.emplace_back();
                    // The key starts as the MeshRenderer's address shifted left by 12 bits,
                    // leaving room for 4096 part numbers. An address of 0x5000 gives its parts
                    // 0x5000000, 0x5000001 and so on. The order of the parts therefore matters:
                    // moving a part within the list changes its key.
                    inst.key = key++;
                    inst.mesh = meshOf(p);
                    const platform::MeshPart::Placement& placed = placementOf(p, inst.mesh, world4, version);
                    inst.world = placed.world;
                    inst.shape = placed.shape;
                    inst.material = materialOf(p, mr.color, mr.textureOffset(p.material));
                    inst.castsShadow = mr.castShadows;
                    if (outline != nullptr) {
                        inst.outline = true;
                        inst.outlineColor = outline->color;
                        inst.outlineWidth = outline->width;
                    }
                }
            } else if (type == spriteType) {
                const auto& sr = static_cast<const platform::SpriteRenderer&>(*c);
                Billboard b;
                b.position = go->transform().position();
                const glm::vec3 s = go->transform().lossyScale();
                // The object's world scale stretches the sprite in x and y, and z is ignored: size
                // (2,1) under scale (3,3,1) becomes (6,3).
                b.size = sr.size * glm::vec2(s.x, s.y);
                b.pivot = sr.pivot;
                b.image = resolveImage(sr.sprite);
                b.color = sr.color;
                b.order = sr.sortingOrder;
                b.onTop = sr.onTop;
                list.billboards.push_back(b);
            } else if (type == labelType) {
                const auto& tl = static_cast<const platform::TextLabel&>(*c);
                // Moves on to the object's next component; an empty label adds no entry to the
                // list.
                if (tl.text.empty()) continue;
                WorldText t;
                t.position = go->transform().position();
                t.text = tl.text;
                // The y scale alone sets the text size, so a wider object doesn't enlarge its
                // text: size 4 under scale (3,2,1) becomes 8.
                t.style.size = tl.fontSize * go->transform().lossyScale().y;
                t.style.color = tl.color;
                t.style.font = tl.bold ? FontStyle::Bold : FontStyle::Regular;
                t.style.align = static_cast<TextAlign>(std::clamp(tl.alignment, 0, 2));
                t.style.outlineColor = tl.outlineColor;
                t.style.outlineWidth = tl.outlineWidth;
                t.order = tl.sortingOrder;
                t.onTop = tl.onTop;
                list.texts.push_back(std::move(t));
            } else if (type == particleType) {
                const auto& pe = static_cast<const platform::ParticleEffect&>(*c);
                ParticleSimulator::append(pe, go->transform().localToWorld(), now, resolveImage(pe.sprite),
                                          list.particles);
            } else if (type == cameraType) {
                const bool isMain = go->compareTag("MainCamera");
                // The first enabled camera is taken provisionally and gives way to the first one
                // tagged MainCamera. Once a tagged camera is held, later ones don't replace it.
                if (camera == nullptr || (isMain && !cameraIsMain)) {
                    camera = static_cast<const platform::Camera*>(c.get());
                    cameraIsMain = isMain;
                }
            }
        }
    }
    // Without a camera, the list keeps the camera and clear colour that clear() left in it.
    if (camera != nullptr) {
        list.camera.position = camera->transform().position();
        list.camera.rotation = camera->transform().rotation();
        // Half the height, framed for the window's shape; a window too narrow for the camera's minimum width
        // sees more, width first.
        const float aspect = static_cast<float>(std::max(width, 1)) / static_cast<float>(std::max(height, 1));
        // Window sides below 1 count as 1, which keeps the ratio finite: 1080 by 1920 gives
        // 0.5625, and 0 by 0 gives 1.
        list.camera.orthographicSize = camera->viewHalfHeight(aspect);
        list.camera.nearPlane = camera->nearClipPlane;
        list.camera.farPlane = camera->farClipPlane;
        list.clearColor = camera->backgroundColor;
    }

    // The UI gets the resolver as a callback, so icons that only the UI names are registered
    // before the bake below.
    ui_.build(
        world, width, height, list.ui, [this](const std::string& name) { return resolveImage(name); }, bottomInset_);
    // Size and inset go in before draw, which then adds the joystick to the list the UI has
    // already filled.
    joystick_.setScreenSize(static_cast<float>(width), static_cast<float>(height));
    joystick_.setBottomInset(static_cast<float>(bottomInset_));
    joystick_.draw(list.ui, ringSprite_, knobSprite_);
    if (iconsDirty_) {
        renderer_.bakeIcons();
        iconsDirty_ = false;
    }
    world_ = nullptr;
}

// A press has one taker, but moves and releases are passed to both the UI and the joystick.
// Nothing here remembers who took the press; the pointer id is what lets each side tell its own
// pointer from another finger's.
void SceneRenderer::handlePointer(const InputEvent& e) {
    const glm::vec2 p(e.x, e.y);
    switch (e.type) {
    case InputEventType::PointerDown:
        if (!ui_.pointerDown(e.pointerId, p)) joystick_.press(e.pointerId, p);
        break;
    case InputEventType::PointerMove:
        ui_.pointerMove(e.pointerId, p);
        joystick_.move(e.pointerId, p);
        break;
    case InputEventType::PointerUp:
        ui_.pointerUp(e.pointerId, p);
        joystick_.release(e.pointerId);
        break;
    default:
        break;
    }
}

void SceneRenderer::cancelPointers() {
    ui_.cancel();
    // release() works by pointer id, so the joystick is handed the id it reports itself.
    joystick_.release(joystick_.pointer());
}

} // namespace bw::render
