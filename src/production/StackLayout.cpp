/*
 * Turns item counts and indexes into positions with integer division and remainder. Ver, Hori and
 * SmallBulk start from the stack's position, while Bulk and Flat ignore it.
 */
#include "production/StackLayout.h"

#include "platform/MathUtil.h"

namespace bw::stack_layout {

using platform::vecForward;
using platform::vecRight;
using platform::vecUp;

glm::vec3 outputSlot(AlignType align, glm::vec3 s, int load, int i, const Margins& m) {
    switch (align) {
    case AlignType::Ver: {
        // The grid has nine places; other loads fall back to the stack position. Load 4 gives
        // column 1, row 0: x + 0.2 at the default spacing.
        if (load < 0 || load >= 9) return s;
        const float column = static_cast<float>(load / 3);
        const float row = static_cast<float>(load % 3) - 1.0f;
        return {s.x + column * m.pos - 0.5f, s.y, s.z + row * m.pos};
    }
    case AlignType::Hori: {
        if (load < 0 || load >= 9) return s;
        const float column = static_cast<float>(load % 3) - 1.0f;
        const float row = static_cast<float>(load / 3);
        return {s.x + 0.3f + column * m.pos, s.y, s.z - row * m.pos};
    }
    case AlignType::Bulk:
        // Layers of 25: item 32 lies 2 forward, 1 right and 1 up.
        return m.hor * static_cast<float>(i % 5) * vecForward + m.hor * static_cast<float>((i % 25) / 5) * vecRight +
               m.ver * static_cast<float>(i / 25) * vecUp;
    case AlignType::Flat:
        return m.hor * static_cast<float>(i % 15) * vecForward + m.hor * static_cast<float>(i / 15) * vecRight;
    case AlignType::SmallBulk:
        return s + m.hor * static_cast<float>(i % 3) * vecForward + m.hor * static_cast<float>((i % 9) / 3) * vecRight +
               m.ver * static_cast<float>(i / 9) * vecUp;
    }
    return s;
}

glm::vec3 bulkInputSlot(int i) {
    // Item 14 lies 1.3 forward, 0.65 right and 0.5 up.
    return 0.65f * static_cast<float>(i % 3) * vecForward + 0.65f * static_cast<float>((i % 9) / 3) * vecRight +
           0.5f * static_cast<float>(i / 9) * vecUp;
}

glm::vec3 columnInputSlot(glm::vec3 base, int count) {
    return base + 0.5f * static_cast<float>(count - 1) * vecUp;
}

} // namespace bw::stack_layout
