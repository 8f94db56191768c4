#pragma once

#include "render/InputEvent.h"

#include <glm/glm.hpp>

namespace bw::platform {
class AdService;
}

namespace bw::render {

class UiDrawList;

// The full-screen test-ad view of the simulated ad service: the ad's kind, a countdown and a close
// button. While an ad shows it takes every pointer, so nothing reaches the frozen game under it.
class AdOverlay final {
public:
    /// Adds the overlay to `out` (drawn over the game's UI) when an ad shows.
    void draw(const platform::AdService& ads, int width, int height, UiDrawList& out) const;
    /// True when the overlay took the event; a release on the close button closes the ad.
    bool handlePointer(const InputEvent& e, platform::AdService& ads, int width, int height) const;
    /// The close button, pixels: x, y (top), width, height.
    static glm::vec4 closeButton(int width, int height);
    /// The card in the middle that holds the ad's texts, pixels; it fits the window at any shape.
    static glm::vec4 card(int width, int height);
};

} // namespace bw::render
