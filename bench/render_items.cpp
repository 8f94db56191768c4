// Frame cost of a busy factory floor: 500 stacked items, machines, belts, bubbles, world text,
// particles and a screen UI, at 1280x720 with pacing off. Prints draw calls per frame and frames per
// second. Run under Xvfb: xvfb-run -a -s "-screen 0 1280x720x24" build/bench/render_items
//   --frames N      frames to time (default 600)
//   --no-shadows    draw without shadows
//   --shadow-map    shadows from a depth map instead of casters flattened onto the ground
//   --soft-shadows  shadow map: four taps per pixel instead of one
//   --render-scale S  draw the world at S times the window resolution (UI stays sharp)
//   --shadow-size N shadow map texels per side (default 1024)
//   --screenshot F  write the last frame to F (PNG)
//   --size WxH      window size (default 1280x720)

#include "render/Model.h"
#include "render/Renderer.h"
#include "render/Window.h"

#include <glm/gtc/matrix_transform.hpp>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace bw::render;

namespace {

// Processor time of the whole process (all threads, including the software rasteriser's), in ms.
double processCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Seconds and microseconds of user and system time are added separately and then converted, so
    // a microsecond sum above one million needs no carry: 1 s plus 1,200,000 us gives 2200 ms.
    return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
            static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0);
}

// The product applies right to left: the roll about z first, then the pitch about x, then the yaw
// about y. Swapping factors would tilt the horizon differently, even with the same angles.
glm::quat cameraRotation() {
    // A tilted three-quarter view: pitch 43 degrees down, a slight yaw.
    return glm::angleAxis(glm::radians(4.4f), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(43.25f), glm::vec3(1, 0, 0)) *
           glm::angleAxis(glm::radians(1.4f), glm::vec3(0, 0, 1));
}

// Scale acts first, then the turn about y, then the move, so the scale is given along the model's
// own axes. A belt scaled 8 along z and turned 90 degrees therefore lies lengthwise along x.
glm::mat4 trs(glm::vec3 p, glm::vec3 s, float yawDegrees = 0.0f) {
    return glm::scale(glm::rotate(glm::translate(glm::mat4(1.0f), p), glm::radians(yawDegrees), glm::vec3(0, 1, 0)), s);
}

// One colour for each entry of the shapes array in buildScene, matched by index; both need at
// least the six entries its loop reads.
const glm::vec4 itemColors[] = {{0.95f, 0.35f, 0.35f, 1}, {0.98f, 0.75f, 0.2f, 1}, {0.35f, 0.8f, 0.45f, 1},
                                {0.3f, 0.6f, 0.95f, 1},   {0.75f, 0.45f, 0.9f, 1}, {0.98f, 0.55f, 0.75f, 1}};

// The models are built once and only read while frames are filled in. The bubble sprite index
// can't be known until a renderer exists, so main sets it after buildScene returns.
struct Scene {
    std::vector<Model> items;
    Model machine, character, crate;
    int bubbleSprite = 0;
};

// Builds the models around their own origins; fillList places them in the world. The order of the
// items matters outside this function: fillList picks a stack's kind by index, and main registers
// item k as icon k + 1.
Scene buildScene() {
    Scene s;
    const MeshId shapes[] = {meshId(PrimitiveMesh::RoundedBox), meshId(PrimitiveMesh::Cylinder),
                             meshId(PrimitiveMesh::Sphere),     meshId(PrimitiveMesh::Box),
                             meshId(PrimitiveMesh::Capsule),    meshId(PrimitiveMesh::Torus)};
    for (int k = 0; k < 6; ++k) {
        Model m;
        Material mat;
        mat.color = itemColors[k];
        // Index 4 is the capsule and 5 the torus, which get sizes of their own; the capsule is
        // also turned 90 degrees about z. Reordering the shapes means changing these tests too.
        const glm::vec3 size = k == 4   ? glm::vec3(0.4f, 0.25f, 0.4f)
                               : k == 5 ? glm::vec3(0.7f, 0.5f, 0.7f)
                                        : glm::vec3(0.6f, 0.3f, 0.6f);
        m.add(shapes[k], glm::vec3(0.0f), size, mat, k == 4 ? glm::vec3(0, 0, 90) : glm::vec3(0.0f));
        s.items.push_back(m);
    }
    Material body;
    body.color = {0.4f, 0.55f, 0.85f, 1};
    Material trim;
    trim.color = {0.95f, 0.95f, 0.97f, 1};
    Material dark;
    dark.color = {0.3f, 0.32f, 0.38f, 1};
    s.machine.add(meshId(PrimitiveMesh::RoundedBox), {0, 1.0f, 0}, {2.4f, 2.0f, 2.0f}, body)
        .add(meshId(PrimitiveMesh::RoundedBox), {0, 2.15f, 0}, {2.0f, 0.3f, 1.6f}, trim)
        .add(meshId(PrimitiveMesh::Cylinder), {0.7f, 2.6f, 0.3f}, {0.5f, 0.6f, 0.5f}, dark)
        .add(meshId(PrimitiveMesh::Cone), {-0.6f, 2.6f, -0.2f}, {0.6f, 0.6f, 0.6f}, trim);
    Material skin;
    skin.color = {1.0f, 0.8f, 0.65f, 1};
    Material shirt;
    shirt.color = {0.95f, 0.45f, 0.25f, 1};
    s.character.add(meshId(PrimitiveMesh::Capsule), {0, 0.75f, 0}, {0.7f, 0.45f, 0.55f}, shirt)
        .add(meshId(PrimitiveMesh::Sphere), {0, 1.75f, 0}, {0.6f, 0.6f, 0.6f}, skin)
        .add(meshId(PrimitiveMesh::Cylinder), {-0.18f, 0.2f, 0}, {0.22f, 0.4f, 0.22f}, dark)
        .add(meshId(PrimitiveMesh::Cylinder), {0.18f, 0.2f, 0}, {0.22f, 0.4f, 0.22f}, dark);
    Material wood;
    wood.color = {0.85f, 0.62f, 0.38f, 1};
    wood.texture = TextureKind::Stripes;
    wood.uvScale = {4.0f, 1.0f};
    wood.patternStrength = 0.12f;
    // The crate is centred on its origin and 0.5 high, which is why fillList starts the pile at y
    // 0.25 and raises each crate by 0.5.
    s.crate.add(meshId(PrimitiveMesh::Box), {0, 0, 0}, {0.7f, 0.5f, 0.7f}, wood);
    return s;
}

// Refills the whole list from the given time, with nothing carried over from the previous frame,
// so the same time and window size give the same scene. Main times this call as the cost of
// building the list. The renderer is needed only to look up the coin sprite.
void fillList(RenderList& list, const Scene& s, const Renderer& renderer, float time, int width, int height) {
    // The caller reuses one list for all frames; without clearing it, each frame would add another
    // full scene to the last.
    list.clear();
    list.camera.position = {0.0f, 26.0f, -24.0f};
    list.camera.rotation = cameraRotation();
    list.camera.orthographicSize = 12.0f;

    MeshInstance floor;
    floor.mesh = meshId(PrimitiveMesh::Plane);
    floor.world = trs({0, 0, 0}, {80, 1, 80});
    floor.material.color = {0.86f, 0.9f, 0.84f, 1};
    floor.material.texture = TextureKind::Tiles;
    floor.material.uvScale = {40.0f, 40.0f};
    floor.material.patternStrength = 0.1f;
    // Everything else in the scene stands on or above the floor at y 0, so a shadow cast by the
    // floor would have nothing to fall on.
    floor.castsShadow = false;
    list.meshes.push_back(floor);

    // Belts: striped boxes whose stripes scroll.
    for (int b = 0; b < 3; ++b) {
        MeshInstance belt;
        belt.mesh = meshId(PrimitiveMesh::Box);
        belt.world = trs({-6.0f + 6.0f * static_cast<float>(b), 0.2f, 4.0f}, {1.2f, 0.4f, 8.0f}, 90.0f);
        belt.material.color = {0.35f, 0.37f, 0.42f, 1};
        belt.material.texture = TextureKind::Stripes;
        belt.material.uvScale = {8.0f, 1.0f};
        // The offset grows by 1.5 for each second of scene time, so it is 3.0 at two seconds. Only
        // the texture moves; the belt's transform stays the same.
        belt.material.uvOffset = {time * 1.5f, 0.0f};
        belt.material.patternStrength = 0.35f;
        list.meshes.push_back(belt);
        s.machine.appendTo(list, trs({-6.0f + 6.0f * static_cast<float>(b), 0.0f, 9.0f}, glm::vec3(1.0f)));
    }

    // 500 items: 25 stacks of 20.
    int n = 0;
    // The stacks span x from -9 to 9 and z from -8 to 4. The kind depends on the sum of the two
    // grid indices, so a stack holds a single kind and direct neighbours differ: sx 4 and sz 3
    // give 7 % 6 = 1.
    for (int sx = 0; sx < 5; ++sx) {
        for (int sz = 0; sz < 5; ++sz) {
            const int kind = (sx + sz) % 6;
            for (int h = 0; h < 20; ++h, ++n) {
                // Levels are 0.32 apart, which leaves a gap of 0.02 between items 0.3 high, and
                // the first centre at 0.15 puts such an item on the floor. The top level, h = 19,
                // is centred at 6.23. Each level is turned 7 degrees further than the one below.
                const glm::vec3 p(-9.0f + 4.5f * static_cast<float>(sx), 0.15f + 0.32f * static_cast<float>(h),
                                  -8.0f + 3.0f * static_cast<float>(sz));
                s.items[static_cast<std::size_t>(kind)].appendTo(list,
                                                                 trs(p, glm::vec3(1.0f), static_cast<float>(h) * 7.0f));
            }
        }
    }

    // The player with an outline, crates, a glassy pane.
    s.character.appendTo(list, trs({std::sin(time) * 3.0f, 0.0f, -2.0f}, glm::vec3(1.0f), time * 40.0f),
                         glm::vec4(1.0f), true, glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
    // Six crates piled at centres from 0.25 to 2.75.
    for (int c = 0; c < 6; ++c)
        s.crate.appendTo(list, trs({12.0f, 0.25f + 0.5f * static_cast<float>(c), -4.0f}, glm::vec3(1.0f)));
    // The one mesh in the scene with an alpha below 1, so the frame also includes a translucent
    // surface among the opaque ones.
    MeshInstance glass;
    glass.mesh = meshId(PrimitiveMesh::Box);
    glass.world = trs({12.0f, 1.0f, 3.0f}, {3.0f, 2.0f, 0.2f});
    glass.material.color = {0.6f, 0.85f, 1.0f, 0.45f};
    list.meshes.push_back(glass);

    // Bubbles with item icons over the machines, and a number label.
    for (int b = 0; b < 3; ++b) {
        const glm::vec3 top(-6.0f + 6.0f * static_cast<float>(b), 4.2f, 9.0f);
        Billboard bubble;
        bubble.position = top;
        bubble.size = {1.8f, 1.8f};
        bubble.image = ImageRef::sprite(s.bubbleSprite);
        list.billboards.push_back(bubble);
        // Copied from the bubble, so any field not set below stays the same. It sits almost on the
        // bubble, hence its own order value to rank the two.
        Billboard icon = bubble;
        icon.position = top + glm::vec3(0.0f, 0.15f, 0.0f);
        icon.size = {1.1f, 1.1f};
        // Icon ids start at 1 because main registers item k as k + 1; the three machines show
        // items 0, 1 and 2.
        icon.image = ImageRef::icon(b + 1);
        icon.order = 1;
        list.billboards.push_back(icon);
        WorldText label;
        label.position = top + glm::vec3(0.0f, 1.4f, 0.0f);
        // The three labels read 3/20, 7/20 and 11/20.
        label.text = std::to_string(3 + b * 4) + "/20";
        label.style.size = 0.7f;
        label.style.outlineWidth = 0.12f;
        label.onTop = true;
        list.texts.push_back(label);
    }
    // A burst of sparkles.
    for (int p = 0; p < 40; ++p) {
        // Neighbouring sparkles are 0.7 radians apart and all of them circle at 2 radians per
        // second around the glass pane. The height uses 1.3 times the angle, so it drifts out of
        // step with the circle and the sparkles don't share one tilted ring.
        const float a = static_cast<float>(p) * 0.7f + time * 2.0f;
        Particle part;
        part.position = {12.0f + std::cos(a) * 1.5f, 2.5f + std::sin(a * 1.3f), 3.0f + std::sin(a) * 1.5f};
        part.size = 0.4f;
        part.color = {1.0f, 0.85f, 0.3f, 0.9f};
        part.additive = true;
        list.particles.push_back(part);
    }

    // Screen UI: money counter, a button row, a debug line.
    const float w = static_cast<float>(width);
    (void)height;
    // Half the panel's width is subtracted from the middle of the window: at 1280 wide it runs
    // from 510 to 770. The coin and the amount below are offset from the same middle, so they move
    // with it.
    list.ui.rect({w * 0.5f - 130.0f, 16.0f, 260.0f, 64.0f}, {0.12f, 0.14f, 0.2f, 0.65f}, 32.0f);
    list.ui.image({w * 0.5f - 118.0f, 24.0f, 48.0f, 48.0f}, ImageRef::sprite(renderer.sprites().find("coin")));
    TextStyle money;
    money.size = 40.0f;
    money.align = TextAlign::Left;
    money.outlineWidth = 0.08f;
    // The cast drops the fraction, so the amount rises by one every tenth of a second of scene
    // time, about every six frames, and the text is not constant across the run.
    list.ui.text({w * 0.5f - 60.0f, 16.0f, 180.0f, 64.0f}, std::to_string(1250 + static_cast<int>(time * 10.0f)),
                 money);
    const char* labels[] = {"UPGRADE", "MAP", "SPEED x2"};
    for (int b = 0; b < 3; ++b) {
        // Rectangles are x, y, width, height. The step of 190 is a button's 170 plus a gap of 20,
        // so the buttons start at 30, 220 and 410.
        const glm::vec4 r(30.0f + 190.0f * static_cast<float>(b), 620.0f, 170.0f, 70.0f);
        // The darker copy sits 6 lower and is added before the face, so only its bottom edge
        // shows, as the button's thickness.
        list.ui.rect(r + glm::vec4(0, 6, 0, 0), {0.15f, 0.45f, 0.2f, 1.0f}, 18.0f);
        list.ui.rect(r, {0.35f, 0.8f, 0.4f, 1.0f}, 18.0f, 3.0f, {1.0f, 1.0f, 1.0f, 0.9f});
        TextStyle t;
        t.size = 28.0f;
        t.outlineWidth = 0.1f;
        t.outlineColor = {0.1f, 0.3f, 0.12f, 1.0f};
        list.ui.text(r, labels[b], t);
    }
}

} // namespace

int main(int argc, char** argv) {
    int frames = 600;
    bool shadows = true;
    std::string screenshot;
    int width = 1280, height = 720;
    RendererOptions rendererOptions;
    // Options with a value advance i past it, and the test on argc keeps them from reading beyond
    // the last argument. A word that matches no branch is skipped and the defaults stay.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--no-shadows"))
            shadows = false;
        else if (!std::strcmp(argv[i], "--shadow-map"))
            rendererOptions.planarShadows = false;
        else if (!std::strcmp(argv[i], "--soft-shadows"))
            rendererOptions.softShadows = true;
        else if (!std::strcmp(argv[i], "--render-scale") && i + 1 < argc)
            rendererOptions.renderScale = static_cast<float>(std::atof(argv[++i]));
        else if (!std::strcmp(argv[i], "--shadow-size") && i + 1 < argc)
            rendererOptions.shadowMapSize = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc)
            screenshot = argv[++i];
        else if (!std::strcmp(argv[i], "--size") && i + 1 < argc)
            std::sscanf(argv[++i], "%dx%d", &width, &height);
    }
    WindowOptions wo;
    wo.width = width;
    wo.height = height;
    // Pacing and, further down, the swap interval are both turned off; waiting on either would be
    // measured as frame cost.
    wo.targetFps = 0.0;
    wo.initAudio = false;
    wo.resizable = false;
    std::string error;
    auto window = Window::open(wo, error);
    if (!window) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // SDL applies the swap interval to the current GL context, so this has to follow opening the
    // window.
    SDL_GL_SetSwapInterval(0);
    auto renderer = Renderer::create(error, rendererOptions);
    if (!renderer) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    Scene scene = buildScene();
    scene.bubbleSprite = renderer->sprites().find("bubble");
    // Icons are registered before they are baked, and both happen before the loop, because
    // fillList refers to icons 1 to 3 from the first frame.
    for (int k = 0; k < 6; ++k) renderer->icons().setIcon(k + 1, scene.items[static_cast<std::size_t>(k)]);
    renderer->bakeIcons();

    RenderList list;
    std::vector<InputEvent> events;
    std::vector<double> frameMs;
    double buildMs = 0.0, submitMs = 0.0;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const std::uint64_t start = SDL_GetPerformanceCounter();
    // Taken here as well so that a run too short to reach frame 10 still has a starting point.
    double cpuStart = processCpuMs();
    for (int f = 0; f < frames; ++f) {
        // Shader compilation and first-use costs stay out of the processor-time figure.
        if (f == 10) cpuStart = processCpuMs();
        const std::uint64_t t0 = SDL_GetPerformanceCounter();
        events.clear();
        window->pollEvents(events);
        // Scene time comes from the frame number, not the clock, so a slow and a fast machine draw
        // the same sequence and the last frame's screenshot shows the same moment for the same
        // frame count.
        fillList(list, scene, *renderer, static_cast<float>(f) / 60.0f, window->drawableWidth(),
                 window->drawableHeight());
        // Set after the refill, so the command-line choice holds for this render whatever clearing
        // the list does to its light.
        list.light.shadows = shadows;
        const std::uint64_t t1 = SDL_GetPerformanceCounter();
        renderer->render(list, window->drawableWidth(), window->drawableHeight());
        const std::uint64_t t2 = SDL_GetPerformanceCounter();
        // Saved before the swap, since the back buffer's contents are not defined afterwards. It
        // comes after t2, so it counts towards the frame's total time but not towards the renderer
        // calls.
        if (f == frames - 1 && !screenshot.empty()) window->saveScreenshot(screenshot);
        window->swap();
        // The build share runs from t0 to t1 and so includes polling events; the submit share is
        // the render call alone. The swap is in neither and shows up only in the whole-frame time.
        buildMs += static_cast<double>(t1 - t0) * 1000.0 / freq;
        submitMs += static_cast<double>(t2 - t1) * 1000.0 / freq;
        frameMs.push_back(static_cast<double>(SDL_GetPerformanceCounter() - t0) * 1000.0 / freq);
    }
    // Waits for GL work still queued, so that the processor time and wall time read next include
    // it.
    glFinish();
    // The first ten frames are left out of the divisor because the starting point was moved at
    // frame 10: 600 frames are averaged over 590. The lower bound of 1 avoids dividing by zero.
    const double cpuPerFrame = (processCpuMs() - cpuStart) / std::max(1, frames - 10);
    const double total = static_cast<double>(SDL_GetPerformanceCounter() - start) / freq;
    // The first frames include shader compilation; the median says what a steady frame costs.
    std::vector<double> steady(
        frameMs.begin() + std::min<std::ptrdiff_t>(10, static_cast<std::ptrdiff_t>(frameMs.size())), frameMs.end());
    std::sort(steady.begin(), steady.end());
    // With 600 frames, 590 remain after the first ten, so the median is the sample at index 295
    // and the 95th percentile below is at 560. If no frames remain, both are 0.
    const double median = steady.empty() ? 0.0 : steady[steady.size() / 2];
    const double p95 = steady.empty() ? 0.0 : steady[steady.size() * 95 / 100];
    const RenderStats& st = renderer->stats();
    std::printf("render_items: %s, %dx%d, shadows %s%s, render scale %.2f\n", window->glDescription().c_str(),
                window->drawableWidth(), window->drawableHeight(),
                !shadows                        ? "off"
                : rendererOptions.planarShadows ? "planar"
                                                : "map",
                !rendererOptions.planarShadows && rendererOptions.softShadows ? " (soft)" : "",
                rendererOptions.renderScale);
    std::printf("  mesh instances %d, triangles %d, billboard quads %d, ui quads %d\n", st.meshInstances, st.triangles,
                st.billboardQuads, st.uiQuads);
    std::printf("  draw calls per frame %d (shadow pass %d)\n", st.drawCalls, st.shadowDrawCalls);
    // The average covers all frames, including the slow first ones, while the median and
    // percentile come from the steady frames, so the two fps figures can differ.
    std::printf("  frames %d in %.2f s: %.1f fps average; median frame %.2f ms (%.1f fps), 95th percentile %.2f ms\n",
                frames, total, static_cast<double>(frames) / total, median, median > 0 ? 1000.0 / median : 0.0, p95);
    // The rest is what remains of the wall time per frame: 6 s over 600 frames is 10 ms, and with
    // 1 ms of building and 3 ms of renderer calls, 6 ms are left.
    std::printf("  per frame: building the list %.2f ms, renderer calls %.2f ms, the rest (swap, raster) %.2f ms\n",
                buildMs / frames, submitMs / frames, total * 1000.0 / frames - (buildMs + submitMs) / frames);
    // On a loaded machine wall time varies a lot; processor time per frame is the steadier figure:
    // below 2 x 16.7 ms it fits two cores at 60 fps if the work spreads over both.
    std::printf("  processor time per frame %.2f ms (all threads)\n", cpuPerFrame);
    return 0;
}
