#pragma once

#include "render/FramePacer.h"
#include "render/Image.h"
#include "render/InputEvent.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace bw::render {

struct WindowOptions {
    std::string title = "Beltworks";
    int width = 1280;
    int height = 720;
    bool resizable = true;
    bool hidden = false;     // tests and icon baking need a context but no visible window
    int msaaSamples = 0;     // 0: none; multisampling costs a lot under software rendering
    double targetFps = 60.0; // frame pacing when the swap interval cannot be set; 0 disables pacing
    bool initAudio = true;   // audio is optional: a failure leaves `hasAudio()` false
    /// Shrinks the size (keeping its shape) to fit the display's usable area, for a default window on a
    /// small screen; a size asked for explicitly keeps its pixels.
    bool fitToDisplay = false;
    bool fullScreen = false; // borderless full screen on the desktop's resolution
};

// The SDL2 window with its OpenGL ES 3.0 context. Turns SDL events into InputEvents, paces frames to
// the target rate (under Xvfb there is no vertical sync) and reads the picture back for screenshots.
// One per program: SDL's video subsystem is initialised here and shut down with it.
class Window final {
public:
    /// Opens the window and the context. Returns null with `error` set when there is no display or no
    /// GL ES 3.0 context to be had; never aborts.
    static std::unique_ptr<Window> open(const WindowOptions& options, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Drains SDL's queue and appends the translated events (previous contents are kept).
    void pollEvents(std::vector<InputEvent>& out);
    /// Presents the frame, then, without vertical sync, waits out the rest of the frame period when the
    /// frame was on time (a late frame never waits; see FramePacer).
    void swap();
    /// Hands the frame drawn so far to the rasteriser without waiting for it; `swapPending` (or `swap`)
    /// presents it later. What the game does in between (the next frame's update and planning) overlaps
    /// the rasterising, which a software renderer does on its own threads.
    void swapLater();
    /// Presents the frame `swapLater` handed over, if any (call before drawing the next one).
    void swapPending();
    /// Frames presented since the window opened.
    long long presentedFrames() const { return presentedFrames_; }
    /// The back buffer as it stands (call before `swap`), top row first, alpha forced opaque.
    Image readPixels() const;
    bool saveScreenshot(const std::string& path, std::string* error = nullptr) const;

    int drawableWidth() const { return drawableWidth_; }
    int drawableHeight() const { return drawableHeight_; }
    bool hasVsync() const { return hasVsync_; }
    bool hasAudio() const { return hasAudio_; }
    bool isMinimised() const { return isMinimised_; }
    void setPacing(double targetFps) { pacer_.setPeriod(targetFps > 0.0 ? 1.0 / targetFps : 0.0); }
    void setTitle(const std::string& title);
    /// Borderless full screen at the desktop's resolution, or back to the window it was; the drawable
    /// size follows (a Resized event arrives with the new size).
    void setFullScreen(bool on);
    bool isFullScreen() const;
    /// Renderer and version strings of the context, for logs and the debug panel.
    std::string glDescription() const;
    SDL_Window* sdlWindow() const { return window_; }
    void* glContext() const { return context_; }
    /// Sees every raw SDL event before translation (the ImGui debug overlay hooks in here).
    void setRawEventHook(std::function<void(const SDL_Event&)> hook) { rawHook_ = std::move(hook); }

private:
    Window() = default;
    void translate(const SDL_Event& e, std::vector<InputEvent>& out);
    void refreshDrawableSize();
    int acquireFinger(std::int64_t sdlFingerId);
    void releaseFinger(int pointerId);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    int drawableWidth_ = 0;
    int drawableHeight_ = 0;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    bool hasVsync_ = false;
    bool hasAudio_ = false;
    bool isMinimised_ = false;
    bool isMouseHeld_ = false;
    bool pendingSwap_ = false;
    long long presentedFrames_ = 0;
    FramePacer pacer_;
    std::vector<void*> gamepads_;
    std::array<std::int64_t, 10> fingerIds_{};
    std::array<bool, 10> fingerUsed_{};
    std::function<void(const SDL_Event&)> rawHook_;
};

} // namespace bw::render
