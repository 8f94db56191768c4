#include "render/FloatingJoystick.h"
#include "render/ParticleSimulator.h"

#include "platform/ParticleEffect.h"
#include "platform/World.h"

#include <gtest/gtest.h>

using namespace bw;
using bw::render::FloatingJoystick;

TEST(FloatingJoystick, AxesFollowTheDragWithinTheRing) {
    FloatingJoystick stick;
    stick.setScreenSize(1280.0f, 720.0f);
    const float r = FloatingJoystick::referenceRadius;
    EXPECT_EQ(stick.axes(), glm::vec2(0.0f));
    stick.press(3, {400, 400});
    stick.move(3, {400 + r * 0.5f, 400});
    EXPECT_NEAR(stick.axes().x, 0.5f, 1e-5f);
    stick.move(3, {400, 400 - 3.0f * r}); // far up the screen: clamped to the ring, vertical axis +1
    EXPECT_NEAR(stick.axes().x, 0.0f, 1e-5f);
    EXPECT_NEAR(stick.axes().y, 1.0f, 1e-5f);
    stick.move(7, {0, 0}); // another pointer does not steer
    EXPECT_NEAR(stick.axes().y, 1.0f, 1e-5f);
    stick.release(3);
    EXPECT_FALSE(stick.isHeld());
    EXPECT_EQ(stick.axes(), glm::vec2(0.0f));
    // Twice the window's short side, twice the ring.
    stick.setScreenSize(2560.0f, 1440.0f);
    stick.press(1, {0, 0});
    stick.move(1, {r, 0});
    EXPECT_NEAR(stick.axes().x, 0.5f, 1e-5f);
    stick.release(1);
    // A portrait phone: its width is the short side, so the ring is the landscape window's.
    stick.setScreenSize(720.0f, 1280.0f);
    stick.press(1, {0, 0});
    stick.move(1, {r * 0.5f, 0});
    EXPECT_NEAR(stick.axes().x, 0.5f, 1e-5f);
}

// The banner's strip along the bottom is not the stick's: a press on it starts nothing, and a press just above
// it lifts the ring clear of it without deflecting the stick.
TEST(FloatingJoystick, KeepsClearOfTheBottomStrip) {
    FloatingJoystick stick;
    stick.setScreenSize(1280.0f, 720.0f);
    stick.setBottomInset(64.0f);
    const float r = FloatingJoystick::referenceRadius;
    stick.press(1, {300, 700});
    EXPECT_FALSE(stick.isHeld());
    stick.press(2, {300, 640});
    ASSERT_TRUE(stick.isHeld());
    EXPECT_EQ(stick.axes(), glm::vec2(0.0f));
    stick.move(2, {300 + r * 0.5f, 640});
    EXPECT_NEAR(stick.axes().x, 0.5f, 1e-5f);
    EXPECT_NEAR(stick.axes().y, 0.0f, 1e-5f);
    render::UiDrawList ui;
    stick.draw(ui, 1, 2);
    for (const render::UiDrawList::Command& c : ui.commands())
        EXPECT_LE(c.rect.y + c.rect.w, 656.0f + 1e-3f) << "drawn over the strip";
    EXPECT_EQ(stick.zone(), glm::vec4(0.0f, 0.0f, 1280.0f, 656.0f));
}

TEST(ParticleSimulator, BurstLivesItsLifetimeAndReplaysExactly) {
    platform::World world;
    platform::ParticleEffect& e = world.createObject("Sparks").addComponent<platform::ParticleEffect>();
    e.burst = 12;
    e.lifetime = 1.0f;
    e.rate = 0.0f;
    e.Play(); // at scaled time 0
    EXPECT_TRUE(e.IsPlaying());
    std::vector<render::Particle> a, b;
    const glm::mat4 at(1.0f);
    EXPECT_EQ(render::ParticleSimulator::append(e, at, 0.5, {}, a), 12);
    EXPECT_EQ(render::ParticleSimulator::append(e, at, 0.5, {}, b), 12);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].position, b[i].position);
    a.clear();
    EXPECT_EQ(render::ParticleSimulator::append(e, at, 1.01, {}, a), 0);
}

TEST(ParticleSimulator, StreamEmitsAtItsRateUntilStopped) {
    platform::World world;
    platform::ParticleEffect& e = world.createObject("Smoke").addComponent<platform::ParticleEffect>();
    e.burst = 0;
    e.rate = 10.0f;
    e.lifetime = 0.5f;
    e.loop = true;
    e.Play();
    std::vector<render::Particle> out;
    // At 2 s, particles born in (1.5, 2.0] live: births at 1.6 .. 2.0, five of them.
    EXPECT_EQ(render::ParticleSimulator::append(e, glm::mat4(1.0f), 2.0, {}, out), 5);
    EXPECT_TRUE(e.IsPlaying());
}
