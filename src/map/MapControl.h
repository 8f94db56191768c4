#pragma once

#include "platform/Component.h"
#include "platform/Handle.h"
#include "platform/Routine.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace bw {

namespace platform {
class Button;
class GameObject;
class ScrollView;
class UiImage;
class UiRect;
} // namespace platform

// The factory map panel of a factory scene: a scrollable row with one button per regular factory (button
// k travels to build index k + 2). Shows which factories are open from the "unlock_" flags, marks the one
// the player stands in, pulses a newly opened factory's button once, and leaves for another factory when
// a button is pressed. The game flow shows and hides it; it writes nothing but the one-shot pulse flags.
class MapControl final : public platform::Component {
public:
    using ObjectRef = platform::Handle<platform::GameObject>;

    // Scene settings.
    ObjectRef BGPanel;                                          // hidden when the player leaves
    std::string ComingSoonImage;                                // picture of the coming-soon tile once all are passed
    std::vector<platform::Handle<platform::Button>> MapButtons; // one per regular factory, in order
    platform::Handle<platform::Button> closeButton;             // hidden while a newly opened button pulses
    platform::Handle<platform::UiImage> comingSoonFrame;        // the tile at the end of the row
    std::vector<platform::Handle<platform::UiImage>> FactoryIconImages; // beside each button
    std::vector<ObjectRef> FactoryNameImages;                           // beside each button
    std::vector<ObjectRef> Locks;                                       // over each closed factory
    std::string HereSprite;                                             // marks the current factory's button
    platform::Handle<platform::ScrollView> scrollRect;                  // the horizontal scroller of the row
    platform::Handle<platform::UiRect> contentPanel;                    // the scroller's content

    void CheckLockingStatus();
    // Scrolls the content so that `target` comes into view.
    void SnapTo(platform::Handle<platform::UiRect> target);
    // Starts the pulse of a newly opened button.
    void UnlockEffect(platform::Handle<platform::Button> button);
    // The pulse on the first button while the map tip runs (the map is open with the game paused).
    void FirstButtonEffect();
    // Spins the panel once around its vertical axis.
    void Disappear(float duration);
    // The close button: asks the game flow (the object tagged "GameManager") to hide the panel and
    // resume, since a template cannot name the scene's game flow in its bindings.
    void CloseMap();
    // Travels to build index index + 1 (button k is bound with k + 1); careful: ends in a scene load.
    void ButtonPressed(std::int32_t index);

    platform::Routine ButtonFlow(platform::Handle<platform::Button> button);
    platform::Routine FirstButtonEffectFlow(platform::Handle<platform::Button> button);
    platform::Routine DisappearFlow(float duration);
    platform::Routine MoveOutCoro(std::int32_t index);

    // The anchored position that brings a target whose pivot lies at `targetPivot` to where the content's
    // pivot lies (`contentPivot`), both in the same space.
    static glm::vec2 snapPosition(glm::vec2 contentPivot, glm::vec2 targetPivot);

    void onEnable() override;

private:
    // One half of the pulse: the scale from `from` to `to` as the parameter grows by the frame time.
    platform::Routine pulseHalf(platform::Handle<platform::Button> button, float from, float to, bool realTime);
};

} // namespace bw
