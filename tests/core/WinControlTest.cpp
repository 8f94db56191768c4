/*
 * Times two short visual effects by counting frames of 1/60 s: a win flag that appears after a
 * delay and pops to full size, and an income marker that rises and then removes itself. Frame
 * counts sit just before and just after each expected moment.
 */
#include "support/SceneFixture.h"

#include "core/DoubleIncomeEffect.h"
#include "core/WinControl.h"

using namespace bw;

class WinMarkers : public bw::test::SceneFixture {};

TEST_F(WinMarkers, FlagShowsAfterOneAndAHalfSecondsAndPopsToFullSize) {
    platform::GameObject& flag = world().createObject("Flag2");
    flag.setActive(false);
    WinControl& win = spawn<WinControl>("Win");
    win.Flags = {nullptr, platform::Handle<platform::GameObject>(&flag)};
    win.ShowFlag(1);
    win.ShowFlag(7); // no such flag: nothing happens
    // 89 frames are 1.48 s; the 90th completes the 1.5 s delay.
    stepFrames(89);
    EXPECT_FALSE(flag.activeSelf());
    stepFrames(1);
    EXPECT_TRUE(flag.activeSelf());
    stepFrames(40); // three phases of about 1/6 s at speed 2
    EXPECT_EQ(flag.transform().localScale(), glm::vec3(1.0f));
}

TEST_F(WinMarkers, DoubleIncomeMarkerRisesThreeUnitsASecondAndGoesAfterOne) {
    DoubleIncomeEffect& marker = spawn<DoubleIncomeEffect>("Marker");
    // The handle can still be asked whether the object exists after it is destroyed, when the
    // plain reference must not be used.
    platform::Handle<platform::GameObject> h(&marker.gameObject());
    stepFrames(30);
    // Half a second at 3 units per second; the tolerance is a little over one frame's travel of
    // 0.05.
    EXPECT_NEAR(h->transform().position().y, 1.5f, 0.06f);
    stepFrames(31);
    EXPECT_FALSE(h.exists());
}
