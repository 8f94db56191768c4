#pragma once

#include "render/InputEvent.h"

#include <glm/glm.hpp>

namespace bw::platform {
class AdService;
}

namespace bw::render {

class UiDrawList;

// The simulated ad service's views: the banner, a test-ad strip of the network's smart size across the
// screen's edge, and the full-screen test ad with the ad's kind, a countdown and a close button. While a
// full-screen ad shows it takes every pointer, so nothing reaches the frozen game under it; a press that
// starts on the banner is the banner's (released on it, it is a click).
class AdOverlay final {
public:
    /// Adds the banner, when the service shows one, and the full-screen ad, when one shows, to `out`
    /// (drawn over the game's UI).
    void draw(const platform::AdService& ads, int width, int height, UiDrawList& out) const;
    /// True when the overlay took the event; a release on the close button closes the ad.
    bool handlePointer(const InputEvent& e, platform::AdService& ads, int width, int height);
    /// The banner's strip, pixels: x, y (top), width, height; zero-sized while no banner shows.
    static glm::vec4 banner(const platform::AdService& ads, int width, int height);
    /// The pixels along the screen's bottom edge that the banner takes (0 while it shows none there).
    static int bottomInset(const platform::AdService& ads, int width, int height);
    /// The close button, pixels: x, y (top), width, height.
    static glm::vec4 closeButton(int width, int height);
    /// The card in the middle that holds the ad's texts, pixels; it fits the window at any shape.
    static glm::vec4 card(int width, int height);

private:
    void drawBanner(glm::vec4 strip, UiDrawList& out) const;

    int bannerPointer_ = -1; // the pointer that went down on the banner
};

} // namespace bw::render
