/*
 * Turns a list of meshes, one directional light, billboards, texts, particles and UI into a frame
 * with OpenGL ES 3.0. A frame has two halves: prepare settles the target size, builds the draw
 * plan and works out which parts of the kept shadow layer are stale; draw uploads the instances
 * and issues the passes. The halves talk through members (frame_, scene_, plan_ and the layer
 * state), so draw needs a preceding prepare with the same list and size. Shadows come from a depth
 * map seen from the light or from casters flattened onto the ground, where still casters can stay
 * in a texture between frames. Icon baking runs through the same scene path and overwrites that
 * shared state, so it must not fall between the two halves.
 */
#include "render/Renderer.h"

#include "render/MeshBuilder.h"
#include "render/ShaderSources.h"

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace bw::render {

namespace {

glm::vec3 toLinear(glm::vec3 c) {
    return c * c;
}

// The light's direction of travel, kept at least a little downwards so that shadows stay finite.
glm::vec3 planarShadowTravel(glm::vec3 direction) {
    // Normalising first makes the -0.2 limit relative to a unit vector. A level light (1, 0, 0)
    // becomes (1, -0.2, 0), about (0.98, -0.196, 0) once normalised again, so a caster of height 1
    // throws a shadow 5 units long at most. The direction must not have zero length.
    glm::vec3 d = glm::normalize(direction);
    d.y = std::min(d.y, -0.2f);
    return glm::normalize(d);
}

// Leaves the new texture bound to whichever unit is active, so a caller that cares selects the
// unit first. Null pixels only reserve the storage, and the caller owns the returned name.
unsigned uploadTexture(GLenum internalFormat, GLenum format, int w, int h, const void* pixels, bool mipmaps) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows are tightly packed. With the default alignment of 4, a single-channel image 5 pixels
    // wide would be read as 8 bytes per row and come out skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
    return t;
}

} // namespace

bool Renderer::PlanarProgram::build(const char* name, const std::string& defines, std::string& error) {
    if (!program.build(name, ShaderSources::meshVertex, ShaderSources::planarFragment, error, defines)) return false;
    viewProj = program.uniform("uViewProj");
    plane = program.uniform("uShadowPlane");
    tint = program.uniform("uShadowTint");
    layerMatrix = program.uniform("uShadowMatrix");
    // glUniform calls act on the program in use, so it is bound before its sampler is set. Sampler
    // values persist in the program; unit 4 is where setFrameUniforms binds the layer texture.
    program.use();
    glUniform1i(program.uniform("uLayer"), 4);
    return true;
}

// On failure the caller gets null and the reason in error. The half-built renderer is destroyed on
// the way out, which works because the destructor skips names that are still zero. A current GL
// context is required.
std::unique_ptr<Renderer> Renderer::create(std::string& error, const RendererOptions& options) {
    std::unique_ptr<Renderer> r(new Renderer());
    if (!r->init(error, options)) return nullptr;
    return r;
}

// Builds a lit program on first use and keeps it. Shadow mode 0 has no shadow map, 1 reads it
// hard, 2 reads it soft, and 3 and 4 read the ground layer, 4 being for flat-faced meshes.
Renderer::LitVariant& Renderer::litVariant(int pattern, int shadowMode) {
    LitVariant& v = litVariants_[std::clamp(pattern, 0, patternKinds - 1)][std::clamp(shadowMode, 0, shadowModes - 1)];
    // A failed build is remembered as well; otherwise a broken variant would be compiled and
    // logged again for every run that asks for it.
    if (v.program || v.failed) return v;
    auto program = std::make_unique<ShaderProgram>();
    std::string error;
    // The ground's two modes are one shadow kind; the second is for meshes of flat faces.
    std::string defines = "#define PATTERN " + std::to_string(pattern) + "\n#define SHADOWS " +
                          std::to_string(std::min(shadowMode, 3)) + "\n";
    // Mode 4 therefore compiles with SHADOWS 3, GROUND and FLAT_FACES, and mode 3 with SHADOWS 3
    // and GROUND alone.
    if (shadowMode >= 3) defines += "#define GROUND\n";
    if (shadowMode == 4) defines += "#define FLAT_FACES\n";
    if (!program->build("mesh", ShaderSources::meshVertex, ShaderSources::meshFragment, error, defines)) {
        std::fprintf(stderr, "renderer: %s\n", error.c_str());
        v.failed = true;
        return v;
    }
    v.viewProj = program->uniform("uViewProj");
    v.shadowMatrix = program->uniform("uShadowMatrix");
    v.normalOffset = program->uniform("uNormalOffset");
    v.lightDir = program->uniform("uLightDir");
    v.lightColor = program->uniform("uLightColor");
    v.sky = program->uniform("uSky");
    v.ground = program->uniform("uGround");
    v.shadowStrength = program->uniform("uShadowStrength");
    v.shadowTexel = program->uniform("uShadowTexel");
    v.layerTint = program->uniform("uLayerTint");
    v.screenX = program->uniform("uScreenX");
    v.screenY = program->uniform("uScreenY");
    // Tells useLit which matrix belongs in uShadowMatrix, since the ground variants use that
    // uniform for the layer's matrix instead of the light's.
    v.groundLayer = shadowMode >= 3;
    program->use();
    glUniform1i(program->uniform("uShadowMap"), 3);
    glUniform1i(program->uniform("uLayer"), 4);
    // Stored last: a non-null program is what marks the variant as ready, with its locations and
    // samplers already filled in.
    v.program = std::move(program);
    return v;
}

// Binds the program for a run and, the first time it is used in a scene, gives it the values that
// setFrameUniforms gathered. setFrameUniforms must therefore have run before.
void Renderer::useLit(int pattern, int shadowMode) {
    LitVariant* v = &litVariant(pattern, shadowMode);
    // A variant that failed to build falls back to the plain one, which creation checked.
    if (!v->program) v = &litVariant(0, 0);
    v->program->use();
    // Uniform values stay with their program, so later runs in the same scene need only the bind.
    // setFrameUniforms advances the counter, which makes every variant stale at once, including
    // between two icons of one bake.
    if (v->frame == frameCounter_) return;
    v->frame = frameCounter_;
    const FrameUniforms& u = frameUniforms_;
    glUniformMatrix4fv(v->viewProj, 1, GL_FALSE, glm::value_ptr(u.viewProj));
    glUniformMatrix4fv(v->shadowMatrix, 1, GL_FALSE, glm::value_ptr(v->groundLayer ? u.layerMatrix : u.shadowMatrix));
    glUniform3fv(v->layerTint, 1, glm::value_ptr(u.layerTint));
    glUniform3fv(v->lightDir, 1, glm::value_ptr(u.lightDir));
    glUniform3fv(v->lightColor, 1, glm::value_ptr(u.lightColor));
    glUniform3fv(v->sky, 1, glm::value_ptr(u.sky));
    glUniform3fv(v->ground, 1, glm::value_ptr(u.ground));
    glUniform1f(v->shadowStrength, u.shadowStrength);
    glUniform2f(v->shadowTexel, u.texel, u.texel);
    glUniform3fv(v->screenX, 1, glm::value_ptr(u.screenX));
    glUniform3fv(v->screenY, 1, glm::value_ptr(u.screenY));
    // About one shadow texel along the normal: enough against acne on the floor and on box tops.
    glUniform1f(v->normalOffset, v->groundLayer ? 0.0f : 0.06f);
}

// Needs the GL context that created the objects to be current still.
Renderer::~Renderer() {
    for (GpuMesh& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    if (instanceBuffer_ != 0) glDeleteBuffers(1, &instanceBuffer_);
    if (sceneFramebuffer_ != 0) glDeleteFramebuffers(1, &sceneFramebuffer_);
    if (sceneColor_ != 0) glDeleteRenderbuffers(1, &sceneColor_);
    if (sceneDepth_ != 0) glDeleteRenderbuffers(1, &sceneDepth_);
    if (shadowFramebuffer_ != 0) glDeleteFramebuffers(1, &shadowFramebuffer_);
    if (layerFramebuffer_ != 0) glDeleteFramebuffers(1, &layerFramebuffer_);
    if (layerTexture_ != 0) glDeleteTextures(1, &layerTexture_);
    const GLuint textures[] = {shadowTexture_, fontTexture_, spriteTexture_, emptyIconTexture_};
    for (GLuint t : textures) {
        if (t != 0) glDeleteTextures(1, &t);
    }
}

bool Renderer::init(std::string& error, const RendererOptions& options) {
    options_ = options;
    // The chain stops at the first program that fails, so error describes that one. Both planar
    // programs are built whatever the shadow options say.
    if (!outlineProgram_.build("outline", ShaderSources::meshVertex, ShaderSources::outlineFragment, error,
                               "#define OUTLINE\n") ||
        !depthProgram_.build("depth", ShaderSources::meshVertex, ShaderSources::depthFragment, error,
                             "#define DEPTH\n") ||
        !planar_.build("planar shadow", "#define PLANAR\n", error) ||
        !planarLayered_.build("planar shadow over the layer", "#define PLANAR\n#define LAYER\n", error))
        return false;
    // The plain variant is built now so that a broken shader fails creation, not the first frame.
    if (!litVariant(0, 0).program) {
        error = "shader mesh: the lit program failed to build (see the log above)";
        return false;
    }
    outlineViewProj_ = outlineProgram_.uniform("uViewProj");
    outlinePixelWorld_ = outlineProgram_.uniform("uPixelWorld");
    outlineViewForward_ = outlineProgram_.uniform("uViewForward");
    depthViewProj_ = depthProgram_.uniform("uViewProj");

    glGenBuffers(1, &instanceBuffer_);
    // The order has to match PrimitiveMesh: addMesh hands out ids by position and meshId's result
    // is used as such an id. The assertion catches a wrong count but not two swapped entries.
    const MeshData primitives[] = {MeshBuilder::box(),   MeshBuilder::roundedBox(), MeshBuilder::cylinder(),
                                   MeshBuilder::cone(),  MeshBuilder::sphere(),     MeshBuilder::capsule(),
                                   MeshBuilder::torus(), MeshBuilder::plane(),      MeshBuilder::quad(),
                                   MeshBuilder::wedge()};
    static_assert(std::size(primitives) == static_cast<std::size_t>(PrimitiveMesh::Count));
    for (const MeshData& m : primitives) addMesh(m);
    // Shadows are soft and small on screen: coarse stand-ins cast them for a fraction of the vertices.
    setShadowProxy(meshId(PrimitiveMesh::RoundedBox), meshId(PrimitiveMesh::Box));
    setShadowProxy(meshId(PrimitiveMesh::Cylinder), addMesh(MeshBuilder::cylinder(8)));
    setShadowProxy(meshId(PrimitiveMesh::Cone), addMesh(MeshBuilder::cone(8)));
    setShadowProxy(meshId(PrimitiveMesh::Sphere), addMesh(MeshBuilder::sphere(8, 4)));
    setShadowProxy(meshId(PrimitiveMesh::Capsule), addMesh(MeshBuilder::capsule(8, 2)));
    setShadowProxy(meshId(PrimitiveMesh::Torus), addMesh(MeshBuilder::torus(0.3f, 8, 4)));
    // Small on screen (an item in a pile, a detail of a machine), a part keeps its silhouette with fewer
    // triangles: the same coarse stand-ins, and below a few pixels coarser still. Thresholds are the
    // bounding sphere's diameter, which is about 1.7 times a part's visible width.
    const auto proxyOf = [this](PrimitiveMesh p) { return shapes_[meshId(p)].shadowProxy; };
    // Each call links a mesh to its next coarser form and the pixel size below which that form may
    // take over.
    setDetailLevel(meshId(PrimitiveMesh::RoundedBox), meshId(PrimitiveMesh::Box), 24.0f);
    setDetailLevel(meshId(PrimitiveMesh::Cylinder), proxyOf(PrimitiveMesh::Cylinder), 32.0f);
    setDetailLevel(meshId(PrimitiveMesh::Cone), proxyOf(PrimitiveMesh::Cone), 32.0f);
    setDetailLevel(meshId(PrimitiveMesh::Sphere), proxyOf(PrimitiveMesh::Sphere), 32.0f);
    // Spheres come in heaps (a stone is four of them): below 24 pixels six segments show the same lump,
    // and cast its shadow, for about half the triangles of eight.
    const MeshId sphere6 = addMesh(MeshBuilder::sphere(6, 3));
    setDetailLevel(proxyOf(PrimitiveMesh::Sphere), sphere6, 24.0f);
    setDetailLevel(sphere6, addMesh(MeshBuilder::sphere(4, 2)), 8.0f);
    setDetailLevel(meshId(PrimitiveMesh::Capsule), proxyOf(PrimitiveMesh::Capsule), 32.0f);
    setDetailLevel(meshId(PrimitiveMesh::Torus), proxyOf(PrimitiveMesh::Torus), 40.0f);

    // The map exists only when planar shadows are off. prepareScene looks at shadowFramebuffer_
    // alone to decide whether map shadows are possible.
    if (!options_.planarShadows && options_.shadowMapSize > 0) {
        glGenTextures(1, &shadowTexture_);
        glBindTexture(GL_TEXTURE_2D, shadowTexture_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, options_.shadowMapSize, options_.shadowMapSize, 0,
                     GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        // Linear filtering of a compare texture gives 2x2 percentage-closer filtering per fetch.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // A fetch now returns the result of a depth comparison instead of the depth itself. ES 3.0
        // also allows linear filtering of this depth format only while the comparison is on.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFramebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
        // The framebuffer holds depth only, so colour output and colour reads are switched off.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!complete) {
            std::fprintf(stderr, "renderer: the shadow map framebuffer is incomplete; drawing without shadows\n");
            // Setting the name to zero is what turns map shadows off for good. The texture name is
            // kept, still gets bound by setFrameUniforms, and is freed by the destructor.
            glDeleteFramebuffers(1, &shadowFramebuffer_);
            shadowFramebuffer_ = 0;
        }
    }

    if (!font_.load(error)) return false;
    fontTexture_ = uploadTexture(GL_R8, GL_RED, font_.width(), font_.height(), font_.pixels().data(), false);
    sprites_.build();
    spriteTexture_ =
        uploadTexture(GL_RGBA8, GL_RGBA, sprites_.width(), sprites_.height(), sprites_.pixels().data(), true);
    // One transparent pixel takes the place of the icon atlas until bakeIcons has made the real
    // one, so the sprite and UI programs have a texture to sample from the start.
    const std::uint8_t clear[4] = {0, 0, 0, 0};
    emptyIconTexture_ = uploadTexture(GL_RGBA8, GL_RGBA, 1, 1, clear, false);
    // Looked up once here; buildSprites uses it for particles that name no image.
    softDotSprite_ = sprites_.find("softcircle");

    if (!sprites3d_.init(error) || !ui_.init(font_, sprites_, icons_, error)) return false;
    sprites3d_.setTextures(fontTexture_, spriteTexture_, emptyIconTexture_);
    ui_.setTextures(fontTexture_, spriteTexture_, emptyIconTexture_);
    return true;
}

// Uploads the geometry and returns its position in meshes_ as the id. meshes_ and shapes_ grow
// together and entries are never removed, so one id indexes both. Indices are 16 bits wide, which
// limits a mesh to 65536 vertices.
MeshId Renderer::addMesh(const MeshData& data) {
    GpuMesh m;
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, outlineDir)));
    // Locations 4 to 10 advance once per instance, not per vertex: four matrix columns, colour, uv
    // and params. Their pointers are not set yet; bindInstances does that before a draw.
    for (GLuint loc = 4; loc <= 10; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    // The index buffer binding is recorded in the vertex array, so it must be made while m.vao is
    // bound, and the vertex array released before any other index buffer is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    m.indexCount = static_cast<int>(data.indices.size());
    m.boundsMin = data.boundsMin;
    m.boundsMax = data.boundsMax;
    const auto id = static_cast<MeshId>(meshes_.size());
    MeshShape shape;
    shape.centre = (data.boundsMin + data.boundsMax) * 0.5f;
    shape.halfExtents = (data.boundsMax - data.boundsMin) * 0.5f;
    shape.triangles = m.indexCount / 3;
    // A mesh starts as its own shadow proxy and its own coarser level, which means it has neither.
    // setShadowProxy and setDetailLevel replace these.
    shape.shadowProxy = id;
    shape.lod = id;
    meshes_.push_back(m);
    shapes_.push_back(shape);
    return id;
}

// Unknown ids are ignored, leaving the earlier proxy in place. The proxy must have been added
// already.
void Renderer::setShadowProxy(MeshId mesh, MeshId proxy) {
    if (mesh < shapes_.size() && proxy < shapes_.size()) shapes_[mesh].shadowProxy = proxy;
}

void Renderer::setDetailLevel(MeshId mesh, MeshId lod, float belowPixels) {
    if (mesh >= shapes_.size() || lod >= shapes_.size()) return;
    shapes_[mesh].lod = lod;
    shapes_[mesh].lodPixels = belowPixels;
}

// An unknown id yields a zero-sized box at the origin, so in bakeIcons such a part counts only as
// the point where its transform puts the origin.
glm::vec3 Renderer::meshBoundsMin(MeshId id) const {
    return id < meshes_.size() ? meshes_[id].boundsMin : glm::vec3(0.0f);
}
glm::vec3 Renderer::meshBoundsMax(MeshId id) const {
    return id < meshes_.size() ? meshes_[id].boundsMax : glm::vec3(0.0f);
}

// Points the per-instance attributes of the mesh's vertex array at a group of records. It has to
// be repeated for each group because the offsets live in the vertex array.
void Renderer::bindInstances(const GpuMesh& mesh, std::size_t firstInstance) const {
    glBindVertexArray(mesh.vao);
    // glVertexAttribPointer captures the buffer bound at the time of the call, so without this
    // bind the instance attributes would read from whatever was bound last.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // ES 3.0 has no base instance: the instance attributes are re-pointed at the group's first record.
    const std::size_t base = firstInstance * sizeof(InstanceData);
    const auto stride = static_cast<GLsizei>(sizeof(InstanceData));
    // A mat4 attribute occupies four locations, one per 16-byte column: for i = 2, location 6
    // reads from 32 bytes into the model matrix.
    for (GLuint i = 0; i < 4; ++i)
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(base + offsetof(InstanceData, model) + i * 16));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, uv)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(base + offsetof(InstanceData, params)));
}

// Uses whatever program and state the caller has set. The id is not range-checked, so it must be
// one that addMesh returned.
void Renderer::drawInstanced(MeshId id, std::size_t first, std::size_t count) {
    if (count == 0) return;
    const GpuMesh& mesh = meshes_[id];
    bindInstances(mesh, first);
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
    ++stats_.drawCalls;
    // A mesh of 36 indices drawn 5 times adds 12 * 5 = 60 triangles.
    stats_.triangles += mesh.indexCount / 3 * static_cast<int>(count);
}

// Fits the light's orthographic box around the part of the ground that the camera shows. The four
// screen corners are projected to two heights, and the bounds of those eight points in the light's
// frame set the box.
void Renderer::computeShadowMatrix(const RenderList& list, const ViewProjection& vp, glm::mat4& lightViewProj) const {
    const glm::vec3 dir = glm::normalize(list.light.direction);
    // lookAt breaks down when up is parallel to the view direction, so an almost vertical light
    // takes the z axis as up.
    const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    // The light's frame has a fixed origin, so snapping the bounds to whole texels keeps shadow edges
    // from crawling while the camera follows the player.
    const glm::mat4 lightView = glm::lookAt(-dir, glm::vec3(0.0f), up);
    glm::vec3 lo(1e30f), hi(-1e30f);
    const glm::vec2 corners[4] = {
        {0.0f, 0.0f}, {vp.viewportWidth, 0.0f}, {0.0f, vp.viewportHeight}, {vp.viewportWidth, vp.viewportHeight}};
    // The slab the game happens in: the floor up to the tallest machines.
    for (const glm::vec2& c : corners) {
        for (float h : {-0.5f, 6.0f}) {
            const glm::vec3 p = glm::vec3(lightView * glm::vec4(vp.screenToGround(c, h), 1.0f));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    // A square keeps texels equally sized on both axes, and the 2 extra units leave a margin of
    // about 1 on each side. Bounds of 30 by 20 give a size of 32, and a 1024 map then has texels
    // of 0.03125.
    const float size = std::max(hi.x - lo.x, hi.y - lo.y) + 2.0f;
    const float texel = size / static_cast<float>(options_.shadowMapSize);
    // Snapping down moves the box by less than a texel: with that texel, a left edge at -15.99
    // becomes -16. It holds shadows steady only while size itself does not change between frames.
    const float x0 = std::floor((lo.x - 1.0f) / texel) * texel, y0 = std::floor((lo.y - 1.0f) / texel) * texel;
    // View-space z is negative in front of the light; reach well towards it for casters off screen.
    const glm::mat4 proj = glm::ortho(x0, x0 + size, y0, y0 + size, -hi.z - 40.0f, -lo.z + 5.0f);
    lightViewProj = proj * lightView;
}

// Makes sure the offscreen target exists at this size and says whether it can be used. When it has
// to allocate, it leaves framebuffer 0 bound.
bool Renderer::prepareSceneTarget(int width, int height) {
    if (sceneFramebuffer_ != 0 && sceneWidth_ == width && sceneHeight_ == height) return true;
    // The names are created once and kept; a change of size only gives the renderbuffers new
    // storage.
    if (sceneFramebuffer_ == 0) {
        glGenFramebuffers(1, &sceneFramebuffer_);
        glGenRenderbuffers(1, &sceneColor_);
        glGenRenderbuffers(1, &sceneDepth_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth_);
    // Stencil too: planar shadows darken each pixel once however many casters cover it.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    sceneWidth_ = width;
    sceneHeight_ = height;
    if (!complete) {
        std::fprintf(stderr, "renderer: the reduced-resolution target is incomplete; drawing at full resolution\n");
        // Stops later frames from trying the same allocation again, because prepare asks for a
        // target only below full scale.
        options_.renderScale = 1.0f;
    }
    return complete;
}

// Returns a scale between 0.25 and 1 for whatever text it is given. Null or empty text means full
// resolution and is no problem; in other cases a message in problem tells that the text was
// rejected or adjusted.
float RendererOptions::renderScaleFrom(const char* text, std::string& problem) {
    problem.clear();
    if (text == nullptr || *text == '\0') return 1.0f;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    // Rejects text without a number, trailing characters as in "0.5x", and the "inf" and "nan"
    // that strtof accepts. A NaN would otherwise pass through the clamp unchanged.
    if (end == text || *end != '\0' || !std::isfinite(value)) {
        problem = std::string("BW_RENDER_SCALE=\"") + text +
                  "\" is not a number (0.25 to 1); the world is drawn at full resolution";
        return 1.0f;
    }
    const float used = std::clamp(value, 0.25f, 1.0f);
    // "2" is used as 1 and "0.1" as 0.25, both with a message. snprintf cuts very long input to
    // the size of the buffer.
    if (used != value) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "BW_RENDER_SCALE=%s is outside 0.25 to 1; using %.2f", text,
                      static_cast<double>(used));
        problem = buffer;
    }
    return used;
}

void Renderer::render(const RenderList& list, int width, int height) {
    prepare(list, width, height);
    draw(list, width, height);
}

// Starts a frame: clears the statistics, moves the stillness tracker on, picks the resolution and
// plans the world. The target choice is kept in frame_ for draw.
void Renderer::prepare(const RenderList& list, int width, int height) {
    stats_ = RenderStats{};
    stillness_.beginFrame();
    const float scale = std::clamp(options_.renderScale, 0.25f, 1.0f);
    // Rounded to the nearest pixel and held to at least 1: 1080 rows at 0.5 become 540, while a
    // window 1 pixel wide at 0.25 would otherwise round to 0.
    const int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
    const int sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
    // At practically full scale the offscreen target is neither allocated nor used, and the world
    // goes straight to the window. The same happens when the target turns out to be incomplete.
    frame_.reduced = scale < 0.999f && prepareSceneTarget(sw, sh);
    frame_.scale = scale;
    frame_.sceneWidth = frame_.reduced ? sw : width;
    frame_.sceneHeight = frame_.reduced ? sh : height;
    // The camera's view is the same at any resolution; only pixel-sized things (outlines) rescale themselves.
    if (options_.drawWorld)
        prepareScene(list, ViewProjection::fromCamera(list.camera, frame_.sceneWidth, frame_.sceneHeight), true, true);
}

void Renderer::draw(const RenderList& list, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, frame_.reduced ? sceneFramebuffer_ : 0);
    // drawPrepared reads this framebuffer and viewport back, and the shadow passes restore them,
    // so both must be set before it runs.
    glViewport(0, 0, frame_.sceneWidth, frame_.sceneHeight);
    if (options_.drawWorld) {
        // Under the UI's opaque strip the world would be drawn for nothing. At a reduced scale, the rows
        // wholly under it less one: the stretch to the window filters the row above the strip from the
        // two nearest.
        const int covered = std::clamp(list.uiCoveredBottom, 0, height);
        // For example, a strip covering 200 window rows at scale 0.5 hides 100 scene rows, of
        // which 99 are skipped.
        const int hidden =
            frame_.reduced ? std::max(0, static_cast<int>(static_cast<float>(covered) * frame_.scale) - 1) : covered;
        drawPrepared(list, hidden);
    } else {
        glClearColor(list.clearColor.r, list.clearColor.g, list.clearColor.b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    if (frame_.reduced) {
        // Only colour is copied, stretched to the window. The UI is drawn after this, so it stays
        // at full resolution however small the scene target is.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFramebuffer_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, frame_.sceneWidth, frame_.sceneHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width, height);
    }
    if (options_.drawUi) stats_.drawCalls += ui_.draw(list.ui, width, height);
    stats_.uiQuads = static_cast<int>(ui_.lastQuadCount());
}

// The result of exactly 1 means that shadows would change nothing; prepareScene compares against
// it to skip ground shadows altogether.
glm::vec3 Renderer::groundShadowTint(const DirectionalLight& light) {
    // The lit shader's answer for a surface facing up, lit and in shadow; the shadow multiplies the first
    // into the second (the surface colour cancels out), in display space.
    const float ndl = -glm::normalize(light.direction).y;
    if (ndl <= -0.1f || light.shadowStrength <= 0.0f) return glm::vec3(1.0f);
    // The light wraps a little past the horizon: straight overhead gives 1, and a level light
    // still gives 0.15 / 1.15, about 0.13.
    const float diffuse = std::clamp((ndl + 0.15f) / 1.15f, 0.0f, 1.0f);
    const glm::vec3 sky = toLinear(light.skyColor) * light.ambientIntensity;
    const glm::vec3 sun = toLinear(light.color) * light.intensity * diffuse;
    const glm::vec3 lit = sky + sun, shade = sky + sun * (1.0f - std::min(light.shadowStrength, 1.0f));
    // With a linear sky of 0.25, sun of 0.75 and full strength, lit is 1 and shade 0.25, so the
    // tint is 0.5 in display space. The small floor avoids dividing by zero when there is no light
    // at all.
    return glm::sqrt(glm::clamp(shade / glm::max(lit, glm::vec3(1e-4f)), glm::vec3(0.0f), glm::vec3(1.0f)));
}

// Sends the instance records of the whole plan in one go. Every run is a range of this one buffer,
// those of the still casters included, so planning must be complete before this is called.
void Renderer::uploadInstances() {
    const std::vector<InstanceData>& instances = plan_.instances;
    if (instances.empty()) return;
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const std::size_t bytes = instances.size() * sizeof(InstanceData);
    // Grows to twice the need and never shrinks, so a scene that slowly gains objects does not
    // change the allocation size each frame.
    if (bytes > instanceCapacity_) instanceCapacity_ = bytes * 2;
    // Orphan the previous frame's storage instead of waiting for the GPU to finish with it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
}

void Renderer::drawRuns(const std::vector<DrawRun>& runs) {
    for (const DrawRun& run : runs) drawInstanced(run.mesh, run.first, run.count);
}

// Draws the casters' depth as the light sees them, then returns to the caller's framebuffer and
// viewport. Depth writes must already be on, or both the clear and the casters would leave the map
// untouched.
void Renderer::drawShadowMap(const glm::mat4& lightViewProj, int targetFramebuffer, const int viewport[4]) {
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glViewport(0, 0, options_.shadowMapSize, options_.shadowMapSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    depthProgram_.use();
    glUniformMatrix4fv(depthViewProj_, 1, GL_FALSE, glm::value_ptr(lightViewProj));
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light, more on steep faces, so that a lit
    // surface does not end up shadowing itself.
    glPolygonOffset(1.5f, 2.0f);
    // drawInstanced counts every draw the same way; the difference is the share that belongs to
    // shadows.
    const int before = stats_.drawCalls;
    drawRuns(plan_.casterRuns);
    stats_.shadowDrawCalls = stats_.drawCalls - before;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(targetFramebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Gathers what all lit programs need for this scene and binds the two shadow textures. It must
// follow prepareScene, which settles layerArea_, and come before the first useLit.
void Renderer::setFrameUniforms(const RenderList& list, const ViewProjection& vp, const glm::mat4& lightViewProj) {
    ++frameCounter_;
    FrameUniforms& u = frameUniforms_;
    // Maps clip space to texture space, so -1, 0 and 1 become 0, 0.5 and 1 on all three axes,
    // depth included.
    const glm::mat4 bias =
        glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    u.viewProj = vp.viewProjection;
    // Window pixels per world unit along the screen's axes: the rows of the orthographic projection
    // (clip space runs -1 to 1 across the viewport).
    const glm::mat4& m = vp.viewProjection;
    // GLM stores columns first, so taking [0][0], [1][0], [2][0] picks out a row. A row entry of
    // 0.1 on a viewport 1920 wide means 0.1 * 960 = 96 pixels per world unit.
    u.screenX = glm::vec3(m[0][0], m[1][0], m[2][0]) * (vp.viewportWidth * 0.5f);
    u.screenY = glm::vec3(m[0][1], m[1][1], m[2][1]) * (vp.viewportHeight * 0.5f);
    u.shadowMatrix = bias * lightViewProj;
    const DirectionalLight& light = list.light;
    u.lightDir = -glm::normalize(light.direction);
    u.lightColor = toLinear(light.color) * light.intensity;
    u.sky = toLinear(light.skyColor) * light.ambientIntensity;
    u.ground = toLinear(light.groundColor) * light.ambientIntensity;
    u.shadowStrength = light.shadowStrength;
    u.texel = options_.shadowMapSize > 0 ? 1.0f / static_cast<float>(options_.shadowMapSize) : 0.0f;
    // World to the layer: x and z to its texture coordinates, y to the height above the ground.
    const glm::vec4 a = layerArea_;
    // The minimum keeps the divisions below finite while the layer has no area.
    const float w = std::max(a.z - a.x, 1e-3f), d = std::max(a.w - a.y, 1e-3f);
    u.layerMatrix = glm::mat4(0.0f);
    // Columns take in world x, y and z in turn. With an area from x = 10 to 50, x = 20 gives 20 /
    // 40 - 10 / 40 = 0.25; a point at y = 3 over ground at 1 gives a height of 2.
    u.layerMatrix[0] = glm::vec4(1.0f / w, 0.0f, 0.0f, 0.0f);
    u.layerMatrix[1] = glm::vec4(0.0f, 0.0f, 1.0f, 0.0f);
    u.layerMatrix[2] = glm::vec4(0.0f, 1.0f / d, 0.0f, 0.0f);
    u.layerMatrix[3] = glm::vec4(-a.x / w, -a.y / d, -light.groundHeight, 1.0f);
    u.layerTint = groundShadowTint(light);
    // Units 4 and 3 are the ones written into uLayer and uShadowMap when the programs were built.
    glActiveTexture(GL_TEXTURE4);
    glBindTexture(GL_TEXTURE_2D, layerTexture_);
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
}

// Runs marked groundLayer take their shadow from the layer texture whatever the scene's mode is;
// the rest use the mode passed in.
void Renderer::drawOpaque(int shadowMode) {
    for (const DrawRun& run : plan_.opaqueRuns) {
        const int mode = run.groundLayer ? (hasFlatFaces(run.mesh) ? 4 : 3) : shadowMode;
        useLit(static_cast<int>(run.pattern), mode);
        drawInstanced(run.mesh, run.first, run.count);
    }
}

bool Renderer::hasFlatFaces(MeshId mesh) {
    // Flat faces whose uv run along the face's own axes (MeshBuilder's box, plane and quad).
    return mesh == meshId(PrimitiveMesh::Box) || mesh == meshId(PrimitiveMesh::Plane) ||
           mesh == meshId(PrimitiveMesh::Quad);
}

// Every caster drawn squashed along the light onto the ground plane, darkening what shows there.
void Renderer::drawGroundShadows(const RenderList& list, const ViewProjection& vp, bool layered) {
    const int before = stats_.drawCalls;
    const glm::vec3 travel = planarShadowTravel(list.light.direction);
    const PlanarProgram& planar = layered ? planarLayered_ : planar_;
    planar.program.use();
    glUniformMatrix4fv(planar.viewProj, 1, GL_FALSE, glm::value_ptr(vp.viewProjection));
    // The light's travel and the ground height together define the projection: a point slides
    // along travel until it reaches that height.
    glUniform4f(planar.plane, travel.x, travel.y, travel.z, list.light.groundHeight);
    glUniform3fv(planar.tint, 1, glm::value_ptr(groundShadowTint(list.light)));
    // This matrix comes from setFrameUniforms, which must have run for this scene already.
    if (layered) glUniformMatrix4fv(planar.layerMatrix, 1, GL_FALSE, glm::value_ptr(frameUniforms_.layerMatrix));
    // On the ground, never on what stands above it (the depth test), each pixel once (the stencil).
    glDepthMask(GL_FALSE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative offsets pull the flattened casters towards the camera. They lie exactly in the
    // ground plane and would otherwise flicker against it in the depth test.
    glPolygonOffset(-1.0f, -4.0f);
    glEnable(GL_STENCIL_TEST);
    // A pixel passes only while its stencil is 0, and the first shadow to show there raises it to
    // 1, so overlapping casters do not darken it twice. A fragment that fails the depth test
    // leaves the stencil alone. This relies on the stencil clear in drawPrepared.
    glStencilFunc(GL_EQUAL, 0, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glEnable(GL_BLEND);
    // Multiplies what is on screen by the tint, so a ground value of 0.8 under a tint of 0.5
    // becomes 0.4. The target's alpha is left as it is.
    glBlendFuncSeparate(GL_ZERO, GL_SRC_COLOR, GL_ZERO, GL_ONE);
    // Light and camera both look down on the ground, so the faces turned to the light stay front faces
    // when flattened and cover the shadow once; the others are culled.
    drawRuns(plan_.casterRuns);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    stats_.shadowDrawCalls += stats_.drawCalls - before;
}

// Creates the layer the first time it is wanted and reports whether it can be used. A failure is
// remembered, so that it is neither retried nor logged again.
bool Renderer::prepareShadowLayer() {
    if (layerFramebuffer_ != 0) return true;
    if (layerFailed_) return false;
    // uploadTexture binds on the active unit, and unit 4 is the layer's own.
    glActiveTexture(GL_TEXTURE4);
    layerTexture_ = uploadTexture(GL_R8, GL_RED, shadowLayerSize, shadowLayerSize, nullptr, false);
    glGenFramebuffers(1, &layerFramebuffer_);
    // The caller's framebuffer is put back afterwards, since this can be called while another
    // target is bound.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, layerFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layerTexture_, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
        std::fprintf(stderr,
                     "renderer: the shadow layer framebuffer is incomplete; every shadow is drawn each frame\n");
        glDeleteFramebuffers(1, &layerFramebuffer_);
        glDeleteTextures(1, &layerTexture_);
        layerFramebuffer_ = layerTexture_ = 0;
        layerFailed_ = true;
        return false;
    }
    // Nothing in shadow until the first casters are drawn into it.
    glBindFramebuffer(GL_FRAMEBUFFER, layerFramebuffer_);
    // A clear obeys the scissor rectangle, so one left enabled would leave part of the new texture
    // undefined.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return true;
}

// Chooses the square of ground the layer covers, as min x, min z, max x, max z. Bounds with min
// above max mean that nothing stands still: the current region is kept, or an empty one returned,
// which planShadowLayer turns away.
glm::vec4 Renderer::shadowLayerRegionFor(const glm::vec4& bounds) const {
    if (bounds.x > bounds.z) return layerValid_ ? layerArea_ : glm::vec4(0.0f);
    // The whole of what stands still, on a coarse grid so that a caster appearing near the edge seldom moves
    // the region; past the largest side the rest is drawn every frame.
    constexpr float grid = 4.0f, largestTexel = 0.06f;
    // Bounds from 3.2 to 17 on one axis widen to -4 and 24: rounded outwards to multiples of 4,
    // then one more cell on each side.
    const glm::vec2 lo = glm::floor(glm::vec2(bounds.x, bounds.y) / grid) * grid - grid;
    const glm::vec2 hi = glm::ceil(glm::vec2(bounds.z, bounds.w) / grid) * grid + grid;
    // The larger side makes the region square, and the cap keeps a texel from exceeding 0.06
    // units. When the cap applies, the region covers only the middle of the bounds.
    const float side = std::min(std::max(hi.x - lo.x, hi.y - lo.y), largestTexel * shadowLayerSize);
    const glm::vec4 a = layerArea_;
    // Moving the region forces the whole layer to be redrawn, so the old one is kept while it
    // still covers the need and is at most a quarter larger. For a wanted side of 28, one of up to
    // 35 stays.
    if (layerValid_ && a.x <= lo.x && a.y <= lo.y && a.z >= hi.x && a.w >= hi.y && a.z - a.x <= side * 1.25f) return a;
    // On a grid of whole texels, so that edges do not crawl from one layer to the next.
    const float texel = side / static_cast<float>(shadowLayerSize);
    const glm::vec2 origin = glm::floor(((lo + hi) * 0.5f - side * 0.5f) / texel) * texel;
    return {origin.x, origin.y, origin.x + side, origin.y + side};
}

// Decides whether the layer has to be drawn again and packs just the casters needed for it. It
// reads the still casters that plan_.build has just found, and returns true when drawShadowLayer
// must run.
bool Renderer::planShadowLayer(const RenderList& list, const DrawPlanSettings& settings) {
    stats_.stillCasters = static_cast<int>(plan_.stillCasters.size());
    layerClears_.clear();
    plan_.stillCasterRuns.clear();
    // What the whole layer shows: where it lies and where the light lays the shadows.
    glm::mat4 what(0.0f);
    what[0] = settings.stillRegion;
    what[1] = glm::vec4(settings.shadowTravel, settings.groundHeight);
    const std::uint64_t key = StillnessTracker::shapeOf(0, what);
    // Each tile's casters, by their shapes: a tile whose sum changed is drawn again, alone.
    const glm::vec4 r = settings.stillRegion;
    const float tileSide = (r.z - r.x) / static_cast<float>(layerTiles);
    // Written as a negation so that a NaN side is turned away along with the empty region.
    if (!(tileSide > 0.0f)) return false;
    const auto tileRange = [&](const glm::vec4& box) {
        const auto cell = [&](float v, float origin) {
            // Clamping puts whatever reaches beyond the region into the border tiles. With an
            // origin of 0 and tiles 2 wide, 5 falls into cell 2 and -3 into cell 0.
            return std::clamp(static_cast<int>(std::floor((v - origin) / tileSide)), 0, layerTiles - 1);
        };
        return glm::ivec4(cell(box.x, r.x), cell(box.y, r.y), cell(box.z, r.x), cell(box.w, r.y));
    };
    std::array<std::uint64_t, layerTiles * layerTiles> hashes{};
    for (std::size_t k = 0; k < plan_.stillCasters.size(); ++k) {
        const glm::ivec4 t = tileRange(plan_.stillFootprints[k]);
        // Adding makes a tile's sum independent of the order in which the casters are listed, and
        // two equal shapes do not cancel out as they would with XOR. The multiply and shift
        // scatter the bits first, so that different sets seldom reach the same sum.
        const std::uint64_t v = plan_.stillShapes[k] * 0x9e3779b97f4a7c15ull + (plan_.stillShapes[k] >> 17);
        for (int y = t.y; y <= t.w; ++y)
            for (int x = t.x; x <= t.z; ++x) hashes[static_cast<std::size_t>(y * layerTiles + x)] += v;
    }
    std::vector<int> dirty;
    for (int t = 0; t < layerTiles * layerTiles; ++t)
        if (hashes[static_cast<std::size_t>(t)] != layerTileHashes_[static_cast<std::size_t>(t)]) dirty.push_back(t);
    // Everything is redrawn if the layer has never been drawn, if its region or the light moved,
    // or if more than a quarter of the tiles changed.
    const bool whole = !layerValid_ || key != layerKey_ || dirty.size() > layerTiles * layerTiles / 4;
    // From here on the records describe the layer as it will be once drawn. A true result must
    // therefore be followed by drawShadowLayer, or later frames would take stale tiles for current
    // ones.
    layerKey_ = key;
    layerArea_ = r;
    layerTileHashes_ = hashes;
    std::vector<std::uint32_t> which;
    if (whole) {
        which.resize(plan_.stillCasters.size());
        for (std::size_t k = 0; k < which.size(); ++k) which[k] = static_cast<std::uint32_t>(k);
        plan_.packStillCasters(list, shapes_, which);
        layerClears_.emplace_back(0, 0, shadowLayerSize, shadowLayerSize);
        return true;
    }
    // The casters over any changed tile, drawn once: over the tiles that did not change they write the
    // shadow that is there already, so only the changed tiles need clearing.
    const int tilePixels = shadowLayerSize / layerTiles;
    std::array<bool, layerTiles * layerTiles> changed{};
    for (int t : dirty) {
        changed[static_cast<std::size_t>(t)] = true;
        // Rectangles are x, y, width and height in layer pixels. With 8 tiles per side, tile 19 is
        // column 3, row 2.
        layerClears_.emplace_back((t % layerTiles) * tilePixels, (t / layerTiles) * tilePixels, tilePixels, tilePixels);
    }
    // Uses the same tileRange as the sums above, so a caster is picked exactly when it counts
    // towards a changed tile.
    for (std::size_t k = 0; k < plan_.stillCasters.size(); ++k) {
        const glm::ivec4 range = tileRange(plan_.stillFootprints[k]);
        bool over = false;
        for (int y = range.y; y <= range.w && !over; ++y)
            for (int x = range.x; x <= range.z && !over; ++x)
                over = changed[static_cast<std::size_t>(y * layerTiles + x)];
        if (over) which.push_back(static_cast<std::uint32_t>(k));
    }
    plan_.packStillCasters(list, shapes_, which);
    // A tile that lost its last caster has nothing to draw but must still be cleared, which is why
    // the clears decide and not the casters.
    return !layerClears_.empty();
}

// The still casters flattened onto the ground as seen from straight above, into the layer's region.
void Renderer::drawShadowLayer(const RenderList& list, int targetFramebuffer, const int viewport[4]) {
    // Maps the region to the full clip square and drops the height, as the y column stays zero.
    // With x from 10 to 50, x = 10 gives 0.5 - 0.5 - 1 = -1 and x = 50 gives 1.
    const glm::vec4 a = layerArea_;
    glm::mat4 topDown(0.0f);
    topDown[0] = glm::vec4(2.0f / (a.z - a.x), 0.0f, 0.0f, 0.0f);
    topDown[2] = glm::vec4(0.0f, 2.0f / (a.w - a.y), 0.0f, 0.0f);
    topDown[3] = glm::vec4(-2.0f * a.x / (a.z - a.x) - 1.0f, -2.0f * a.y / (a.w - a.y) - 1.0f, 0.0f, 1.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, layerFramebuffer_);
    glViewport(0, 0, shadowLayerSize, shadowLayerSize);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    // All the casters lie flat at one depth and the layer has no depth buffer, so there is nothing
    // to test. Culling is off because the view from above need not keep the camera's winding.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    const glm::vec3 travel = planarShadowTravel(list.light.direction);
    planar_.program.use();
    glUniformMatrix4fv(planar_.viewProj, 1, GL_FALSE, glm::value_ptr(topDown));
    glUniform4f(planar_.plane, travel.x, travel.y, travel.z, list.light.groundHeight);
    // A plain tint of 1 is written here; the tint that darkens the ground goes to the lit programs
    // separately, as uLayerTint.
    glUniform3f(planar_.tint, 1.0f, 1.0f, 1.0f);
    const int before = stats_.drawCalls;
    // The tiles drawn again are cleared, then their casters drawn within the box around them: what lies
    // beyond stays as it was.
    glEnable(GL_SCISSOR_TEST);
    // Starts inside out, so that the first tile sets both corners.
    glm::ivec2 lo(shadowLayerSize), hi(0);
    for (const glm::ivec4& tile : layerClears_) {
        glScissor(tile.x, tile.y, tile.z, tile.w);
        glClear(GL_COLOR_BUFFER_BIT);
        lo = glm::min(lo, glm::ivec2(tile.x, tile.y));
        hi = glm::max(hi, glm::ivec2(tile.x + tile.z, tile.y + tile.w));
    }
    glScissor(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
    drawRuns(plan_.stillCasterRuns);
    glDisable(GL_SCISSOR_TEST);
    stats_.shadowDrawCalls += stats_.drawCalls - before;
    // Puts back the state that drawPrepared set up before calling this, then the caller's target
    // and viewport.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(targetFramebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // Set only here: until the layer has been drawn once, planShadowLayer asks for all of it.
    layerValid_ = true;
    stats_.shadowLayerMade = true;
}

void Renderer::drawOutlines(const ViewProjection& vp) {
    outlineProgram_.use();
    glUniformMatrix4fv(outlineViewProj_, 1, GL_FALSE, glm::value_ptr(vp.viewProjection));
    // The size of a pixel in world units is that of the scene target, so outlines follow a reduced
    // resolution.
    glUniform1f(outlinePixelWorld_, vp.pixelWorldSize);
    glUniform3fv(outlineViewForward_, 1, glm::value_ptr(vp.forward));
    // The hull's back faces only: they show as a rim wherever they stick out behind the model.
    glCullFace(GL_FRONT);
    drawRuns(plan_.outlineRuns);
    glCullFace(GL_BACK);
}

// Colours are blended as premultiplied alpha. Depth is still tested against the opaque scene but
// not written, so one transparent surface does not cut out another; the result depends on the
// order of the runs in the plan.
void Renderer::drawTransparent(int shadowMode) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const DrawRun& run : plan_.transparentRuns) {
        useLit(static_cast<int>(run.pattern), shadowMode);
        drawInstanced(run.mesh, run.first, run.count);
    }
    glDepthMask(GL_TRUE);
}

// Draws the quads that buildSprites queued, in two ranges: the first depthTested of them are
// hidden by the scene, the rest show through everything. Culling stays off and blending on
// afterwards; drawPrepared sets what it needs itself.
void Renderer::drawSprites(const ViewProjection& vp, std::size_t depthTested) {
    if (sprites3d_.quadCount() == 0) return;
    // Chosen anew each time because bakeIcons can create or replace the atlas texture between
    // frames.
    sprites3d_.setTextures(fontTexture_, spriteTexture_, icons_.isBaked() ? icons_.texture() : emptyIconTexture_);
    sprites3d_.upload();
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    if (depthTested > 0) {
        stats_.drawCalls += sprites3d_.draw(vp.viewProjection, 0, depthTested);
    }
    if (sprites3d_.quadCount() > depthTested) {
        glDisable(GL_DEPTH_TEST);
        stats_.drawCalls += sprites3d_.draw(vp.viewProjection, depthTested, sprites3d_.quadCount() - depthTested);
    }
    stats_.billboardQuads = static_cast<int>(sprites3d_.quadCount());
}

// Runs both halves at once into the framebuffer and viewport that are currently bound.
void Renderer::drawScene(const RenderList& list, const ViewProjection& vp, bool allowShadows, bool drawSprites,
                         int hiddenRows) {
    prepareScene(list, vp, allowShadows, drawSprites);
    drawPrepared(list, hiddenRows);
}

// Fills scene_ and plan_ for drawPrepared. The shadow method is settled first because the plan
// depends on it, and the layer is planned last because it needs the plan's still casters.
void Renderer::prepareScene(const RenderList& list, const ViewProjection& vp, bool allowShadows, bool drawSprites) {
    PreparedScene& p = scene_;
    p.vp = vp;
    p.sprites = drawSprites;
    p.depthTestedSprites = 0;
    DrawPlanSettings& settings = p.settings;
    settings = DrawPlanSettings{};
    const bool lightCasts = allowShadows && list.light.shadows;
    // The depth map wins when it exists. Ground shadows are the alternative, and are dropped when
    // their tint would be white and the pass would change nothing.
    if (lightCasts && shadowFramebuffer_ != 0) {
        settings.shadows = ShadowMethod::Map;
        computeShadowMatrix(list, vp, settings.lightViewProj);
    } else if (lightCasts && options_.planarShadows && groundShadowTint(list.light) != glm::vec3(1.0f)) {
        settings.shadows = ShadowMethod::Ground;
    }
    // Where on the ground a point's shadow lands is its position minus travel * (height / -dy).
    settings.shadowTravel = planarShadowTravel(list.light.direction);
    settings.groundHeight = list.light.groundHeight;
    // prepareShadowLayer stands last in the condition so that the texture is created only when
    // ground shadows are in use.
    p.layered = options_.shadowLayer && settings.shadows == ShadowMethod::Ground && prepareShadowLayer();
    if (p.layered) {
        settings.stillness = &stillness_;
        // plan_.build has not run yet, so these bounds are those the previous build left. The
        // region thus follows the still casters one build behind.
        settings.stillRegion = shadowLayerRegionFor(plan_.stillBounds);
    }
    settings.triangleBudget = options_.triangleBudget;
    plan_.build(list, vp, shapes_, settings);
    stats_.culledInstances += plan_.culledInstances;
    stats_.coarseInstances += plan_.coarseInstances;
    stats_.detailScale = plan_.detailScale;
    stats_.meshInstances += static_cast<int>(plan_.opaque.size() + plan_.transparent.size());
    // Must come after the build and before uploadInstances, since it packs the casters that the
    // layer pass draws.
    p.remakeLayer = p.layered && planShadowLayer(list, settings);
    if (drawSprites) buildSprites(list, vp, p.depthTestedSprites);
}

// Issues the passes for the scene held in scene_. The target and viewport are read from GL, so the
// same code serves the window, the reduced target and an icon cell.
void Renderer::drawPrepared(const RenderList& list, int hiddenRows) {
    const PreparedScene& p = scene_;
    const ViewProjection& vp = p.vp;
    const DrawPlanSettings& settings = p.settings;
    GLint targetFramebuffer = 0;
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &targetFramebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    uploadInstances();
    // The full state is set here instead of relying on what an earlier pass or the UI left behind.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes wind counter-clockwise in a right-handed frame; the view mirrors them into the left-handed world.
    glFrontFace(GL_CW);

    // Both shadow passes switch framebuffers and are read by the opaque pass, so they finish
    // before the target is cleared and drawn.
    if (settings.shadows == ShadowMethod::Map) drawShadowMap(settings.lightViewProj, targetFramebuffer, viewport);
    if (p.remakeLayer) drawShadowLayer(list, targetFramebuffer, viewport);
    // The target holds premultiplied colour, so the clear colour is multiplied by its alpha,
    // matching the blending used later.
    glClearColor(list.clearColor.r * list.clearColor.a, list.clearColor.g * list.clearColor.a,
                 list.clearColor.b * list.clearColor.a, list.clearColor.a);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Cleared whole (a scissored clear may be drawn as a quad), drawn above the hidden rows only.
    const bool cut = hiddenRows > 0 && hiddenRows < viewport[3];
    if (cut) {
        glEnable(GL_SCISSOR_TEST);
        // GL counts rows from the bottom: 120 hidden rows in a viewport of 720 leave a scissor
        // that starts at row 120 and is 600 high.
        glScissor(viewport[0], viewport[1] + hiddenRows, viewport[2], viewport[3] - hiddenRows);
    }

    setFrameUniforms(list, vp, settings.lightViewProj);
    const int shadowMode = settings.shadows == ShadowMethod::Map ? (options_.softShadows ? 2 : 1) : 0;
    drawOpaque(shadowMode);
    // This multiplies what is already on the target, so it needs the opaque colour and depth.
    // Outlines, transparent meshes and sprites come later and are not darkened.
    if (settings.shadows == ShadowMethod::Ground && !plan_.casterRuns.empty()) drawGroundShadows(list, vp, p.layered);
    if (!plan_.outlineRuns.empty()) drawOutlines(vp);
    if (!plan_.transparentRuns.empty()) drawTransparent(shadowMode);
    if (p.sprites) drawSprites(vp, p.depthTestedSprites);
    if (cut) glDisable(GL_SCISSOR_TEST);

    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    // Leaves no mesh's vertex array bound, so that later buffer bindings cannot alter it.
    glBindVertexArray(0);
}

// Sets mode on every path, so callers can pass it uninitialised. The uv rectangle means something
// only when mode is not Solid.
glm::vec4 Renderer::imageUv(ImageRef image, SpriteBatch::Mode& mode) const {
    switch (image.source) {
    case ImageRef::Source::Sprite:
        mode = SpriteBatch::Mode::Sprite;
        return sprites_.uvRect(image.index);
    case ImageRef::Source::Icon:
        if (icons_.isBaked() && icons_.has(image.index)) {
            mode = SpriteBatch::Mode::Icon;
            return icons_.uvRect(image.index);
        }
        // An icon that was never baked shows as a white dot rather than nothing.
        mode = SpriteBatch::Mode::Sprite;
        return sprites_.uvRect(sprites_.find("circle"));
    case ImageRef::Source::Solid:
        break;
    }
    mode = SpriteBatch::Mode::Solid;
    return glm::vec4(0.0f);
}

// Sorts billboards, texts and particles into one drawing order and turns them into world-space
// quads. depthTested receives how many quads, counted from the start, are to be tested against the
// scene.
void Renderer::buildSprites(const RenderList& list, const ViewProjection& vp, std::size_t& depthTested) {
    sprites3d_.clear();
    spriteOrder_.clear();
    auto depthOf = [&](glm::vec3 p) { return glm::dot(p - vp.position, vp.forward); };
    for (std::size_t i = 0; i < list.billboards.size(); ++i) {
        const Billboard& b = list.billboards[i];
        // onTop adds 2^28 to the order and the sort tests against 2^27, so a negative order still
        // lands on the right side. Orders must stay well within 2^27 either way.
        spriteOrder_.push_back(
            {depthOf(b.position), b.order + (b.onTop ? 1 << 28 : 0), SpriteKind::Billboard, static_cast<int>(i)});
    }
    for (std::size_t i = 0; i < list.texts.size(); ++i) {
        const WorldText& t = list.texts[i];
        spriteOrder_.push_back(
            {depthOf(t.position), t.order + (t.onTop ? 1 << 28 : 0), SpriteKind::Text, static_cast<int>(i)});
    }
    for (std::size_t i = 0; i < list.particles.size(); ++i)
        spriteOrder_.push_back({depthOf(list.particles[i].position), 0, SpriteKind::Particle, static_cast<int>(i)});
    // Depth-tested first, then the always-visible layer; far to near; at equal depth, lower order first.
    // Billboards within a hair of each other (a bubble and its icon) count as equal depth.
    std::sort(spriteOrder_.begin(), spriteOrder_.end(), [](const SortedSprite& a, const SortedSprite& b) {
        const bool topA = a.order >= (1 << 27), topB = b.order >= (1 << 27);
        if (topA != topB) return topB;
        if (std::abs(a.depth - b.depth) > 0.05f) return a.depth > b.depth;
        return a.order < b.order;
    });

    // Billboards and world text face the camera, so under a camera that looks down they lean back into
    // whatever stands behind them: a sign's text sank into its board from the middle up, a bubble into
    // the wall behind a customer. Above its anchor a quad therefore takes the depth of an upright sign
    // (world up, stretched to the same screen height); the view is orthographic, so what shows on screen
    // is the same, and below the anchor it keeps the facing plane, which clears the floor under it.
    const glm::vec3 R = vp.right, U = vp.up;
    // With the camera looking down at 45 degrees, U is (0, 0.71, 0.71) and world up measures 0.71
    // along it. Dividing gives (0, 1.41, 0), so one unit of height still covers one unit on
    // screen.
    glm::vec3 upright = glm::vec3(0.0f, 1.0f, 0.0f) - R * R.y;
    const float uprightOnScreen = glm::dot(upright, U);
    // Looking almost straight down, the stretch would pass 5 times and run away, so the camera's
    // own up is used instead.
    upright = uprightOnScreen > 0.2f ? upright / uprightOnScreen : U;
    auto lift = [&](float y) { return y > 0.0f ? upright * y : U * y; };
    depthTested = 0;
    bool countingTested = true;
    for (const SortedSprite& s : spriteOrder_) {
        // The sort puts the always-visible entries last, so the quads queued before the first of
        // them are exactly the depth-tested ones. Quads are counted, not entries, because one text
        // makes many.
        if (countingTested && s.order >= (1 << 27)) {
            depthTested = sprites3d_.quadCount();
            countingTested = false;
        }
        if (s.kind == SpriteKind::Billboard) {
            const Billboard& b = list.billboards[static_cast<std::size_t>(s.index)];
            // The pivot is a fraction of the size: with a width of 2, a pivot of 0.5 spans -1 to
            // 1. A pivot y of 0 puts the lower edge on the anchor.
            const float x0 = -b.pivot.x * b.size.x, x1 = (1.0f - b.pivot.x) * b.size.x;
            const float y0 = -b.pivot.y * b.size.y, y1 = (1.0f - b.pivot.y) * b.size.y;
            const glm::vec3 c[4] = {b.position + R * x0 + lift(y1), b.position + R * x1 + lift(y1),
                                    b.position + R * x1 + lift(y0), b.position + R * x0 + lift(y0)};
            SpriteBatch::Mode mode;
            const glm::vec4 uv = imageUv(b.image, mode);
            if (mode == SpriteBatch::Mode::Solid)
                sprites3d_.solid(c, b.color, b.size * 0.5f, 0.0f, 0.0f, glm::vec4(0.0f));
            else
                sprites3d_.textured(c, uv, b.color, mode);
        } else if (s.kind == SpriteKind::Text) {
            const WorldText& t = list.texts[static_cast<std::size_t>(s.index)];
            glyphs_.clear();
            font_.layout(t.text, t.style, glm::vec4(0.0f), glyphs_);
            // Converts the outline from a share of the text size to a share of the distance field.
            // If glyphs were baked at 48 pixels with a spread of 6, a width of 0.1 would give 0.1
            // * 48 * 0.5 / 6 = 0.4. The cap keeps it inside the field's range.
            const float outline =
                std::clamp(t.style.outlineWidth * FontAtlas::bakeSize * 0.5f / FontAtlas::spreadPixels, 0.0f, 0.45f);
            for (const FontAtlas::GlyphQuad& g : glyphs_) {
                // Glyph layout counts y downwards while lift expects it upwards, hence the minus
                // signs.
                const glm::vec3 c[4] = {
                    t.position + R * g.p0.x + lift(-g.p0.y), t.position + R * g.p1.x + lift(-g.p0.y),
                    t.position + R * g.p1.x + lift(-g.p1.y), t.position + R * g.p0.x + lift(-g.p1.y)};
                sprites3d_.glyph(c, glm::vec4(g.uv0, g.uv1), t.style.color, t.style.outlineColor, outline);
            }
        } else {
            const Particle& p = list.particles[static_cast<std::size_t>(s.index)];
            // r and u are the turned half axes of the square. For a size of 2 they are R and U at
            // no rotation, and U and -R after a quarter turn. Particles stay in the camera's plane
            // and are not lifted like billboards.
            const float cs = std::cos(p.rotation) * p.size * 0.5f, sn = std::sin(p.rotation) * p.size * 0.5f;
            const glm::vec3 r = R * cs + U * sn, u = U * cs - R * sn;
            const glm::vec3 c[4] = {p.position - r + u, p.position + r + u, p.position + r - u, p.position - r - u};
            SpriteBatch::Mode mode;
            const ImageRef image =
                p.image.source == ImageRef::Source::Solid ? ImageRef::sprite(softDotSprite_) : p.image;
            const glm::vec4 uv = imageUv(image, mode);
            sprites3d_.textured(c, uv, p.color, mode, p.additive);
        }
    }
    // Nothing was marked as always visible, so all the quads are tested.
    if (countingTested) depthTested = sprites3d_.quadCount();
}

// Renders each entry's model into its own cell of the icon atlas and can be called again when
// entries change. It leaves plan_ and scene_ describing the last icon, and framebuffer 0 bound.
void Renderer::bakeIcons() {
    if (icons_.entries().empty()) return;
    const int w = icons_.width(), h = icons_.height();
    // Storage is rebuilt only when the atlas height has changed; otherwise the existing texture is
    // painted over.
    if (icons_.texture_ != 0 && icons_.bakedHeight_ != h) {
        glDeleteTextures(1, &icons_.texture_);
        glDeleteRenderbuffers(1, &icons_.depthBuffer_);
        glDeleteFramebuffers(1, &icons_.framebuffer_);
        icons_.texture_ = icons_.depthBuffer_ = icons_.framebuffer_ = 0;
    }
    if (icons_.texture_ == 0) {
        icons_.texture_ = uploadTexture(GL_RGBA8, GL_RGBA, w, h, nullptr, false);
        glGenRenderbuffers(1, &icons_.depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, icons_.depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &icons_.framebuffer_);
        glBindFramebuffer(GL_FRAMEBUFFER, icons_.framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, icons_.texture_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, icons_.depthBuffer_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, icons_.framebuffer_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "renderer: the icon framebuffer is incomplete; icons show as dots\n");
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // baked_ has not been set on this path, so on a first bake imageUv goes on returning the
        // dot.
        return;
    }
    icons_.bakedHeight_ = h;
    // The first clear has to reach the whole atlas, so that cells without a model end up
    // transparent.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    RenderList list;
    list.clearColor = glm::vec4(0.0f);
    list.light.shadows = false;
    list.light.direction = {0.45f, -0.8f, 0.4f};
    list.light.intensity = 0.7f;
    list.light.ambientIntensity = 0.72f;
    glEnable(GL_SCISSOR_TEST);
    for (const IconAtlas::Entry& e : icons_.entries()) {
        list.meshes.clear();
        e.model.appendTo(list, glm::mat4(1.0f), glm::vec4(1.0f), true, e.outlineColor);
        for (MeshInstance& m : list.meshes) m.outlineWidth = 2.5f;
        const glm::vec3 a = glm::radians(e.viewEulerDegrees);
        // Applied right to left: the roll about z comes first, then the pitch about x, then the
        // turn about y.
        const glm::quat q = glm::angleAxis(a.y, glm::vec3(0, 1, 0)) * glm::angleAxis(a.x, glm::vec3(1, 0, 0)) *
                            glm::angleAxis(a.z, glm::vec3(0, 0, 1));
        const glm::vec3 right = q * glm::vec3(1, 0, 0), up = q * glm::vec3(0, 1, 0), forward = q * glm::vec3(0, 0, 1);
        // Fit the model's box corners, as the camera sees them, into the cell with a margin.
        glm::vec2 lo(1e30f), hi(-1e30f);
        glm::vec3 centre(0.0f);
        int n = 0;
        for (const ModelPart& p : e.model.parts) {
            const glm::vec3 bmin = meshBoundsMin(p.mesh), bmax = meshBoundsMax(p.mesh);
            for (int k = 0; k < 8; ++k) {
                // The three bits of k choose between min and max for x, y and z; k = 5 is max x,
                // min y, max z.
                const glm::vec3 corner((k & 1) ? bmax.x : bmin.x, (k & 2) ? bmax.y : bmin.y, (k & 4) ? bmax.z : bmin.z);
                const glm::vec3 wp = glm::vec3(p.local * glm::vec4(corner, 1.0f));
                lo = glm::min(lo, glm::vec2(glm::dot(wp, right), glm::dot(wp, up)));
                hi = glm::max(hi, glm::vec2(glm::dot(wp, right), glm::dot(wp, up)));
                centre += wp;
                ++n;
            }
        }
        // A model without parts leaves its cell empty and must not reach the division below.
        if (n == 0) continue;
        centre /= static_cast<float>(n);
        const glm::vec2 mid = (lo + hi) * 0.5f;
        const float half = std::max(hi.x - lo.x, hi.y - lo.y) * 0.5f;
        list.camera.rotation = q;
        // The extra 12 percent is the margin: a model 2 wide and 1 high has half = 1 and gets a
        // size of 1.121. The small constant keeps the view from collapsing when all the corners
        // coincide.
        list.camera.orthographicSize = half * 1.12f + 1e-3f;
        list.camera.aspect = 1.0f;
        list.camera.nearPlane = 0.01f;
        list.camera.farPlane = 200.0f;
        // Centred on the projected box across the view and 50 units in front of the model's centre
        // along it. With the planes at 0.01 and 200, parts up to nearly 50 units nearer and 150
        // farther are visible.
        list.camera.position = right * mid.x + up * mid.y + forward * (glm::dot(centre, forward) - 50.0f);
        const glm::ivec4 cell = icons_.cellPixels(e.id);
        glViewport(cell.x, cell.y, cell.z, cell.w);
        // The viewport does not limit a clear, only the scissor does. Without it, the clear in
        // drawPrepared would wipe the icons already painted.
        glScissor(cell.x, cell.y, cell.z, cell.w);
        const ViewProjection vp = ViewProjection::fromCamera(list.camera, cell.z, cell.w);
        drawScene(list, vp, false, false);
    }
    glDisable(GL_SCISSOR_TEST);
    glBindTexture(GL_TEXTURE_2D, icons_.texture_);
    // The texture was created without mipmaps, and sampling it with this filter before they exist
    // would treat it as incomplete. They are generated only now, once all the cells are painted.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    icons_.baked_ = true;
    // The UI keeps the texture names it was given and has to be told of the new atlas; drawSprites
    // picks it up by itself.
    ui_.setTextures(fontTexture_, spriteTexture_, icons_.texture_);
}

} // namespace bw::render
