// The promotional sequences in their own small scenes, loaded as the program's --scene-file loads them (the
// boot scene's kept objects first): each runs its script to the end and leaves the game as a player finds
// it, the character steerable, the camera following it and time running at its usual pace.
#include "support/Process.h"

#include "ads/AdsControl.h"
#include "platform/AdService.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Haptics.h"
#include "platform/PrefsStore.h"
#include "platform/World.h"
#include "player/CollectedResources.h"
#include "player/MultipleTargetsCamera.h"
#include "player/Player.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using bw::platform::GameObject;

constexpr double frame = 1.0 / 60.0;

class AdsControlScene : public ::testing::Test {
protected:
    void load(const std::string& file) {
        ASSERT_TRUE(prefs.open(data.path()).ok);
        world.services().prefs = &prefs;
        world.services().haptics = &haptics;
        world.services().ads = &ads;
        std::string error;
        ASSERT_TRUE(world.loadSceneFileNow(content / "scenes/Boot.json", 0, error)) << error;
        world.startPendingNow();
        ASSERT_TRUE(world.loadSceneFileNow(content / "scenes/creative" / file, -1, error)) << error;
        player = world.findObjectOfType<bw::Player>();
        ASSERT_NE(player, nullptr);
        GameObject* cameraObject = world.findWithTag("MainCamera");
        ASSERT_NE(cameraObject, nullptr);
        camera = cameraObject->getComponent<bw::platform::Camera>();
        follow = cameraObject->getComponent<bw::MultipleTargetsCamera>();
        ASSERT_TRUE(camera != nullptr && follow != nullptr);
    }
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(s / frame + 0.5); ++i) {
            ads.update(static_cast<float>(frame));
            world.step(frame);
        }
    }
    GameObject* object(const char* path) {
        GameObject* go = world.findByPath(path);
        EXPECT_NE(go, nullptr) << path;
        return go;
    }
    // After the sequence: time runs, the stick walks the character, and the camera goes along with it.
    void expectPlayable() {
        EXPECT_EQ(world.time().timeScale(), 1.0f);
        EXPECT_TRUE(player->isGameStart);
        EXPECT_FALSE(player->isFalling);
        EXPECT_TRUE(follow->enabled());
        const glm::vec3 playerFrom = player->transform().position();
        const glm::vec3 cameraFrom = camera->transform().position();
        world.input().joystick = {1.0f, 0.0f};
        world.input().joystickHeld = true;
        seconds(1.5);
        world.input().joystick = {0.0f, 0.0f};
        world.input().joystickHeld = false;
        seconds(3.0); // the camera's follow eases in
        const glm::vec3 walked = player->transform().position() - playerFrom;
        const glm::vec3 followed = camera->transform().position() - cameraFrom;
        EXPECT_GT(glm::length(walked), 2.0f) << "the character does not walk";
        EXPECT_NEAR(followed.x, walked.x, 0.3f);
        EXPECT_NEAR(followed.z, walked.z, 0.3f);
        EXPECT_NEAR(followed.y, 0.0f, 1e-3f);
    }

    std::filesystem::path content = bw::test::repoContentDir();
    bw::test::TempDir data;
    bw::platform::PrefsStore prefs;
    bw::platform::Haptics haptics;
    bw::platform::AdService ads;
    bw::platform::World world{bw::platform::WorldConfig{content, 5}};
    bw::Player* player = nullptr;
    bw::platform::Camera* camera = nullptr;
    bw::MultipleTargetsCamera* follow = nullptr;
};

TEST_F(AdsControlScene, FallSequenceTripsTheCharacterAtFourSecondsAndGetsItUpTwoLater) {
    load("FallSequence.json");
    auto* control = world.findObjectOfType<bw::AdsControl>();
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isFallCreative);
    auto* stack = player->getComponent<bw::CollectedResources>();
    seconds(3.9); // standing on the plastic supply, it fills its stack
    EXPECT_FALSE(player->isFalling);
    EXPECT_GT(stack->count(), 0);
    seconds(0.2);
    EXPECT_TRUE(player->isFalling);
    EXPECT_EQ(stack->count(), 0) << "what it carried falls to the floor";
    // A frozen game holds the sequence where it is.
    world.time().setTimeScale(0.0f);
    seconds(5.0);
    EXPECT_TRUE(player->isFalling);
    world.time().setTimeScale(1.0f);
    seconds(1.8);
    EXPECT_TRUE(player->isFalling);
    seconds(0.2);
    EXPECT_FALSE(player->isFalling);
    seconds(3.0); // the camera settles
    expectPlayable();
}

TEST_F(AdsControlScene, CreativeOpeningShowsTheBubblesThenMovesTheCameraIntoTheFactoryView) {
    load("CreativeOpening.json");
    GameObject* first = object("/FirstBubble");
    GameObject* second = object("/SecondBubble");
    GameObject* women = object("/Women");
    ASSERT_TRUE(first && second && women);
    auto* animator = player->getComponentInChildren<bw::platform::Animator>();
    ASSERT_NE(animator, nullptr);
    const float closeUpSize = camera->orthographicSize;

    seconds(2.4);
    EXPECT_TRUE(first->activeSelf());
    EXPECT_FALSE(second->activeSelf());
    EXPECT_FALSE(follow->enabled());
    seconds(0.2); // 2.6 s: the second bubble and the cheer
    EXPECT_FALSE(first->activeSelf());
    EXPECT_TRUE(second->activeSelf());
    seconds(0.1);
    EXPECT_EQ(animator->CurrentStateName(), "LetsGo");
    seconds(0.9); // 3.6 s: the camera has set off
    EXPECT_FALSE(second->activeSelf());
    EXPECT_TRUE(women->activeSelf());
    EXPECT_GT(camera->orthographicSize, closeUpSize);
    EXPECT_LT(camera->orthographicSize, bw::AdsControl::viewOrthographicSize);
    seconds(0.2); // 3.8 s
    EXPECT_TRUE(women->activeSelf());
    seconds(0.3); // 4.1 s: the decoration character is gone
    EXPECT_FALSE(women->activeSelf());
    seconds(0.3); // 4.4 s: still moving
    EXPECT_FALSE(follow->enabled());
    seconds(0.2); // 4.6 s: the move has ended in the factory view and the camera follows again
    EXPECT_TRUE(follow->enabled());
    EXPECT_FLOAT_EQ(camera->orthographicSize, bw::AdsControl::viewOrthographicSize);
    const glm::vec3 at = camera->transform().position();
    EXPECT_NEAR(glm::distance(at, bw::AdsControl::viewPosition), 0.0f, 0.05f);
    const glm::vec3 angles = camera->transform().eulerAngles();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(angles[i], bw::AdsControl::viewAngles[i], 0.05f) << i;
    expectPlayable();
}

} // namespace
