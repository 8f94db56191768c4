#include "render/StillnessTracker.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

using namespace bw::render;

namespace {

std::uint64_t at(float x) {
    return StillnessTracker::shapeOf(0, glm::translate(glm::mat4(1.0f), glm::vec3(x, 0.0f, 0.0f)));
}

// Shows `key` at the x `where(frame)` gives for `frames` frames; whether it was still on the last one.
template <class Where> bool stillAfter(StillnessTracker& t, std::uint64_t key, int frames, Where where) {
    bool still = false;
    for (int f = 0; f < frames; ++f) {
        t.beginFrame();
        still = t.isStill(key, at(where(f)));
    }
    return still;
}

} // namespace

TEST(StillnessTrackerTest, StillOnceSettledAndNeverAgainAfterMovingLate) {
    const int settle = static_cast<int>(StillnessTracker::settleFrames);
    const int grace = static_cast<int>(StillnessTracker::graceFrames);
    struct Case {
        const char* what;
        int frames;
        float (*where)(int);
        bool still;
    };
    const Case cases[] = {
        {"a machine standing from the start", settle + 1, [](int) { return 1.0f; }, true},
        {"not before it has stood still a while", settle - 1, [](int) { return 1.0f; }, false},
        {"popping in over its first frames, then standing", grace + settle + 1,
         [](int f) { return f < 40 ? static_cast<float>(f) : 40.0f; }, true},
        {"walking all the time", 300, [](int f) { return static_cast<float>(f); }, false},
        // Stood, moved once late (an item carried off a pile), then stood again: a mover from then on.
        {"moved after its first frames, then stopped", 400, [](int f) { return f < 200 ? 0.0f : 5.0f; }, false},
    };
    for (const Case& c : cases) {
        StillnessTracker t;
        EXPECT_EQ(stillAfter(t, 7, c.frames, c.where), c.still) << c.what;
    }
}

TEST(StillnessTrackerTest, ObjectTakenOutAgainStartsOver) {
    StillnessTracker t;
    // Moved late: a mover.
    EXPECT_FALSE(stillAfter(t, 7, 200, [](int f) { return f < 100 ? 0.0f : 1.0f; }));
    // Hidden for a frame (not asked about), then shown elsewhere: a new object (a pooled one) that may settle.
    t.beginFrame();
    EXPECT_TRUE(stillAfter(t, 7, 40, [](int) { return 9.0f; }));
    // Keys are apart: another key is not affected by this one's history.
    EXPECT_FALSE(t.isStill(8, at(9.0f)));
}

TEST(StillnessTrackerTest, ThousandsOfInstancesKeepTheirOwnHistoryAndTheUnseenAreForgotten) {
    // Keys as the scene makes them: an address shifted up, a part's place in the low bits.
    const auto key = [](int i) { return (static_cast<std::uint64_t>(0x7f00a000 + 64 * (i / 3)) << 12) + i % 3; };
    constexpr int count = 3000;
    StillnessTracker t;
    const int settle = static_cast<int>(StillnessTracker::settleFrames);
    // Every third one walks; the rest stand.
    bool allRight = true;
    for (int f = 0; f <= 1250; ++f) {
        t.beginFrame();
        const bool late = f >= 60; // the first half stops being shown after a second
        for (int i = late ? count / 2 : 0; i < count; ++i) {
            const bool walks = i % 3 == 0;
            const bool still = t.isStill(key(i), at(walks ? static_cast<float>(f) : static_cast<float>(i)));
            if (f > settle && still == walks) allRight = false;
        }
    }
    EXPECT_TRUE(allRight);
    // Those not seen for ten seconds are let go; the others are all still known.
    EXPECT_EQ(t.known(), static_cast<std::size_t>(count / 2));
}
