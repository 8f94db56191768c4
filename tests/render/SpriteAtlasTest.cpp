/*
 * Builds the atlas and checks it without a reference picture: names are unique and can be looked
 * up, and a few shapes are recognised by the alpha at chosen points inside their own rectangle.
 */
#include "render/SpriteAtlas.h"

#include <gtest/gtest.h>

#include <set>

using namespace bw::render;

namespace {

std::uint8_t alphaAt(const SpriteAtlas& a, int id, float u, float v) {
    const glm::vec4 r = a.uvRect(id);
    // The rectangle holds left, top, right and bottom as fractions of the atlas, so u and v run
    // across this sprite alone. Keep both below 1, or the sample can land past its edge.
    const int x = static_cast<int>((r.x + (r.z - r.x) * u) * static_cast<float>(a.width()));
    const int y = static_cast<int>((r.y + (r.w - r.y) * v) * static_cast<float>(a.height()));
    return a.pixels()
        [(static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width()) + static_cast<std::size_t>(x)) * 4 + 3];
}

} // namespace

TEST(SpriteAtlas, NamesAreUniqueAndShapesAreWhereTheyShouldBe) {
    SpriteAtlas atlas;
    atlas.build();
    const std::set<std::string> unique(atlas.names().begin(), atlas.names().end());
    EXPECT_EQ(unique.size(), atlas.names().size());
    EXPECT_EQ(atlas.find("no such sprite"), -1);
    for (const char* name :
         {"circle", "bubble", "ring", "tick", "lock", "joystick_base", "joystick_knob", "softcircle"}) {
        SCOPED_TRACE(name);
        EXPECT_GE(atlas.find(name), 0);
    }
    const int circle = atlas.find("circle");
    EXPECT_EQ(alphaAt(atlas, circle, 0.5f, 0.5f), 255);
    // This corner point is about 0.68 from the centre, beyond the 0.5 a circle filling its square
    // reaches.
    EXPECT_EQ(alphaAt(atlas, circle, 0.02f, 0.02f), 0);
    // The ring is hollow; the bubble's tail points down (v grows downwards).
    const int ring = atlas.find("ring");
    EXPECT_EQ(alphaAt(atlas, ring, 0.5f, 0.5f), 0);
    EXPECT_EQ(alphaAt(atlas, ring, 0.5f, 0.1f), 255);
    const int bubble = atlas.find("bubble");
    EXPECT_EQ(alphaAt(atlas, bubble, 0.5f, 0.92f), 255);
    EXPECT_EQ(alphaAt(atlas, bubble, 0.1f, 0.92f), 0);
}
