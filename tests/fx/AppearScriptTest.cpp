/*
 * Follows one appear animation from the moment its object is activated until it settles, sampling
 * the scale after every frame. A negative x scale shows that the pop multiplies the object's own
 * scale, sign included, and a local haptics service counts the feedback played.
 */
#include "support/SceneFixture.h"

#include "fx/AppearScript.h"
#include "platform/Haptics.h"

using namespace bw;

class AppearScriptTest : public bw::test::SceneFixture {};

TEST_F(AppearScriptTest, PopsInThroughThreePhasesAndKeepsAMirroredObjectMirrored) {
    platform::Haptics haptics;
    world().services().haptics = &haptics;
    platform::GameObject& go = world().createObject("Machine");
    go.transform().setLocalScale({-1.0f, 1.0f, 1.0f});
    go.setActive(false);
    go.addComponent<AppearScript>();
    go.setActive(true); // shown by the unlock sequence
    EXPECT_EQ(go.transform().localScale(), glm::vec3(0.0f));
    float maxY = 0.0f;
    for (int i = 0; i < 40; ++i) {
        stepFrames(1);
        // Height is tracked because x is negative here and would never show the overshoot as a
        // maximum.
        maxY = std::max(maxY, go.transform().localScale().y);
        // A value above zero would flip the mirrored model for a frame.
        EXPECT_LE(go.transform().localScale().x, 0.0f);
    }
    // Phases of about 1/6 s each at speed 2: overshoot to 1.2 high, then 0.9, then settle at 1.
    EXPECT_NEAR(maxY, 1.2f, 1e-4f);
    EXPECT_EQ(go.transform().localScale(), glm::vec3(-1.0f, 1.0f, 1.0f));
    // Exactly one success pulse for the whole pop, not one per phase.
    EXPECT_EQ(haptics.playedCount(platform::HapticPreset::Success), 1);
}
