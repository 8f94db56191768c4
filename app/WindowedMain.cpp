#include "app/Runner.h"

#include "platform/AdService.h"
#include "platform/AudioMixer.h"
#include "platform/ControlChannel.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "render/AdOverlay.h"
#include "render/AudioDevice.h"
#include "render/DebugPanel.h"
#include "render/Renderer.h"
#include "render/SceneRenderer.h"
#include "render/Window.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace bw::app {

namespace {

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
double frameSeconds(double measured, bool sceneStarts, bool fixedFrames) {
    constexpr double nominal = 1.0 / 60.0;
    if (sceneStarts || fixedFrames) return nominal;
    return std::clamp(measured, 1e-4, 1.0 / 3.0);
}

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

// One line for --frame-stats: frame time (mean, median, p99, max), what the frames drew, and peak memory.
void printFrameStats(const std::vector<FrameRecord>& frames, int width, int height) {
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
                "triangles mean %.0f, max %d; draw calls mean %.1f, max %d; peak memory %.1f MB\n",
                frames.size(), width, height, sum / n, 1000.0 * n / std::max(sum, 1e-9), at(0.5), at(0.99), ms.back(),
                triangles / n, maxTriangles, drawCalls / n, maxDrawCalls, peakResidentMb());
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

} // namespace

int runWindowed(Game& game) {
    const Options& options = game.options();
    render::WindowOptions wo;
    wo.width = options.width;
    wo.height = options.height;
    wo.initAudio = false; // the audio device below opens its own subsystem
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
    // A slow software renderer can draw the world at a fraction of the window's resolution.
    if (const char* scale = std::getenv("BW_RENDER_SCALE")) ro.renderScale = static_cast<float>(std::atof(scale));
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
    if (timed) records.reserve(static_cast<std::size_t>(options.frames.value_or(3600)));
    long long framesSinceLoad = 0;
    render::RenderList list;
    HeldControls held;
    glm::vec2 lastPointer(-1.0f);
    bool screenshotPending = !options.screenshot.empty();
    bool isLastFrame = false;
    int exitCode = 0;

    // Drawing happens at the frame's drawing point, after late update and before end-of-frame routines.
    world.onRender = [&] {
        if (window->isMinimised()) return;
        const int w = window->drawableWidth(), h = window->drawableHeight();
        scene.build(world, list, w, h);
        adOverlay.draw(game.ads(), w, h, list.ui);
        renderer->render(list, w, h);
        debugPanel.recordFrame({static_cast<float>(frameMs), renderer->stats().drawCalls});
        if (debugPanel.isOpen()) {
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplSDL2_NewFrame();
            ImGui::NewFrame();
            debugPanel.draw(world);
            ImGui::Render();
            ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        }
        if (isLastFrame && screenshotPending) {
            std::string shotError;
            if (!window->saveScreenshot(options.screenshot, &shotError)) {
                platform::log().error("screenshot: {}", shotError);
                exitCode = 1;
            }
            screenshotPending = false;
        }
    };

    platform::ControlChannel::Hooks hooks;
    hooks.step = [&game](long long frames) {
        for (long long i = 0; i < frames && !game.world().quitRequested; ++i) game.frame(1.0 / 60.0);
    };
    hooks.extra = [&game](const std::string& op, const nlohmann::json& request, nlohmann::json& reply,
                          std::string& err) { return game.controlOp(op, request, reply, err); };
    std::unique_ptr<platform::ControlChannel> channel;
    if (options.control) channel = std::make_unique<platform::ControlChannel>(world, hooks);
    std::string controlBuffer, controlLine;

    std::vector<render::InputEvent> events;
    // The scene loaded before the loop makes the first frame a scene's first frame.
    std::uint64_t loadsSeen = world.sceneLoadCount() - 1;
    std::uint64_t last = SDL_GetPerformanceCounter();
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    bool closing = false;
    while (!closing && !world.quitRequested) {
        events.clear();
        window->pollEvents(events);
        for (const render::InputEvent& e : events) {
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
                    render::DebugPanel::isOnHiddenButton(e.x, e.y, static_cast<float>(window->drawableWidth()))) {
                    debugPanel.toggle();
                    break;
                }
                // A showing ad covers the game: its close button is the only thing to press.
                if (adOverlay.handlePointer(e, game.ads(), window->drawableWidth(), window->drawableHeight())) {
                    scene.cancelPointers();
                    break;
                }
                scene.handlePointer(e);
                lastPointer = {e.x, e.y};
                break;
            case render::InputEventType::KeyDown:
                if (e.key == render::Key::F1 && !e.isRepeat) debugPanel.toggle();
                held.key(e.key, true);
                break;
            case render::InputEventType::KeyUp:
                held.key(e.key, e.type == render::InputEventType::KeyDown);
                break;
            case render::InputEventType::GamepadAxisMotion:
                if (e.axis == render::GamepadAxis::LeftX) held.pad.x = e.axisValue;
                if (e.axis == render::GamepadAxis::LeftY) held.pad.y = e.axisValue;
                break;
            case render::InputEventType::FocusGained:
                audio.setPaused(false);
                world.sendApplicationFocus(true);
                break;
            case render::InputEventType::FocusLost:
                scene.cancelPointers();
                held = HeldControls{};
                audio.setPaused(true);
                world.sendApplicationFocus(false);
                break;
            case render::InputEventType::Minimised:
                audio.setPaused(true);
                world.sendApplicationPause(true);
                break;
            case render::InputEventType::Restored:
                audio.setPaused(false);
                world.sendApplicationPause(false);
                break;
            case render::InputEventType::CloseRequested:
                closing = true;
                break;
            default:
                break;
            }
        }
        if (closing) break;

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

        while (channel && readControlLine(controlBuffer, controlLine)) {
            if (controlLine.find_first_not_of(" \t\r") == std::string::npos) continue;
            std::cout << channel->handle(controlLine) << '\n' << std::flush;
        }

        const std::uint64_t now = SDL_GetPerformanceCounter();
        const double measured = static_cast<double>(now - last) / frequency;
        last = now;
        // The turn that just ended (its events, its frame, its swap and wait) is the frame a player saw.
        if (timed && framesSinceLoad > warmUpFrames)
            records.push_back({static_cast<float>(measured * 1000.0), renderer->stats().triangles,
                               renderer->stats().drawCalls});
        framesSinceLoad = world.sceneLoadCount() != loadsSeen ? 0 : framesSinceLoad + 1;
        isLastFrame = options.frames && game.framesRun() + 1 >= *options.frames;
        game.frame(frameSeconds(measured, world.sceneLoadCount() != loadsSeen, options.frames.has_value()));
        loadsSeen = world.sceneLoadCount();
        audio.pump(mixer);
        frameMs = static_cast<double>(SDL_GetPerformanceCounter() - now) * 1000.0 / frequency;
        window->swap();
        if (options.frames && game.framesRun() >= *options.frames) break;
    }
    // The last frame's own time ends here.
    if (timed && framesSinceLoad > warmUpFrames)
        records.push_back({static_cast<float>(static_cast<double>(SDL_GetPerformanceCounter() - last) * 1000.0 / frequency),
                           renderer->stats().triangles, renderer->stats().drawCalls});
    world.onRender = nullptr;
    if (options.frameStats) printFrameStats(records, window->drawableWidth(), window->drawableHeight());
    if (!options.frameTimesFile.empty()) {
        std::ofstream out(options.frameTimesFile);
        for (const FrameRecord& f : records) out << f.ms * 1000.0f << ' ' << f.triangles << ' ' << f.drawCalls << '\n';
        if (!out.flush()) {
            std::cerr << "--frame-times: cannot write " << options.frameTimesFile << '\n';
            exitCode = 1;
        }
    }
    game.shutdown();
    audio.close(mixer);
    return exitCode;
}

} // namespace bw::app
