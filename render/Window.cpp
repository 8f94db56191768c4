/*
 * Opens an SDL window with an OpenGL ES 3 context, turns SDL's event queue into InputEvents,
 * presents frames and reads the picture back. open builds the object step by step, and the
 * destructor undoes however much of that succeeded. Events pass from pollEvents through the raw
 * hook to translate, which scales pointer positions with the sizes cached by refreshDrawableSize.
 * Frames end in swap, either directly or by swapLater followed by swapPending, and FramePacer
 * supplies the wait when vertical sync is unavailable.
 */
#include "render/Window.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace bw::render {

namespace {

Key translateKey(SDL_Keycode k) {
    switch (k) {
    case SDLK_w:
        return Key::W;
    case SDLK_a:
        return Key::A;
    case SDLK_s:
        return Key::S;
    case SDLK_d:
        return Key::D;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return Key::Enter;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: // a phone's back button
        return Key::Escape;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_TAB:
        return Key::Tab;
    default:
        break;
    }
    // SDL numbers F1 to F12 and the digits consecutively, so an offset is enough. This relies on
    // Key listing them in the same unbroken order: SDLK_F3 becomes Key::F1 + 2.
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Digit0) + (k - SDLK_0));
    return Key::Other;
}

// Buttons without a case, such as the guide button or a stick click, are still reported, as Other.
GamepadButton translateButton(Uint8 b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
        return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
        return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
        return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
        return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_START:
        return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return GamepadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return GamepadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return GamepadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return GamepadButton::DpadRight;
    default:
        return GamepadButton::Other;
    }
}

// The left stick's x axis has no case of its own: it is handled by the default, together with any
// axis value not listed here.
GamepadAxis translateAxis(Uint8 a) {
    switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTY:
        return GamepadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX:
        return GamepadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY:
        return GamepadAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        return GamepadAxis::TriggerLeft;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        return GamepadAxis::TriggerRight;
    default:
        return GamepadAxis::LeftX;
    }
}

} // namespace

// Each failure after the Window is constructed sets error and returns null; the unique_ptr then
// runs the destructor, which releases what exists so far and shuts SDL down. A failing first
// SDL_Init returns before there is a Window to destroy.
std::unique_ptr<Window> Window::open(const WindowOptions& options, std::string& error) {
    // Video first: a failing audio init inside one SDL_Init call would shut video down too.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        error = std::string("window: cannot initialise SDL video: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    w->setPacing(options.targetFps);
    if (options.initAudio) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            w->hasAudio_ = true;
        } else {
            std::fprintf(stderr, "window: no audio (%s); the game runs silent\n", SDL_GetError());
        }
    }

    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both calls.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    if (options.msaaSamples > 0) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, options.msaaSamples);
    }
    // Touches also produce synthetic mouse events, which the raw hook can see but translate drops
    // by their SDL_TOUCH_MOUSEID. The reverse direction is off, so a mouse never shows up as a
    // finger.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    int width = options.width, height = options.height;
    SDL_Rect usable{};
    if (options.fitToDisplay && SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        // Leave room for the window's frame and title bar.
        const double fit = std::min({1.0, 0.92 * usable.w / width, 0.88 * usable.h / height});
        // The cap of 1.0 means the window shrinks but never grows. For 1280 x 720 on a usable area
        // of 1024 x 768 the factors are 0.736 and about 0.939; the smaller one wins and gives 942
        // x 529.
        width = std::max(1, static_cast<int>(width * fit));
        height = std::max(1, static_cast<int>(height * fit));
    }
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    w->window_ =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    // Window creation can fail because no multisampled format is available, so it is tried once
    // more without multisampling before giving up.
    if (w->window_ == nullptr && options.msaaSamples > 0) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                      height, flags);
    }
    if (w->window_ == nullptr) {
        error = std::string("window: cannot create the window: ") + SDL_GetError();
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (w->context_ == nullptr) {
        error = std::string("window: cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        return nullptr;
    }
    // glGetString needs a current context, so this comes before the version check.
    SDL_GL_MakeCurrent(w->window_, w->context_);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // The requested version is not taken for granted: the string the driver reports must name ES
    // 3. Any 3.x passes, and a missing string counts as failure.
    if (version == nullptr || std::strstr(version, "OpenGL ES 3") == nullptr) {
        error = std::string("window: the context is not OpenGL ES 3: ") + (version ? version : "(no version)");
        return nullptr;
    }
    // Under Xvfb this fails (no vblank); frames are then paced in swap().
    w->hasVsync_ = SDL_GL_SetSwapInterval(1) == 0;
    w->refreshDrawableSize();

    // Picks up controllers that are already plugged in. Joysticks without a controller mapping are
    // skipped, since the button and axis translation works on SDL's controller layout.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i)) {
            if (SDL_GameController* pad = SDL_GameControllerOpen(i)) w->gamepads_.push_back(pad);
        }
    }
    return w;
}

// Also runs on a half-opened Window, hence the null checks. Controllers, context and window go
// first because SDL_Quit ends the subsystems they belong to.
Window::~Window() {
    for (void* pad : gamepads_) SDL_GameControllerClose(static_cast<SDL_GameController*>(pad));
    if (context_ != nullptr) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
}

// Caches the size in pixels and in window points, which differ on a high-density display.
// translate takes its mouse scale from the two, so they must be refreshed together.
void Window::refreshDrawableSize() {
    SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
    SDL_GetWindowSize(window_, &windowWidth_, &windowHeight_);
}

void Window::setFullScreen(bool on) {
    if (on == isFullScreen()) return;
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Updates the cached size at once, so callers of drawableWidth and drawableHeight need not
    // wait for the resize event to be polled.
    refreshDrawableSize();
}

bool Window::isFullScreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP is made of more than one bit and shares one with plain full
    // screen, so the masked value is compared with the whole flag rather than with zero.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Window::setTitle(const std::string& title) {
    SDL_SetWindowTitle(window_, title.c_str());
}

// Needs the context to be current; a string GL does not supply is shown as "?".
std::string Window::glDescription() const {
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(version ? version : "?") + " on " + (renderer ? renderer : "?");
}

void Window::pollEvents(std::vector<InputEvent>& out) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // The hook runs before translation, so it also sees events that translate discards.
        if (rawHook_) rawHook_(e);
        translate(e, out);
    }
}

// Appends at most one InputEvent per SDL event: cases that break reach the push_back at the end,
// while those that return drop the event.
void Window::translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    // Mouse coordinates come in window points; the renderer works in drawable pixels.
    const float sx = windowWidth_ > 0 ? static_cast<float>(drawableWidth_) / static_cast<float>(windowWidth_) : 1.0f;
    // With a window 720 points high and a drawable of 1440 pixels the scale is 2, so a mouse y of
    // 100 becomes 200. A window size of zero falls back to 1.
    const float sy = windowHeight_ > 0 ? static_cast<float>(drawableHeight_) / static_cast<float>(windowHeight_) : 1.0f;
    InputEvent ev;
    switch (e.type) {
    case SDL_QUIT:
        ev.type = InputEventType::CloseRequested;
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            ev.type = InputEventType::FocusGained;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            ev.type = InputEventType::FocusLost;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            isMinimised_ = true;
            ev.type = InputEventType::Minimised;
            break;
        case SDL_WINDOWEVENT_RESTORED:
            isMinimised_ = false;
            ev.type = InputEventType::Restored;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The refresh comes first so that the event carries the new size, and later mouse
            // events are scaled by it.
            refreshDrawableSize();
            ev.type = InputEventType::Resized;
            ev.width = drawableWidth_;
            ev.height = drawableHeight_;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            ev.type = InputEventType::CloseRequested;
            break;
        default:
            return;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Synthetic mouse events from touches are dropped because the finger events below already
        // report them; otherwise one tap would arrive twice. Other mouse buttons produce no event.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
        isMouseHeld_ = e.type == SDL_MOUSEBUTTONDOWN;
        ev.type = isMouseHeld_ ? InputEventType::PointerDown : InputEventType::PointerUp;
        ev.x = static_cast<float>(e.button.x) * sx;
        ev.y = static_cast<float>(e.button.y) * sy;
        ev.isPointerHeld = isMouseHeld_;
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        ev.type = InputEventType::PointerMove;
        ev.x = static_cast<float>(e.motion.x) * sx;
        ev.y = static_cast<float>(e.motion.y) * sy;
        // Motion reports the button state remembered from the last accepted press or release.
        ev.isPointerHeld = isMouseHeld_;
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        ev.type = e.type == SDL_FINGERDOWN ? InputEventType::PointerDown
                  : e.type == SDL_FINGERUP ? InputEventType::PointerUp
                                           : InputEventType::PointerMove;
        // The id is looked up before the release, so the final PointerUp carries the same
        // pointerId as the finger's earlier events. After that the slot is free for another
        // finger.
        ev.pointerId = acquireFinger(e.tfinger.fingerId);
        if (e.type == SDL_FINGERUP) releaseFinger(ev.pointerId);
        ev.isTouch = true;
        ev.isPointerHeld = e.type != SDL_FINGERUP;
        // SDL gives finger positions as fractions of the window, so they are multiplied by the
        // drawable size directly: 0.5 on a 1920 pixel width is 960. The mouse scale does not
        // apply.
        ev.x = e.tfinger.x * static_cast<float>(drawableWidth_);
        ev.y = e.tfinger.y * static_cast<float>(drawableHeight_);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        ev.type = e.type == SDL_KEYDOWN ? InputEventType::KeyDown : InputEventType::KeyUp;
        ev.key = translateKey(e.key.keysym.sym);
        // Keeps SDL's own key code, which still tells keys apart when translateKey returns Other.
        ev.rawKey = e.key.keysym.sym;
        ev.isRepeat = e.key.repeat != 0;
        break;
    case SDL_CONTROLLERAXISMOTION:
        ev.type = InputEventType::GamepadAxisMotion;
        ev.axis = translateAxis(e.caxis.axis);
        // The raw range is -32768 to 32767, so full negative deflection divides to slightly below
        // -1 and the clamp brings it back.
        ev.axisValue = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        ev.type =
            e.type == SDL_CONTROLLERBUTTONDOWN ? InputEventType::GamepadButtonDown : InputEventType::GamepadButtonUp;
        ev.button = translateButton(e.cbutton.button);
        break;
    case SDL_CONTROLLERDEVICEADDED:
        // In this event `which` is a device index, as SDL_GameControllerOpen expects; in the
        // removal event below it is an instance id, hence the different lookup.
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) gamepads_.push_back(pad);
        ev.type = InputEventType::GamepadConnected;
        break;
    case SDL_CONTROLLERDEVICEREMOVED: {
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which);
        if (pad != nullptr) {
            // The pointer leaves the list before the controller is closed, so the destructor will
            // not use it again.
            gamepads_.erase(std::remove(gamepads_.begin(), gamepads_.end(), static_cast<void*>(pad)), gamepads_.end());
            SDL_GameControllerClose(pad);
        }
        ev.type = InputEventType::GamepadDisconnected;
        break;
    }
    default:
        return;
    }
    out.push_back(ev);
}

// SDL finger ids are large and arbitrary; pointers get small stable ids while the finger is down.
int Window::acquireFinger(std::int64_t id) {
    // A finger already down keeps its slot. Ids are the slot index plus one, so the first finger
    // gets 1, and the lowest free slot is reused first.
    for (std::size_t i = 0; i < fingerIds_.size(); ++i) {
        if (fingerUsed_[i] && fingerIds_[i] == id) return static_cast<int>(i) + 1;
    }
    for (std::size_t i = 0; i < fingerIds_.size(); ++i) {
        if (!fingerUsed_[i]) {
            fingerUsed_[i] = true;
            fingerIds_[i] = id;
            return static_cast<int>(i) + 1;
        }
    }
    return static_cast<int>(fingerIds_.size());
}

void Window::releaseFinger(int pointerId) {
    // The range check keeps an id that belongs to no slot, such as 0, from indexing outside the
    // array.
    if (pointerId >= 1 && pointerId <= static_cast<int>(fingerIds_.size()))
        fingerUsed_[static_cast<std::size_t>(pointerId - 1)] = false;
}

void Window::swapLater() {
    // Flushing submits the queued GL commands without waiting for them to finish, so rendering can
    // proceed while the caller goes on.
    glFlush();
    pendingSwap_ = true;
}

void Window::swapPending() {
    if (pendingSwap_) swap();
}

void Window::swap() {
    // Cleared here so that a direct swap also settles a frame left by swapLater, and a following
    // swapPending does not present again.
    pendingSwap_ = false;
    SDL_GL_SwapWindow(window_);
    ++presentedFrames_;
    // With vertical sync the swap itself waits for the display; a second wait would only fight it.
    if (hasVsync_) return;
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    const auto nowSeconds = [frequency] { return static_cast<double>(SDL_GetPerformanceCounter()) / frequency; };
    const double wait = pacer_.waitAfterFrame(nowSeconds());
    if (wait <= 0.0) return;
    // The deadline is fixed once and the remaining time measured against it on each pass, so
    // inexact sleeps do not add up.
    const double until = nowSeconds() + wait;
    // Sleep coarsely, then spin the last millisecond: SDL_Delay overshoots by up to one tick.
    for (double left = wait; left > 0.0; left = until - nowSeconds()) {
        // With 9.5 ms left this sleeps for 8 ms and then measures again. At 2 ms or less the loop
        // spins without sleeping.
        if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
    }
}

Image Window::readPixels() const {
    Image img;
    img.width = drawableWidth_;
    img.height = drawableHeight_;
    img.rgba.resize(static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4);
    // Reads from the window's own framebuffer, whichever one was bound before. The binding is not
    // restored, so code that reads from another framebuffer afterwards must bind it again.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    // GL rows run bottom-up; pictures run top-down.
    const std::size_t row = static_cast<std::size_t>(img.width) * 4;
    std::vector<std::uint8_t> tmp(row);
    // Swaps rows from both ends towards the middle. With a height of 5, rows 0 and 4 then 1 and 3
    // trade places, and row 2 stays where it is.
    for (int y = 0; y < img.height / 2; ++y) {
        std::uint8_t* a = img.rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = img.rgba.data() + static_cast<std::size_t>(img.height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    // Alpha is the fourth byte of each pixel, so the loop starts at 3 and steps by 4. Blending can
    // leave other values there, which would make the saved picture partly transparent.
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

// Goes through readPixels, so it has the same requirement to run before the swap and the same
// effect on the read binding.
bool Window::saveScreenshot(const std::string& path, std::string* error) const {
    return readPixels().writePng(path, error);
}

} // namespace bw::render
