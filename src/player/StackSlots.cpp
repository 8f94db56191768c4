/*
 * Computes item positions by fixed offsets from the item's count and, in front, the carrier's
 * outlook.
 */
#include "player/StackSlots.h"

namespace bw {

glm::vec3 frontSlot(int n, bool isPlayerStack, PlayerOutlook outlook) {
    const float rise = stackStepHeight * static_cast<float>(n);
    if (!isPlayerStack) return {0.0f, rise + 0.6f, 0.5f};
    switch (outlook) {
    case PlayerOutlook::Scooter:
        return {0.0f, rise + 1.1f, 0.5f};
    case PlayerOutlook::Car:
        // The first item sits at height 0.57 - 0.32 = 0.25.
        return {0.0f, rise - 0.32f, 1.28f};
    case PlayerOutlook::Trolley:
        return {0.0f, rise - 0.17f, 0.75f};
    case PlayerOutlook::Normal:
    default:
        return {0.0f, rise + 0.6f, 0.5f};
    }
}

glm::vec3 backSlot(int n) {
    // Item 20 tops the first column at height 7.65, z -0.5; item 21 starts the next at height 1, z
    // -0.925.
    const int a = (n - 1) % backColumnItems;
    const int b = (n - 1) / backColumnItems;
    return {0.0f, 1.0f + 0.35f * static_cast<float>(a), -0.5f - 0.425f * static_cast<float>(b)};
}

glm::vec3 flightMidpoint(glm::vec3 start, glm::vec3 slot) {
    return (start + slot) * 0.5f + glm::vec3(0.0f, 2.0f, 0.0f);
}

} // namespace bw
