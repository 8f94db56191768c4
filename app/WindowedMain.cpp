#include "app/Recorder.h"
#include "app/ReplayPlayer.h"
#include "app/Runner.h"

#include "core/DisplaySetting.h"
#include "core/PauseMenu.h"
#include "platform/AdService.h"
#include "platform/AudioMixer.h"
#include "platform/Button.h"
#include "platform/Canvas.h"
#include "platform/ControlChannel.h"
#include "platform/Log.h"
#include "platform/PrefsStore.h"
#include "platform/UiRect.h"
#include "platform/World.h"
#include "render/AdOverlay.h"
#include "render/AudioDevice.h"
#include "render/DebugPanel.h"
#include "render/Renderer.h"
#include "render/SceneRenderer.h"
#include "render/ViewProjection.h"
#include "render/Window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace bw::app {

namespace {

using platform::Component;

constexpr float gamepadDeadZone = 0.2f;

// Keys and the gamepad's left stick, folded into the joystick axes when no on-screen stick is held.
struct HeldControls {
    bool left = false, right = false, up = false, down = false;
    glm::vec2 pad{0.0f};

    void key(render::Key k, bool down_) {
        switch (k) {
        case render::Key::A:
        case render::Key::Left:
            left = down_;
            break;
        case render::Key::D:
        case render::Key::Right:
            right = down_;
            break;
        case render::Key::W:
        case render::Key::Up:
            up = down_;
            break;
        case render::Key::S:
        case render::Key::Down:
            down = down_;
            break;
        default:
            break;
        }
    }
    glm::vec2 axes() const {
        glm::vec2 k(static_cast<float>(right) - static_cast<float>(left),
                    static_cast<float>(up) - static_cast<float>(down));
        if (glm::length(k) > 1.0f) k = glm::normalize(k);
        if (k != glm::vec2(0.0f)) return k;
        // The stick's y runs down; the game's vertical axis runs up.
        const glm::vec2 p(pad.x, -pad.y);
        return glm::length(p) > gamepadDeadZone ? glm::clamp(p, glm::vec2(-1.0f), glm::vec2(1.0f)) : glm::vec2(0.0f);
    }
};

// Complete lines waiting on standard input, without blocking the frame.
bool readControlLine(std::string& buffer, std::string& line) {
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    while (::poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN) != 0) {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) break;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    const std::size_t end = buffer.find('\n');
    if (end == std::string::npos) return false;
    line = buffer.substr(0, end);
    buffer.erase(0, end + 1);
    return true;
}

// The play time of one frame. A scene's first frame (the one its objects start in) counts as one frame at
// 60 frames per second: the time its load took is not play time, and moves that fix their per-frame step
// in their first frame (the claw bringing the character in) would otherwise crawl after a load measured
// as nothing or jump after a slow one. A run of a set number of frames (tests, screenshots) steps 1/60 s
// per frame like the headless runner, so its last picture does not depend on how fast the machine draws.
// Measured lengths are whole microseconds, so that a record holds them exactly in a few bytes.
double frameSeconds(double measured, bool sceneStarts, bool fixedFrames) {
    constexpr double nominal = 1.0 / 60.0;
    if (sceneStarts || fixedFrames) return nominal;
    return std::round(std::clamp(measured, 1e-4, 1.0 / 3.0) * 1e6) / 1e6;
}

Recorder::PointerPhase pointerPhase(render::InputEventType type) {
    return type == render::InputEventType::PointerDown ? Recorder::PointerPhase::Down
           : type == render::InputEventType::PointerUp ? Recorder::PointerPhase::Up
                                                       : Recorder::PointerPhase::Move;
}

// Test-only: window events and control lines from the file named by BW_TEST_INPUT, each delivered before
// a given frame as if it had come from the window or standard input, so that a test can drive the window's
// own input path. One a line: "<frame> down|move|up <pointer> <x> <y>", "<frame> key w|a|s|d|escape down|up",
// "<frame> focus|blur|minimise|restore", "<frame> control <request>". The game never sets it.
struct ScriptedInput {
    struct Line {
        long long frame = 0;
        render::InputEvent event;
        std::string control; // a control line instead of an event
    };
    std::vector<Line> lines;
    std::size_t next = 0;

    static ScriptedInput fromEnvironment() {
        ScriptedInput s;
        const char* file = std::getenv("BW_TEST_INPUT");
        if (file == nullptr) return s;
        std::ifstream in(file);
        std::string text;
        while (std::getline(in, text)) {
            std::istringstream ls(text);
            Line l;
            std::string kind;
            if (!(ls >> l.frame >> kind)) continue;
            render::InputEvent& e = l.event;
            if (kind == "down" || kind == "move" || kind == "up") {
                e.type = kind == "down"   ? render::InputEventType::PointerDown
                         : kind == "move" ? render::InputEventType::PointerMove
                                          : render::InputEventType::PointerUp;
                ls >> e.pointerId >> e.x >> e.y;
                e.isPointerHeld = kind != "up";
            } else if (kind == "key") {
                std::string key, dir;
                ls >> key >> dir;
                e.type = dir == "down" ? render::InputEventType::KeyDown : render::InputEventType::KeyUp;
                e.key = key == "w"        ? render::Key::W
                        : key == "a"      ? render::Key::A
                        : key == "s"      ? render::Key::S
                        : key == "escape" ? render::Key::Escape
                                          : render::Key::D;
            } else if (kind == "focus" || kind == "blur" || kind == "minimise" || kind == "restore") {
                e.type = kind == "focus"      ? render::InputEventType::FocusGained
                         : kind == "blur"     ? render::InputEventType::FocusLost
                         : kind == "minimise" ? render::InputEventType::Minimised
                                              : render::InputEventType::Restored;
            } else if (kind == "control") {
                std::getline(ls, l.control);
            } else {
                continue;
            }
            s.lines.push_back(std::move(l));
        }
        return s;
    }
    // The events due before `frame`; control lines go to `controls`.
    void due(long long frame, std::vector<render::InputEvent>& events, std::vector<std::string>& controls) {
        for (; next < lines.size() && lines[next].frame <= frame; ++next) {
            if (lines[next].control.empty())
                events.push_back(lines[next].event);
            else
                controls.push_back(lines[next].control);
        }
    }
};

// The back action (Escape, a phone's back button): the scene's pause menu closes the topmost panel, or
// opens the pause panel when none is open. Nothing while an ad covers the game.
void pressBack(Game& game) {
    if (game.ads().isShowing()) return;
    if (PauseMenu* menu = game.world().findObjectOfType<PauseMenu>()) menu->Back();
}

bool storedSwitch(platform::World& world, const char* key) {
    const platform::PrefsStore* prefs = world.services().prefs;
    return prefs != nullptr && prefs->getInt(key, 0) == 1;
}

void flipStoredSwitch(platform::World& world, const char* key) {
    if (platform::PrefsStore* prefs = world.services().prefs) prefs->setInt(key, storedSwitch(world, key) ? 0 : 1);
}

// The frame counter in the bottom-left corner, clear of the HUD along the top: frames per second over the
// last half second of real time.
class FpsCounter {
public:
    void frame(double seconds) {
        elapsed_ += seconds;
        ++frames_;
        if (elapsed_ >= 0.5) {
            shown_ = static_cast<int>(std::lround(static_cast<double>(frames_) / elapsed_));
            elapsed_ = 0.0;
            frames_ = 0;
        }
    }
    void draw(render::UiDrawList& ui, int height) const {
        render::TextStyle style;
        style.size = std::max(16.0f, static_cast<float>(height) / 36.0f);
        style.align = render::TextAlign::Left;
        style.outlineWidth = 0.12f;
        const float pad = style.size * 0.5f;
        ui.text({pad, static_cast<float>(height) - style.size - pad, style.size * 6.0f, style.size},
                std::to_string(shown_) + " FPS", style);
    }

private:
    double elapsed_ = 0.0;
    int frames_ = 0;
    int shown_ = 0;
};
// What one presented frame took (from the start of one loop turn to the next, pacing included) and drew.
struct FrameRecord {
    float ms;
    int triangles;
    int drawCalls;
};

// The process's peak resident memory in megabytes (VmHWM), 0 where /proc is not there.
double peakResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0.0;
}

// Processor time of the whole process (game, rasteriser threads), in seconds.
double processCpuSeconds() {
    rusage use{};
    if (getrusage(RUSAGE_SELF, &use) != 0) return 0.0;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// One line for --frame-stats: frame time (mean, median, p99, max), what the frames drew, peak memory, and
// the processor time a frame took over all threads (on a loaded machine the wall times grow, this less).
void printFrameStats(const std::vector<FrameRecord>& frames, int width, int height, double cpuSeconds) {
    if (frames.empty()) {
        std::printf("frame stats: no frame measured\n");
        return;
    }
    std::vector<float> ms;
    double sum = 0.0, triangles = 0.0, drawCalls = 0.0;
    int maxTriangles = 0, maxDrawCalls = 0;
    for (const FrameRecord& f : frames) {
        ms.push_back(f.ms);
        sum += f.ms;
        triangles += f.triangles;
        drawCalls += f.drawCalls;
        maxTriangles = std::max(maxTriangles, f.triangles);
        maxDrawCalls = std::max(maxDrawCalls, f.drawCalls);
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&ms](double q) { return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))]; };
    const double n = static_cast<double>(frames.size());
    std::printf("frames %zu at %dx%d: mean %.2f ms (%.1f fps), median %.2f ms, p99 %.2f ms, max %.2f ms; "
                "triangles mean %.0f, max %d; draw calls mean %.1f, max %d; peak memory %.1f MB; "
                "processor %.2f ms a frame\n",
                frames.size(), width, height, sum / n, 1000.0 * n / std::max(sum, 1e-9), at(0.5), at(0.99), ms.back(),
                triangles / n, maxTriangles, drawCalls / n, maxDrawCalls, peakResidentMb(), cpuSeconds * 1000.0 / n);
    std::fflush(stdout);
}

// Dear ImGui for the developer's debug panel only; the player's UI is the renderer's own.
class ImGuiLayer {
public:
    explicit ImGuiLayer(render::Window& window) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::StyleColorsDark();
        ImGui_ImplSDL2_InitForOpenGL(window.sdlWindow(), window.glContext());
        ImGui_ImplOpenGL3_Init("#version 300 es");
        window.setRawEventHook([](const SDL_Event& e) { ImGui_ImplSDL2_ProcessEvent(&e); });
    }
    ~ImGuiLayer() {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    ImGuiLayer(const ImGuiLayer&) = delete;
    ImGuiLayer& operator=(const ImGuiLayer&) = delete;
};

// The window's loop; with `replay`, the record's inputs drive the game instead of the window's.
int runWindowLoop(Game& game, ReplayPlayer* replay) {
#ifdef __GLIBC__
    // The software rasteriser allocates and frees large blocks every frame (its triangle bins, vertex and
    // instance copies). By default glibc raises its mapping threshold each time such a block is freed, so
    // later ones come from the heap, which they fragment and never shrink: the busiest factory peaked at
    // 212 MB that way, 166 MB with the threshold held here (blocks above it are mapped and unmapped).
    // The heap's top is given back only past 16 MB: freed and allocated again each frame, smaller blocks
    // (the scene's bins) would otherwise go back to the system and fault in anew every frame.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 16 * 1024 * 1024);
#endif
    const Options& options = game.options();
    Recorder* recorder = game.recorder();
    render::WindowOptions wo;
    wo.width = replay != nullptr ? replay->header().screenWidth : options.width;
    wo.height = replay != nullptr ? replay->header().screenHeight : options.height;
    wo.initAudio = false; // the audio device below opens its own subsystem
    wo.fitToDisplay = !options.sizeGiven;
    wo.fullScreen = storedSwitch(game.world(), DisplaySetting::fullScreenKey);
    std::string error;
    std::unique_ptr<render::Window> window = render::Window::open(wo, error);
    if (!window) {
        platform::log().error("{} (run with --headless to play without a window)", error);
        return 1;
    }
    // Measuring aid: BW_FRAME_PACING=0 presents every frame as soon as it is drawn.
    if (const char* pacing = std::getenv("BW_FRAME_PACING"); pacing != nullptr && std::string(pacing) == "0")
        window->setPacing(0.0);
    render::RendererOptions ro;
    // A slow software renderer can draw the world at a fraction of the window's resolution (README: options).
    {
        std::string problem;
        ro.renderScale = render::RendererOptions::renderScaleFrom(std::getenv("BW_RENDER_SCALE"), problem);
        if (!problem.empty()) platform::log().warn("{}", problem);
    }
    // Measuring aid: BW_TRIANGLE_BUDGET=0 draws every part in full detail.
    if (const char* budget = std::getenv("BW_TRIANGLE_BUDGET")) ro.triangleBudget = std::max(0, std::atoi(budget));
    // Measuring aid: BW_SHADOW_LAYER=0 flattens every caster's shadow every frame.
    if (const char* layer = std::getenv("BW_SHADOW_LAYER")) ro.shadowLayer = std::string(layer) != "0";
    // Measuring aid: BW_DRAW=ui draws the screen UI alone over the cleared window, BW_DRAW=none only clears.
    if (const char* draw = std::getenv("BW_DRAW")) {
        ro.drawWorld = std::string(draw) == "all";
        ro.drawUi = std::string(draw) != "none";
    }
    std::unique_ptr<render::Renderer> renderer = render::Renderer::create(error, ro);
    if (!renderer) {
        platform::log().error("renderer: {}", error);
        return 1;
    }
    if (!options.quiet)
        platform::log().info("window: {}x{}, {}", window->drawableWidth(), window->drawableHeight(),
                             window->glDescription());

    platform::World& world = game.world();
    render::SceneRenderer scene(*renderer);
    ImGuiLayer imgui(*window);
    render::DebugPanel debugPanel;
    debugPanel.setOpen(options.debugPanel);
    if (recorder != nullptr) {
        debugPanel.onSaveReplay = [&game] {
            std::string saveError;
            const std::filesystem::path file = game.saveReplay(saveError);
            return file.empty() ? "Save replay failed: " + saveError : "Saved " + file.string();
        };
        debugPanel.onChange = [recorder](const nlohmann::json& request) { recorder->drawControl(request.dump()); };
        recorder->resize(window->drawableWidth(), window->drawableHeight());
    }
    render::AdOverlay adOverlay;
    render::AudioDevice audio;
    platform::AudioMixer& mixer = world.system<platform::AudioMixer>();
    audio.open(mixer);
    double frameMs = 0.0;
    // Frame figures for --frame-stats / --frame-times. The first second after a scene load is left out:
    // shader variants compile the first time something needs them, which is start-up, not play.
    constexpr long long warmUpFrames = 60;
    const bool timed = options.frameStats || !options.frameTimesFile.empty();
    std::vector<FrameRecord> records;
    double cpuAtFirstRecord = 0.0;
    if (timed) records.reserve(static_cast<std::size_t>(options.frames.value_or(3600)));
    long long framesSinceLoad = 0;
    render::RenderList list;
    HeldControls held;
    glm::vec2 lastPointer(-1.0f);
    bool screenshotPending = !options.screenshot.empty();
    bool dumping = !options.frameDump.empty();
    long long framesDumped = 0;
    bool isLastFrame = false;
    int exitCode = 0;
    FpsCounter fps;
    bool showFps = false;
    bool drawFrame = true;
    bool drewThisTurn = false; // the turn's frame was drawn and waits to be presented by the next one

    // Drawing happens at the frame's drawing point, after late update and before end-of-frame routines.
    world.onRender = [&] {
        // Replaying, the record's window lays out the UI its presses land on (the window opens at its size).
        if (replay != nullptr) replay->layoutUi();
        if (window->isMinimised() || !drawFrame) return;
        const int w = window->drawableWidth(), h = window->drawableHeight();
        // The banner's strip along the bottom is the ad service's: the UI and the joystick keep above it.
        const int inset = render::AdOverlay::bottomInset(game.ads(), w, h);
        scene.setBottomInset(inset);
        scene.build(world, list, w, h);
        if (showFps) fps.draw(list.ui, h - inset);
        adOverlay.draw(game.ads(), w, h, list.ui);
        list.uiCoveredBottom = inset; // the banner's strip is opaque
        renderer->prepare(list, w, h);
        // The last frame shows only now: its rasterising went on while this frame's game and planning ran.
        window->swapPending();
        renderer->draw(list, w, h);
        debugPanel.recordFrame({static_cast<float>(frameMs), renderer->stats().drawCalls});
        if (debugPanel.isOpen()) {
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplSDL2_NewFrame();
            ImGui::NewFrame();
            debugPanel.draw(world);
            ImGui::Render();
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        }
        if (dumping && (game.framesRun() + 1) % options.frameDumpEvery == 0) { // the frame being drawn
            // Numbered one after another, so a clip maker reads them as one sequence.
            char name[32];
            std::snprintf(name, sizeof name, "frame-%05lld.png", ++framesDumped);
            std::string dumpError;
            if (!window->saveScreenshot((options.frameDump / name).string(), &dumpError)) {
                platform::log().error("--frame-dump: {}; no more frames are written", dumpError);
                dumping = false;
                exitCode = 1;
            }
        }
        if (isLastFrame && screenshotPending) {
            std::string shotError;
            if (!window->saveScreenshot(options.screenshot, &shotError)) {
                platform::log().error("screenshot: {}", shotError);
                exitCode = 1;
            }
            screenshotPending = false;
        }
        window->swapLater();
        drewThisTurn = true;
    };

    platform::ControlChannel::Hooks hooks;
    // A control step draws only its last frame: nothing looks at the ones between, and drawing them is
    // most of a windowed test's time.
    hooks.step = [&game, &drawFrame](long long frames) {
        for (long long i = 0; i < frames && !game.world().quitRequested; ++i) {
            drawFrame = i + 1 == frames;
            game.frame(1.0 / 60.0);
        }
        drawFrame = true;
    };
    hooks.extra = [&game, &window, &list, &scene](const std::string& op, const nlohmann::json& request,
                                                  nlohmann::json& reply, std::string& err) {
        // Windowed only: where a world point was drawn in the last frame, in pixels from the top left. The
        // point is `position`, or an object's position plus `offset`.
        if (op == "screenPoint") {
            const auto vec3At = [&request](const char* key, glm::vec3& out) {
                const auto it = request.find(key);
                if (it == request.end()) return true;
                if (!it->is_array() || it->size() != 3) return false;
                for (int i = 0; i < 3; ++i) {
                    if (!(*it)[static_cast<std::size_t>(i)].is_number()) return false;
                    out[i] = (*it)[static_cast<std::size_t>(i)].get<float>();
                }
                return true;
            };
            glm::vec3 point(0.0f), offset(0.0f);
            if (!vec3At("position", point) || !vec3At("offset", offset)) {
                err = "screenPoint: \"position\" and \"offset\" must be [x, y, z]";
                return true;
            }
            if (request.contains("object")) {
                const platform::GameObject* go = game.world().findByPath(request.value("object", ""));
                if (go == nullptr) {
                    err = "screenPoint: no object " + request.value("object", std::string());
                    return true;
                }
                point = go->transform().position();
            }
            const render::ViewProjection vp =
                render::ViewProjection::fromCamera(list.camera, window->drawableWidth(), window->drawableHeight());
            const glm::vec3 p = vp.worldToScreen(point + offset);
            reply["pixel"] = {p.x, p.y};
            return true;
        }
        // Windowed only: the banner's strip as last drawn and where the joystick may be drawn, in pixels
        // (x, y from the top, width, height).
        if (op == "banner") {
            const glm::vec4 b =
                render::AdOverlay::banner(game.ads(), window->drawableWidth(), window->drawableHeight());
            const glm::vec4 z = scene.joystick().zone();
            reply["visible"] = b.w > 0.0f;
            reply["rect"] = {b.x, b.y, b.z, b.w};
            reply["joystickZone"] = {z.x, z.y, z.z, z.w};
            return true;
        }
        // Windowed only: every active button's laid-out rectangle in pixels, as `screenRect` gives one; with
        // "all": true the hidden ones' too (where they lie once their panel shows).
        if (op == "buttonRects") {
            const bool all = request.value("all", false);
            std::vector<const platform::Button*> buttons;
            if (all) {
                for (const platform::GameObject* go : game.world().liveObjects())
                    if (const platform::Button* b = go->getComponent<platform::Button>()) buttons.push_back(b);
            } else {
                for (const platform::Button* b : game.world().findObjectsOfType<platform::Button>())
                    buttons.push_back(b);
            }
            if (all) {
                // A hidden canvas was not laid out for this window: lay it out as it would be once shown (the
                // shown ones keep the layout they were drawn with).
                const int w = window->drawableWidth(), h = window->drawableHeight();
                const int inset = render::AdOverlay::bottomInset(game.ads(), w, h);
                for (const platform::GameObject* go : game.world().liveObjects())
                    if (platform::Canvas* c = go->getComponent<platform::Canvas>();
                        c != nullptr && !go->activeInHierarchy())
                        c->setScreenSize({static_cast<float>(w), static_cast<float>(std::max(1, h - inset))});
            }
            nlohmann::json rects = nlohmann::json::array();
            for (const platform::Button* b : buttons) {
                const platform::Canvas* canvas = nullptr;
                for (const platform::Transform* t = &b->gameObject().transform(); t != nullptr && canvas == nullptr;
                     t = t->parent())
                    canvas = t->gameObject().getComponent<platform::Canvas>();
                if (!b->enabled() || canvas == nullptr) continue;
                const glm::vec4 r = platform::UiRect::rectOf(b->gameObject()) * canvas->scaleFactor();
                rects.push_back({{"object", b->gameObject().path()},
                                 {"rect", {r.x, canvas->screenSize().y - r.y - r.w, r.z, r.w}}});
            }
            reply["rects"] = rects;
            return true;
        }
        // Windowed only: a screen element's laid-out rectangle in pixels (x, y from the top, width, height).
        if (op == "screenRect") {
            const platform::GameObject* go = game.world().findByPath(request.value("object", ""));
            if (go == nullptr) {
                err = "screenRect: no object " + request.value("object", std::string());
                return true;
            }
            const platform::Canvas* canvas = nullptr;
            for (const platform::Transform* t = &go->transform(); t != nullptr && canvas == nullptr; t = t->parent())
                canvas = t->gameObject().getComponent<platform::Canvas>();
            if (canvas == nullptr) {
                err = "screenRect: " + go->path() + " is not on a canvas";
                return true;
            }
            const glm::vec4 r = platform::UiRect::rectOf(*go) * canvas->scaleFactor();
            reply["rect"] = {r.x, canvas->screenSize().y - r.y - r.w, r.z, r.w};
            return true;
        }
        // Windowed only: the last frame drawn, as a PNG at `file` (tests take several pictures in one run).
        if (op == "screenshot") {
            const std::string file = request.value("file", "");
            if (file.empty()) {
                err = "screenshot: needs \"file\"";
                return true;
            }
            if (!window->saveScreenshot(file, &err)) return true;
            reply["file"] = file;
            reply["width"] = window->drawableWidth();
            reply["height"] = window->drawableHeight();
            return true;
        }
        return game.controlOp(op, request, reply, err);
    };
    std::unique_ptr<platform::ControlChannel> channel;
    if (options.control) channel = std::make_unique<platform::ControlChannel>(world, hooks);
    std::string controlBuffer, controlLine;

    std::vector<render::InputEvent> events;
    ScriptedInput script = ScriptedInput::fromEnvironment();
    std::vector<std::string> scriptedControls;
    // The scene loaded before the loop makes the first frame a scene's first frame.
    std::uint64_t loadsSeen = world.sceneLoadCount() - 1;
    std::uint64_t last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    bool closing = false;
    while (!closing && !world.quitRequested) {
        events.clear();
        window->pollEvents(events);
        scriptedControls.clear();
        if (replay == nullptr) script.due(game.framesRun() + 1, events, scriptedControls);
        for (const render::InputEvent& e : events) {
            // Replaying, the window only closes and opens the debug panel; the record plays the game.
            if (replay != nullptr) {
                if (e.type == render::InputEventType::CloseRequested) closing = true;
                if (e.type == render::InputEventType::KeyDown && e.key == render::Key::F1 && !e.isRepeat)
                    debugPanel.toggle();
                continue;
            }
            switch (e.type) {
            case render::InputEventType::PointerDown:
            case render::InputEventType::PointerMove:
            case render::InputEventType::PointerUp:
                // The open debug panel keeps the pointers it is under from the game.
                if (debugPanel.isOpen() && ImGui::GetIO().WantCaptureMouse &&
                    e.type != render::InputEventType::PointerUp)
                    break;
                // The hidden corner button opens the debug panel on a touch screen, where there is no F1.
                if (e.type == render::InputEventType::PointerDown &&
                    render::DebugPanel::isOnHiddenButton(e.x, e.y, static_cast<float>(window->drawableWidth()),
                                                         static_cast<float>(window->drawableHeight()))) {
                    debugPanel.toggle();
                    break;
                }
                // A showing ad covers the game: its close button is the only thing to press.
                if (adOverlay.handlePointer(e, game.ads(), window->drawableWidth(), window->drawableHeight())) {
                    if (recorder != nullptr)
                        recorder->pointer(pointerPhase(e.type), e.pointerId, {e.x, e.y},
                                          {window->drawableWidth(), window->drawableHeight()});
                    scene.cancelPointers();
                    break;
                }
                if (recorder != nullptr)
                    recorder->pointer(pointerPhase(e.type), e.pointerId, {e.x, e.y},
                                      {window->drawableWidth(), window->drawableHeight()});
                scene.handlePointer(e);
                lastPointer = {e.x, e.y};
                break;
            case render::InputEventType::KeyDown:
                if (e.key == render::Key::F1 && !e.isRepeat) debugPanel.toggle();
                // A key the debug panel takes for typing never reached the game.
                if (recorder != nullptr && !e.isRepeat && !(debugPanel.isOpen() && ImGui::GetIO().WantCaptureKeyboard))
                    recorder->key(static_cast<int>(e.key), e.rawKey, true);
                if (e.key == render::Key::F11 && !e.isRepeat) flipStoredSwitch(world, DisplaySetting::fullScreenKey);
                if (e.key == render::Key::Escape && !e.isRepeat &&
                    !(debugPanel.isOpen() && ImGui::GetIO().WantCaptureKeyboard))
                    pressBack(game);
                held.key(e.key, true);
                break;
            case render::InputEventType::KeyUp:
                if (recorder != nullptr) recorder->key(static_cast<int>(e.key), e.rawKey, false);
                held.key(e.key, e.type == render::InputEventType::KeyDown);
                break;
            case render::InputEventType::GamepadAxisMotion:
                if (e.axis == render::GamepadAxis::LeftX) held.pad.x = e.axisValue;
                if (e.axis == render::GamepadAxis::LeftY) held.pad.y = e.axisValue;
                break;
            case render::InputEventType::FocusGained:
                if (recorder != nullptr) recorder->app(Recorder::AppEvent::Focus);
                audio.setPaused(false);
                world.sendApplicationFocus(true);
                break;
            case render::InputEventType::FocusLost:
                if (recorder != nullptr) recorder->app(Recorder::AppEvent::Blur);
                scene.cancelPointers();
                held = HeldControls{};
                audio.setPaused(true);
                world.sendApplicationFocus(false);
                break;
            case render::InputEventType::Minimised:
                if (recorder != nullptr) recorder->app(Recorder::AppEvent::Pause);
                audio.setPaused(true);
                world.sendApplicationPause(true);
                break;
            case render::InputEventType::Restored:
                if (recorder != nullptr) recorder->app(Recorder::AppEvent::Resume);
                audio.setPaused(false);
                world.sendApplicationPause(false);
                break;
            case render::InputEventType::Resized:
                if (recorder != nullptr) recorder->resize(window->drawableWidth(), window->drawableHeight());
                break;
            case render::InputEventType::CloseRequested:
                closing = true;
                break;
            default:
                break;
            }
        }
        if (closing) break;

        // Full screen and the frame counter follow their stored settings (the settings panel, F11).
        const bool wantFullScreen = storedSwitch(world, DisplaySetting::fullScreenKey);
        if (wantFullScreen != window->isFullScreen()) window->setFullScreen(wantFullScreen);
        showFps = options.showFps || storedSwitch(world, DisplaySetting::showFpsKey);

        if (replay != nullptr) {
            // At the recorded pace: a frame shows for as long as it lasted in the recorded run.
            const double wait =
                replay->pendingFrameSeconds() - static_cast<double>(SDL_GetPerformanceCounter() - last) / frequency;
            if (wait > 0.0) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
            last = SDL_GetPerformanceCounter();
            if (!replay->nextFrame()) break;
            audio.pump(mixer);
            window->swap();
            drewThisTurn = false;
            continue;
        }

        platform::Input& input = world.input();
        if (scene.joystick().isHeld()) {
            input.joystick = scene.joystick().axes();
            input.joystickHeld = true;
        } else if (!channel || held.axes() != glm::vec2(0.0f)) {
            // With the control channel on, its joystick stands until a local control moves.
            input.joystick = held.axes();
            input.joystickHeld = input.joystick != glm::vec2(0.0f);
        }
        input.pointerOverUi = scene.pointerOverUi(lastPointer);
        if (recorder != nullptr) recorder->input(input);

        for (const std::string& line : scriptedControls) {
            if (recorder != nullptr) recorder->control(line);
            if (channel) std::cout << channel->handle(line) << '\n' << std::flush;
        }
        while (channel && readControlLine(controlBuffer, controlLine)) {
            if (controlLine.find_first_not_of(" \t\r") == std::string::npos) continue;
            if (recorder != nullptr) recorder->control(controlLine);
            std::cout << channel->handle(controlLine) << '\n' << std::flush;
        }

        const std::uint64_t now = SDL_GetPerformanceCounter();
        const double measured = static_cast<double>(now - last) / frequency;
        last = now;
        fps.frame(measured);
        // The turn that just ended (its events, its frame, its swap and wait) is the frame a player saw.
        if (timed && framesSinceLoad > warmUpFrames) {
            if (records.empty()) cpuAtFirstRecord = processCpuSeconds() - measured; // about this turn's start
            records.push_back(
                {static_cast<float>(measured * 1000.0), renderer->stats().triangles, renderer->stats().drawCalls});
        }
        framesSinceLoad = world.sceneLoadCount() != loadsSeen ? 0 : framesSinceLoad + 1;
        isLastFrame = options.frames && game.framesRun() + 1 >= *options.frames;
        // A run of set frames or a frame dump steps 1/60 s a frame, so a clip plays at the game's own pace.
        game.frame(frameSeconds(measured, world.sceneLoadCount() != loadsSeen,
                                options.frames.has_value() || !options.frameDump.empty()));
        loadsSeen = world.sceneLoadCount();
        audio.pump(mixer);
        frameMs = static_cast<double>(SDL_GetPerformanceCounter() - now) * 1000.0 / frequency;
        // A drawn frame is presented by the next one, once that one's game work is done; a turn that drew
        // nothing (minimised, a control step's skipped frames) swaps as before, which also keeps its pace.
        if (!drewThisTurn) window->swap();
        drewThisTurn = false;
        if (options.frames && game.framesRun() >= *options.frames) break;
    }
    window->swapPending();
    // The last frame's own time ends here.
    if (timed && framesSinceLoad > warmUpFrames)
        records.push_back(
            {static_cast<float>(static_cast<double>(SDL_GetPerformanceCounter() - last) * 1000.0 / frequency),
             renderer->stats().triangles, renderer->stats().drawCalls});
    world.onRender = nullptr;
    if (options.frameStats)
        printFrameStats(records, window->drawableWidth(), window->drawableHeight(),
                        records.empty() ? 0.0 : processCpuSeconds() - cpuAtFirstRecord);
    if (!options.frameTimesFile.empty()) {
        std::ofstream out(options.frameTimesFile);
        for (const FrameRecord& f : records) out << f.ms * 1000.0f << ' ' << f.triangles << ' ' << f.drawCalls << '\n';
        if (!out.flush()) {
            std::cerr << "--frame-times: cannot write " << options.frameTimesFile << '\n';
            exitCode = 1;
        }
    }
    audio.close(mixer);
    if (replay != nullptr) return replay->finish();
    game.shutdown();
    return exitCode;
}

} // namespace

int runWindowed(Game& game) {
    return runWindowLoop(game, nullptr);
}

int runWindowedReplay(ReplayPlayer& player) {
    return runWindowLoop(player.game(), &player);
}

} // namespace bw::app
