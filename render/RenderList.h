#pragma once

#include "render/ImageRef.h"
#include "render/Material.h"
#include "render/PrimitiveMesh.h"
#include "render/TextStyle.h"
#include "render/UiDrawList.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace bw::render {

// The orthographic camera. World axes: x right, y up, z forward (left-handed); the camera looks along
// its own +z.
struct RenderCamera {
    float orthographicSize = 15.0f; // half the view height, world units
    glm::vec3 position{0.0f, 20.0f, -20.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float aspect = 0.0f; // width / height; 0 takes the viewport's
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
};

// The sun. Colours are sRGB; the ambient light blends from ground to sky colour by how much a surface
// faces up, which keeps shadowed sides soft and tinted rather than black.
struct DirectionalLight {
    glm::vec3 direction{0.35f, -1.0f, 0.55f}; // the way the light travels
    glm::vec3 color{1.0f, 0.95f, 0.86f};
    float intensity = 0.9f;
    glm::vec3 skyColor{0.74f, 0.82f, 1.0f};
    glm::vec3 groundColor{0.62f, 0.55f, 0.5f};
    float ambientIntensity = 0.55f;
    bool shadows = true;
    float shadowStrength = 0.6f; // 0: no darkening, 1: only ambient light in shadow
    float groundHeight = 0.0f;   // the level floor planar shadows fall on
};

struct MeshInstance {
    MeshId mesh = 0;
    Material material;
    glm::mat4 world{1.0f};
    bool castsShadow = true;
    bool outline = false;
    glm::vec4 outlineColor{1.0f, 1.0f, 1.0f, 1.0f};
    float outlineWidth = 3.0f; // pixels
    /// Who the instance is from frame to frame (its object and part), so that one standing still can cast
    /// its ground shadow from a cached layer; 0: unknown, its shadow is drawn every frame.
    std::uint64_t key = 0;
    /// StillnessTracker::shapeOf(mesh, world) when the scene knows it already (kept from an earlier frame);
    /// 0: worked out where it is needed.
    std::uint64_t shape = 0;
};

// A camera-facing picture in the world (speech bubbles, item icons over machines).
struct Billboard {
    glm::vec3 position{0.0f}; // world position of the pivot
    glm::vec2 size{1.0f};     // world units
    glm::vec2 pivot{0.5f};    // 0,0 bottom-left .. 1,1 top-right
    ImageRef image;
    glm::vec4 color{1.0f};
    int order = 0;      // among overlapping billboards, higher draws on top
    bool onTop = false; // ignore the depth of the world (always visible)
};

// Camera-facing text in the world; `style.size` is the line height in world units.
struct WorldText {
    glm::vec3 position{0.0f};
    std::string text;
    TextStyle style;
    int order = 0;
    bool onTop = false;
};

// One particle as it is now; simulation happens elsewhere. Drawn as a camera-facing sprite.
struct Particle {
    glm::vec3 position{0.0f};
    float size = 0.2f;     // world units
    float rotation = 0.0f; // radians, in the view plane
    glm::vec4 color{1.0f};
    ImageRef image; // default: the renderer's soft dot
    bool additive = false;
};

// Everything one frame shows. Built fresh each frame (clear and refill to keep capacity).
struct RenderList {
    glm::vec4 clearColor{0.55f, 0.75f, 0.9f, 1.0f};
    RenderCamera camera;
    DirectionalLight light;
    std::vector<MeshInstance> meshes;
    std::vector<Billboard> billboards;
    std::vector<WorldText> texts;
    std::vector<Particle> particles;
    UiDrawList ui;
    /// Rows along the window's bottom that the UI covers with an opaque strip (the ad banner's): the world
    /// is not drawn under them.
    int uiCoveredBottom = 0;

    void clear() {
        meshes.clear();
        billboards.clear();
        texts.clear();
        particles.clear();
        ui.clear();
        uiCoveredBottom = 0;
    }
};

} // namespace bw::render
