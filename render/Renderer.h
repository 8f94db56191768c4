#pragma once

#include "render/DrawPlan.h"
#include "render/FontAtlas.h"
#include "render/IconAtlas.h"
#include "render/MeshData.h"
#include "render/RenderList.h"
#include "render/ShaderProgram.h"
#include "render/SpriteAtlas.h"
#include "render/SpriteBatch.h"
#include "render/StillnessTracker.h"
#include "render/UiRenderer.h"
#include "render/ViewProjection.h"

#include <glm/glm.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace bw::render {

// What the last frame cost; shown by the debug panel and printed by the benchmark.
struct RenderStats {
    int drawCalls = 0;
    int shadowDrawCalls = 0; // included in drawCalls
    int meshInstances = 0;   // drawn in the main pass (after culling)
    int culledInstances = 0; // outside the camera's view
    int triangles = 0;
    int coarseInstances = 0;  // main-pass instances drawn with a coarser mesh (small on screen)
    float detailScale = 1.0f; // above 1: the triangle budget drew parts as if this many times smaller
    int billboardQuads = 0;
    int uiQuads = 0;
    int stillCasters = 0;         // ground shadows shown from the cached layer
    bool shadowLayerMade = false; // the layer was drawn anew this frame
};

struct RendererOptions {
    /// Shadows flattened onto the ground (default): every caster is drawn squashed along the light onto the
    /// plane y = DirectionalLight::groundHeight and darkens what shows there, as much as the shadow-map
    /// method darkens a level floor. No depth map, no texture lookup per pixel; shadows fall on the ground
    /// only. False: a shadow map, sampled by every lit pixel, so shadows also fall on machines and belts,
    /// at about a third more processor time per frame under llvmpipe.
    bool planarShadows = true;
    /// Planar shadows of what stands still (machines, walls, shelves) are drawn once into a layer over the
    /// ground, which the ground's own drawing reads; only moving casters are flattened every frame.
    bool shadowLayer = true;
    int shadowMapSize = 1024; // shadow-map texels per side; 0 turns shadows off whatever the light asks
    bool softShadows =
        false; // shadow map: four filtered taps per pixel instead of one: softer, a third more frame time
    /// The world is drawn at this fraction of the window's resolution and stretched to it; the screen UI
    /// always draws at full resolution. Below 1 it trades sharpness for fill rate on software renderers.
    float renderScale = 1.0f;
    /// Triangles a frame may draw (all passes); over it, parts switch to their coarser meshes as if they
    /// were smaller on screen (see setDetailLevel), down to the coarsest. 0: no budget.
    int triangleBudget = 150000;
    /// Measuring aids: without the world the window is only cleared (and the UI drawn over it when asked).
    bool drawWorld = true;
    bool drawUi = true;

    /// The render scale as the environment's `BW_RENDER_SCALE` writes it: a number from 0.25 to 1;
    /// missing or empty gives 1. Anything that is not a number gives 1 and a number outside the range is
    /// held to it; `problem` then says what was read and what is used instead (empty when all was well).
    static float renderScaleFrom(const char* text, std::string& problem);
};

// Draws a RenderList with OpenGL ES 3.0: instanced meshes grouped by mesh (colour, pattern and matrix
// travel per instance, so hundreds of items cost one draw call per mesh), shadows from the directional
// light (casters flattened onto the ground, or a shadow map), inverted-hull outlines, depth-sorted
// transparent meshes, camera-facing billboards, world text and particles in one sprite batch, then the
// screen UI. Needs the Window's context current for its whole life.
class Renderer final {
public:
    /// Compiles the shaders, builds the primitive meshes, bakes the font and sprite atlases. Null with
    /// `error` set when a shader fails or a font file is missing.
    static std::unique_ptr<Renderer> create(std::string& error, const RendererOptions& options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Uploads a custom mesh; its id follows the primitives'. `shadowProxy` is a cheaper mesh of the same
    /// shape drawn in its place into the shadow map (by default the mesh itself).
    MeshId addMesh(const MeshData& mesh);
    void setShadowProxy(MeshId mesh, MeshId proxy);
    /// Draws `lod` in place of `mesh` wherever an instance of `mesh` covers less than `belowPixels` on screen
    /// (the diameter of its bounding sphere). The same shape with fewer triangles: on a software rasteriser
    /// each triangle costs vertex work however few pixels it covers. `lod` may have a coarser one of its own.
    void setDetailLevel(MeshId mesh, MeshId lod, float belowPixels);
    glm::vec3 meshBoundsMin(MeshId id) const;
    glm::vec3 meshBoundsMax(MeshId id) const;

    /// Renders every registered icon into the icon atlas (call after registering, before drawing them).
    void bakeIcons();
    IconAtlas& icons() { return icons_; }
    const SpriteAtlas& sprites() const { return sprites_; }
    const FontAtlas& font() const { return font_; }

    /// Draws the frame into the bound framebuffer (the window's by default) over a viewport of
    /// `width` x `height` pixels: `prepare`, then `draw`.
    void render(const RenderList& list, int width, int height);
    /// The frame's work that needs no drawing: culling, levels of detail, sorting and packing the instances,
    /// the shadow layer's plan, the world's sprites. Nothing is drawn into any framebuffer, so it may run
    /// while the last frame is still being rasterised and before it is presented.
    void prepare(const RenderList& list, int width, int height);
    /// Draws what `prepare` planned from the same `list` (unchanged since) into the window's framebuffer.
    void draw(const RenderList& list, int width, int height);
    const RenderStats& stats() const { return stats_; }
    void setRenderScale(float scale) { options_.renderScale = scale; }
    void setTriangleBudget(int triangles) { options_.triangleBudget = triangles; }
    float renderScale() const { return options_.renderScale; }

private:
    struct GpuMesh {
        unsigned vao = 0, vbo = 0, ibo = 0;
        int indexCount = 0;
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
    };
    // What a camera-facing sprite of the frame is; each is drawn from its own list of the RenderList.
    enum class SpriteKind { Billboard, Text, Particle };
    struct SortedSprite {
        float depth;
        int order;
        SpriteKind kind;
        int index;
    };

    Renderer() = default;
    bool init(std::string& error, const RendererOptions& options);
    // A scene's frame as `prepareScene` planned it, for `drawPrepared`.
    struct PreparedScene {
        ViewProjection vp;
        DrawPlanSettings settings;
        bool layered = false, remakeLayer = false, sprites = false;
        std::size_t depthTestedSprites = 0;
    };
    /// `hiddenRows`: rows along the bottom of the viewport that something opaque covers afterwards; the
    /// scene's passes leave them out.
    void drawScene(const RenderList& list, const ViewProjection& vp, bool allowShadows, bool drawSprites,
                   int hiddenRows = 0);
    void prepareScene(const RenderList& list, const ViewProjection& vp, bool allowShadows, bool drawSprites);
    void drawPrepared(const RenderList& list, int hiddenRows);
    void computeShadowMatrix(const RenderList& list, const ViewProjection& vp, glm::mat4& lightViewProj) const;
    /// What a ground point in shadow is multiplied by (display space), or 1 when the light does not reach it.
    static glm::vec3 groundShadowTint(const DirectionalLight& light);
    void uploadInstances();
    void bindInstances(const GpuMesh& mesh, std::size_t firstInstance) const;
    void drawInstanced(MeshId mesh, std::size_t first, std::size_t count);
    void drawRuns(const std::vector<DrawRun>& runs);
    // The passes of drawScene, in their order.
    void drawShadowMap(const glm::mat4& lightViewProj, int targetFramebuffer, const int viewport[4]);
    void setFrameUniforms(const RenderList& list, const ViewProjection& vp, const glm::mat4& lightViewProj);
    void drawOpaque(int shadowMode);
    void drawGroundShadows(const RenderList& list, const ViewProjection& vp, bool layered);
    /// The region of the ground the cached shadow layer covers (x0, z0, x1, z1) for still shadows lying
    /// within `bounds` (the last frame's): the one it has while that holds them, else one around them.
    glm::vec4 shadowLayerRegionFor(const glm::vec4& bounds) const;
    bool prepareShadowLayer();
    /// Decides what of the layer is drawn again this frame (the whole, or the tiles whose casters changed)
    /// and packs those casters; true when anything is to be drawn.
    bool planShadowLayer(const RenderList& list, const DrawPlanSettings& settings);
    void drawShadowLayer(const RenderList& list, int targetFramebuffer, const int viewport[4]);
    void drawOutlines(const ViewProjection& vp);
    void drawTransparent(int shadowMode);
    void drawSprites(const ViewProjection& vp, std::size_t depthTestedQuads);
    void buildSprites(const RenderList& list, const ViewProjection& vp, std::size_t& depthTestedQuads);
    glm::vec4 imageUv(ImageRef image, SpriteBatch::Mode& mode) const;

    RendererOptions options_;
    std::vector<GpuMesh> meshes_;
    // One lit program per pattern kind and shadow mode (0 off, 1 one tap, 2 four taps, 3 the ground under the
    // cached layer, 4 the same for meshes of flat faces: see hasFlatFaces), built on first use.
    struct LitVariant {
        std::unique_ptr<ShaderProgram> program;
        bool failed = false;
        int viewProj = -1, shadowMatrix = -1, normalOffset = -1, lightDir = -1, lightColor = -1, sky = -1, ground = -1,
            shadowStrength = -1, shadowTexel = -1, layerTint = -1, screenX = -1, screenY = -1;
        bool groundLayer = false; // the ground's variant: reads the cached layer of still shadows
        std::uint64_t frame = 0;  // the frame whose uniforms it holds
    };
    static constexpr int patternKinds = 5;
    // The lit uniforms of the frame being drawn, set on each variant the first time it is used.
    struct FrameUniforms {
        glm::mat4 viewProj{1.0f}, shadowMatrix{1.0f}, layerMatrix{1.0f};
        glm::vec3 layerTint{1.0f};
        glm::vec3 lightDir{0.0f}, lightColor{0.0f}, sky{0.0f}, ground{0.0f};
        glm::vec3 screenX{0.0f}, screenY{0.0f}; // window pixels per world unit along the screen's axes
        float shadowStrength = 0.0f, texel = 0.0f;
    };
    LitVariant& litVariant(int pattern, int shadowMode);
    void useLit(int pattern, int shadowMode);

    static constexpr int shadowModes = 5;
    // Meshes whose faces are flat and lay their uv out along the face's axes: the ground's pattern takes
    // its filter width from the vertex shader instead of per pixel.
    static bool hasFlatFaces(MeshId mesh);
    LitVariant litVariants_[patternKinds][shadowModes];
    FrameUniforms frameUniforms_;
    std::uint64_t frameCounter_ = 0;
    ShaderProgram outlineProgram_, depthProgram_;
    int outlineViewProj_ = -1, outlinePixelWorld_ = -1, outlineViewForward_ = -1, depthViewProj_ = -1;
    // Casters flattened onto the ground; the layered one leaves alone what the cached layer darkened.
    struct PlanarProgram {
        ShaderProgram program;
        int viewProj = -1, plane = -1, tint = -1, layerMatrix = -1;
        bool build(const char* name, const std::string& defines, std::string& error);
    };
    PlanarProgram planar_, planarLayered_;
    unsigned instanceBuffer_ = 0;
    std::size_t instanceCapacity_ = 0;
    unsigned shadowFramebuffer_ = 0, shadowTexture_ = 0;
    // The ground shadows of what stands still, drawn once over a region of the ground (one channel, 1 in
    // shadow) and shown by one quad each frame; drawn again when its casters, region or light change.
    static constexpr int shadowLayerSize = 2048;
    StillnessTracker stillness_;
    unsigned layerFramebuffer_ = 0, layerTexture_ = 0;
    bool layerFailed_ = false, layerValid_ = false;
    glm::vec4 layerArea_{0.0f};
    // The layer is drawn in tiles: a caster appearing, leaving or moving draws again the tiles its shadow
    // lies on, not the whole layer.
    static constexpr int layerTiles = 16;
    std::uint64_t layerKey_ = 0;
    std::array<std::uint64_t, layerTiles * layerTiles> layerTileHashes_{};
    std::vector<glm::ivec4> layerClears_; // this frame's tiles to draw again: x, y, width, height in the layer
    // The reduced-resolution target of the world when renderScale < 1.
    unsigned sceneFramebuffer_ = 0, sceneColor_ = 0, sceneDepth_ = 0;
    int sceneWidth_ = 0, sceneHeight_ = 0;
    bool prepareSceneTarget(int width, int height);
    unsigned fontTexture_ = 0, spriteTexture_ = 0, emptyIconTexture_ = 0;
    int softDotSprite_ = 0;

    FontAtlas font_;
    SpriteAtlas sprites_;
    IconAtlas icons_;
    SpriteBatch sprites3d_;
    UiRenderer ui_;
    RenderStats stats_;
    // The window's frame between prepare and draw.
    struct PreparedFrame {
        bool reduced = false;
        float scale = 1.0f;
        int sceneWidth = 0, sceneHeight = 0;
    };
    PreparedFrame frame_;
    PreparedScene scene_;

    // Scratch reused every frame so that steady frames do not allocate.
    std::vector<MeshShape> shapes_; // per mesh id, what planning reads
    DrawPlan plan_;
    std::vector<SortedSprite> spriteOrder_;
    std::vector<FontAtlas::GlyphQuad> glyphs_;
};

} // namespace bw::render
