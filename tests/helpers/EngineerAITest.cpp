/*
 * Plays the engineer's whole visit: he waits outside, comes in, offers a speed-up at a stop, and
 * then either leaves or works until the countdown ends. The player's contact opens the menu and
 * stops game time, and the menu's buttons on the game manager decide what follows, with the take
 * button going through a simulated ad. Tests advance the ad service and the world together through
 * the fixture's helpers and wait for conditions with a frame limit. A skipped offer and a failed
 * video must end in the same state, so both share one helper.
 */
#include "HelpersFixture.h"

#include "ads/AdsManager.h"
#include "core/GameManager.h"
#include "helpers/EngineerAI.h"
#include "platform/AdService.h"
#include "platform/UiText.h"

using namespace bw;
using namespace bw::test;
using platform::AdMode;
using platform::AdService;
using platform::GameObject;

namespace {

// The walkable floor with two machines, the game flow with its speed-up menu and countdown, the ad flow,
// a player, and the engineer waiting outside the floor with his arrival place 16 units inside.
class EngineerAITest : public HelpersFixture {
protected:
    void SetUp() override {
        // The manager instance is static and outlives a test, so it is cleared both here and in
        // TearDown; a leftover would point into an earlier test's world.
        AdsManager::instance.reset();
        world().services().ads = &ads;
        spawn<AdsManager>("Ads").androidAppKey = "app-key";
        flow = &makeGameManager({ResourcesType::Robot});
        menu = &world().createObject("MachinesSpeedUpPanel");
        // The menu and counter start hidden, so finding them active later proves that the flow
        // switched them on.
        menu->setActive(false);
        flow->MachinesSpeedUpPanel = menu;
        counter = &world().createObject("MSUCounter");
        counter->setActive(false);
        flow->MSUCounterObj = counter;
        GameObject& text = world().createObject("MSUCountDownText");
        label = &text.addComponent<platform::UiText>();
        flow->MSUCountDownText = &text;
        player = &makePlayer();

        for (glm::vec3 at : {glm::vec3{-8.0f, 0.0f, 4.0f}, glm::vec3{8.0f, 0.0f, 4.0f}}) {
            MachineCase setup;
            setup.kind = MachineType::Saw;
            MachineRig rig = makeMachine(setup);
            rig.machine->transform().setPosition(at);
            machines.push_back(rig.machine);
        }

        GameObject& go = world().createObject("Engineer");
        // Kept inactive until the agent and arrival place are set, so the engineer is enabled with
        // his final settings.
        go.setActive(false);
        go.transform().setPosition(outside);
        platform::NavMeshAgent& agent = go.addComponent<platform::NavMeshAgent>();
        agent.speed = 4.0f;
        agent.acceleration = 30.0f;
        agent.stoppingDistance = 0.3f;
        engineer = &go.addComponent<EngineerAI>();
        // An offset from where he stands, as the walking time in the first test shows: from z -26
        // he ends at -10, on the floor that reaches to -20.
        engineer->arrivalPos = {0.0f, 0.0f, 16.0f};
        go.setActive(true);
        stepFrames(1);
    }
    void TearDown() override { AdsManager::instance.reset(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The ad service gets the plain frame time, so a video keeps running while the open
            // menu holds the time scale at 0.
            ads.update(static_cast<float>(frameSeconds));
            stepFrames(1);
        }
    }
    // Returns the number of frames stepped, 0 if the condition already holds. Reaching the limit
    // is not reported, so callers check the condition again afterwards.
    template <class Pred> int until(Pred done, int limit) {
        int n = 0;
        while (!done() && n < limit) {
            frames(1);
            ++n;
        }
        return n;
    }
    bool isOutside() const { return glm::distance(engineer->transform().position(), outside) < 1e-4f; }

    /// Runs until he glows at a stop inside, then walks the player into him.
    void offerTaken() {
        // The limit of 200 s covers the longest wait of 139 s plus his walk to a stop.
        until([&] { return engineer->isInDisplay; }, 60 * 200);
        ASSERT_TRUE(engineer->isInDisplay);
        engineer->bodyEntered(player->gameObject());
    }

    /// After the menu closed without a speed-up: the game runs, he walks out, and visits again 100 to 139 s later.
    void leavesAndComesBack() {
        EXPECT_EQ(world().time().timeScale(), 1.0f);
        EXPECT_FALSE(engineer->isInDisplay);
        EXPECT_FALSE(engineer->isMovedIn);
        until([&] { return isOutside(); }, 60 * 30);
        ASSERT_TRUE(isOutside());
        // Outside he stands beyond the edge of the walkable floor, where an agent has no mesh to
        // stand on.
        EXPECT_FALSE(engineer->agent->enabled());
        const int nextVisit = until([&] { return !isOutside(); }, 60 * 200);
        // Two frames of slack allow for the wait having begun slightly before the counting did.
        EXPECT_GE(nextVisit, 60 * 100 - 2);
        EXPECT_LT(nextVisit, 60 * 140);
    }

    static constexpr glm::vec3 outside{0.0f, 0.0f, -26.0f};
    AdService ads{AdMode::Ready};
    GameManager* flow = nullptr;
    GameObject* menu = nullptr;
    GameObject* counter = nullptr;
    platform::UiText* label = nullptr;
    Player* player = nullptr;
    std::vector<MachineController*> machines;
    EngineerAI* engineer = nullptr;
};

TEST_F(EngineerAITest, HeVisitsAHundredToAHundredAndThirtyNineSecondsAfterBeingOutsideAndLeavesAtOnceWhenSkipped) {
    const int firstVisit = until([&] { return !isOutside(); }, 60 * 200);
    EXPECT_GE(firstVisit, 60 * 100 - 2);
    EXPECT_LT(firstVisit, 60 * 140);
    // Straight in at 5 units per second, then on the navigation mesh.
    frames(60 * 3);
    // The 16 units take 3.2 s at 5 units per second, so he is still on his way after 3 s and in by
    // 4.2 s.
    EXPECT_FALSE(engineer->isMovedIn);
    frames(60 * 1 + 10);
    EXPECT_TRUE(engineer->isMovedIn);
    EXPECT_TRUE(engineer->agent->enabled());
    EXPECT_GE(engineer->currentWaitCount, 2.0f); // 3 or 4, one used by the first stop

    offerTaken();
    EXPECT_TRUE(engineer->isMenuOpen);
    EXPECT_TRUE(menu->activeSelf());
    EXPECT_EQ(world().time().timeScale(), 0.0f);
    flow->BtnSkipMSU();
    EXPECT_FALSE(menu->activeSelf());
    leavesAndComesBack();
}

TEST_F(EngineerAITest, AVideoThatFailsClosesTheMenuAsASkipWould) {
    offerTaken();
    // Switched only now, so the ad counted as ready while the offer was being made.
    ads.setMode(AdMode::Fail);
    flow->BtnTakeMSU();
    until([&] { return !menu->activeSelf(); }, 60 * 10);
    EXPECT_FALSE(menu->activeSelf());
    EXPECT_FALSE(counter->activeSelf());
    leavesAndComesBack();
}

TEST_F(EngineerAITest, TheVideoSpeedsEveryMachineUpByOnePointFiveFor119SecondsWithTheCountdownShown) {
    engineer->appearTime = 30;
    // The values before the speed-up are kept for two checks: the factor while it runs and the
    // full restore at the end.
    std::vector<float> intervals, speeds;
    for (MachineController* m : machines) {
        intervals.push_back(m->productionInterval);
        speeds.push_back(m->productMovingSpeed);
    }
    offerTaken();
    flow->BtnTakeMSU();
    until([&] { return engineer->isStartedWork; }, 60 * 10);
    ASSERT_TRUE(engineer->isStartedWork);
    EXPECT_FALSE(menu->activeSelf());
    EXPECT_EQ(world().time().timeScale(), 1.0f);
    for (std::size_t i = 0; i < machines.size(); ++i) {
        // Faster production means a shorter interval, so this value is divided by 1.5 while the
        // moving speed is multiplied.
        EXPECT_NEAR(machines[i]->productionInterval, intervals[i] / 1.5f, 1e-5f);
        EXPECT_NEAR(machines[i]->productMovingSpeed, speeds[i] * 1.5f, 1e-4f);
    }
    EXPECT_TRUE(counter->activeSelf());
    EXPECT_EQ(label->text, "01:59");
    EXPECT_EQ(engineer->particleSystems.size(), 0u); // no machine effect template in this scene

    // A machine that starts during the speed-up keeps its own speed throughout.
    MachineCase late;
    late.kind = MachineType::Saw;
    MachineRig added = makeMachine(late);
    // One frame lets the new machine start, so the interval read next is its own running value.
    frames(1);
    const float lateInterval = added.machine->productionInterval;

    // He works at the machines meanwhile.
    until([&] { return engineer->currentMachine.exists() && !engineer->isWalking; }, 60 * 30);
    EXPECT_TRUE(engineer->currentMachine.exists());
    frames(60 * 60);
    EXPECT_EQ(label->text, countdownText(engineer->timeRemain));
    EXPECT_TRUE(engineer->isStartedWork);

    until([&] { return !engineer->isStartedWork; }, 60 * 120);
    EXPECT_EQ(engineer->timeRemain, 0);
    for (std::size_t i = 0; i < machines.size(); ++i) {
        EXPECT_NEAR(machines[i]->productionInterval, intervals[i], 1e-5f);
        EXPECT_NEAR(machines[i]->productMovingSpeed, speeds[i], 1e-4f);
    }
    // Undoing the speed-up must touch only the machines it sped up; dividing out the factor here
    // too would leave this interval 1.5 times too long.
    EXPECT_FLOAT_EQ(added.machine->productionInterval, lateInterval);
    EXPECT_FALSE(counter->activeSelf());
    EXPECT_FALSE(engineer->isMovedIn); // on his way out
}

TEST_F(EngineerAITest, TheSpeedUpLastsItsLengthLessOneSecond) {
    engineer->appearTime = 30;
    offerTaken();
    flow->BtnTakeMSU();
    until([&] { return engineer->isStartedWork; }, 60 * 10);
    // Counting starts on the frame where work was first seen, and 119 s are 7140 frames. The 130 s
    // limit lets an overlong speed-up show as a wrong number instead of an endless loop.
    const int lasted = until([&] { return !engineer->isStartedWork; }, 60 * 130);
    EXPECT_NEAR(lasted / 60.0, 119.0, 0.05);
}

} // namespace
