#pragma once

#include "platform/GameObject.h"
#include "platform/Handle.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <string>

namespace bw::platform {
class Component;
class GameObject;
class World;
} // namespace bw::platform

namespace bw::render {

/// One frame's figures for the debug panel's graph.
struct DebugFrameStats {
    float frameMs = 0.0f; // the whole frame, simulation and drawing
    int drawCalls = 0;    // counted by the renderer
};

/// The developer's window over the running game, drawn with Dear ImGui (desktop only, never the player's UI):
/// the debug controls of the scene's "GameManager" object (scene jumps, reset, money, game speed, seconds
/// counter), reached by operation name through the reflection registry; a frame-time graph with the draw
/// calls; the sounds playing; and an inspector listing the objects and the reflected fields of the selected
/// one, editable in place.
class DebugPanel {
public:
    bool isOpen() const { return open_; }
    void setOpen(bool open) { open_ = open; }
    void toggle() { open_ = !open_; }
    /// Shows `object` in the inspector (null clears).
    void select(platform::GameObject* object) { selected_ = object; }

    /// Keeps one frame's figures for the graph; call every frame, open or not.
    void recordFrame(const DebugFrameStats& stats);
    /// Draws the panel: call between ImGui::NewFrame and ImGui::Render. Nothing while closed.
    void draw(platform::World& world);

    /// The hidden on-screen button that opens the panel on a touch screen: a square in the bottom-right
    /// corner, `hiddenButtonPixels` on a side, clear of the HUD along the top (the wallet sits top right).
    /// True when a press at `pointer` (pixels, origin top-left) lands on it.
    static bool isOnHiddenButton(float pointerX, float pointerY, float screenWidth, float screenHeight);
    static constexpr float hiddenButtonPixels = 48.0f;

    /// Calls the debug-controls operation `op` ("SpeedUp", "LevelUp"...); false when the scene has none.
    static bool callControl(platform::World& world, const std::string& op);
    /// The debug-controls component of the scene, or null.
    static platform::Component* findControls(const platform::World& world);

    /// Set by the window when the run is recorded: the "Save replay" button calls it and shows the line it
    /// returns (the file written, or why not).
    std::function<std::string()> onSaveReplay;
    /// Set by the window when the run is recorded: each change the panel makes to the game (a debug
    /// control pressed, a field edited), as the control-channel request that does the same.
    std::function<void(const nlohmann::json& request)> onChange;

private:
    void drawControls(platform::World& world);
    void pressControl(platform::World& world, const std::string& op);
    void drawGraph();
    void drawSounds(platform::World& world);
    void drawInspector(platform::World& world);
    void drawTree(platform::GameObject& object);
    void drawSelected(platform::World& world);

    static constexpr std::size_t historySize = 240;
    bool open_ = false;
    std::array<float, historySize> frameMs_{};
    std::size_t next_ = 0;
    DebugFrameStats last_;
    platform::Handle<platform::GameObject> selected_;
    std::array<char, 64> filter_{};
    std::string lastError_;
    std::string saveReplayNote_;
};

} // namespace bw::render
