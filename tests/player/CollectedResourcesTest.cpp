/*
 * Exercises the stack of items a player or helper carries, from the touch that collects an item,
 * through its flight to a slot, to its handing over or being thrown off in a fall. Items are
 * parented to their carrier, so most positions are compared as local ones with the slot functions,
 * which count from 1 while collectedResources counts from 0. Flights and slides advance with the
 * world's frames, so a test has to step between an action and the check of where things came to
 * rest.
 */
#include "PlayerFixture.h"

#include "core/DataManager.h"
#include "core/SoundManager.h"
#include "platform/AudioMixer.h"
#include "platform/Haptics.h"
#include "player/StackSlots.h"

using namespace bw;
using namespace bw::test;
using platform::GameObject;

namespace {

class CollectedResourcesTest : public PlayerFixture {};

TEST_F(CollectedResourcesTest, FillingUpSetsIsFullAndTheMarkerFollowsUntilThePlayerWalksAway) {
    Player& player = makePlayer(2, true);
    GameObject& marker = world().createObject("MaxMarker");
    // Counts the live root objects with the marker's name and takes off the template made above,
    // which bears the same name. With one copy shown, n is 2 and the result 1.
    const auto markers = [&] {
        int n = 0;
        for (GameObject* go : world().rootObjects()) n += go->name() == "MaxMarker" && go->alive() ? 1 : 0;
        return n - 1;
    };
    CollectedResources& stack = *player.getComponent<CollectedResources>();
    stack.MaxObj = &marker;
    ResourcesItem& a = makeItem({1.0f, 0.0f, 0.0f}, "A");
    ResourcesItem& b = makeItem({2.0f, 0.0f, 0.0f}, "B");
    ResourcesItem& c = makeItem({3.0f, 0.0f, 0.0f}, "C");
    stepFrames(1);

    a.touchedBy(player.gameObject());
    EXPECT_FALSE(stack.isFull);
    b.touchedBy(player.gameObject());
    EXPECT_TRUE(stack.isFull);
    EXPECT_EQ(stack.count(), 2);

    // The stack holds two and is full, so this touch leaves the item uncollected and brings up the
    // marker instead.
    c.touchedBy(player.gameObject());
    EXPECT_FALSE(c.isCollected);
    EXPECT_EQ(stack.count(), 2);
    ASSERT_TRUE(stack.IsMaxShown);
    ASSERT_TRUE(stack.MaxIndicator.exists());
    expectNear(stack.MaxIndicator->transform().position(), {0.0f, 5.0f, -1.0f});
    // Touching again while shown makes no second marker.
    c.touchedBy(player.gameObject());
    EXPECT_EQ(markers(), 1);

    // The marker keeps a fixed offset of (0, 5, -1) from the player: (4, 0, 2) plus that offset
    // gives (4, 5, 1).
    player.transform().setPosition({4.0f, 0.0f, 2.0f});
    stepFrames(1);
    expectNear(stack.MaxIndicator->transform().position(), {4.0f, 5.0f, 1.0f});

    // The plain pointer is fetched while the marker is still shown, so that the object itself can
    // be asked afterwards whether it is alive, whatever MaxIndicator holds by then.
    GameObject* shown = stack.MaxIndicator.get();
    c.leftBy(player.gameObject());
    EXPECT_FALSE(stack.IsMaxShown);
    EXPECT_FALSE(shown->alive());
    // A body that is not the player leaving changes nothing.
    c.touchedBy(player.gameObject());
    GameObject& other = world().createObject("Customer");
    c.leftBy(other);
    EXPECT_TRUE(stack.IsMaxShown);
}

TEST_F(CollectedResourcesTest, TakingFromAFullStackClearsIsFullAndSlidesTheItemsAboveDown) {
    Player& player = makePlayer(3, true);
    CollectedResources& stack = *player.getComponent<CollectedResources>();
    GameObject& taker = world().createObject("MachineInput");
    taker.transform().setPosition({10.0f, 0.0f, 0.0f});
    for (int i = 0; i < 3; ++i) collect(player, {0.0f, 0.0f, 3.0f});
    ASSERT_TRUE(stack.isFull);
    // Held by pointer because its index changes: the item at index 2 moves to index 1 once the
    // middle one is taken.
    GameObject* top = stack.collectedResources[2].get();
    expectNear(top->transform().localPosition(), frontSlot(3, true, PlayerOutlook::Normal));

    // Index 1 is the middle item. The one below stays in slot 1, while the one above has to go
    // from slot 3 down to slot 2.
    take(stack, 1, taker);
    EXPECT_FALSE(stack.isFull);
    ASSERT_EQ(stack.count(), 2);
    // The slide runs at 10 units per second in physics steps: 0.57 units take three 0.02 s steps.
    const glm::vec3 from = frontSlot(3, true, PlayerOutlook::Normal);
    const glm::vec3 to = frontSlot(2, true, PlayerOutlook::Normal);
    // Strictly between the two heights means that the slide has begun but not ended, so a jump
    // straight to the new slot would fail here.
    EXPECT_LT(top->transform().localPosition().y, from.y);
    EXPECT_GT(top->transform().localPosition().y, to.y);
    // Six frames last 0.1 s, more than the 0.06 s of the three physics steps, so the item must
    // have come to rest.
    stepFrames(6);
    expectNear(top->transform().localPosition(), to);
    expectNear(stack.collectedResources[0]->transform().localPosition(), frontSlot(1, true, PlayerOutlook::Normal));

    // A new item goes on top again and fills the stack.
    collect(player, {0.0f, 0.0f, 3.0f});
    EXPECT_TRUE(stack.isFull);
}

TEST_F(CollectedResourcesTest, AnAddedItemFliesInTwoArchedHalvesAndLandsOnce) {
    platform::Haptics haptics;
    world().services().haptics = &haptics;
    Player& player = makePlayer(5);
    CollectedResources& stack = *player.getComponent<CollectedResources>();
    ResourcesItem& item = makeItem({0.0f, 0.0f, 4.0f});
    // The item starts turned by 30 degrees, so that the identity rotation checked after landing
    // shows that the flight straightens it.
    item.transform().setRotation(platform::quatFromEuler({0.0f, 30.0f, 0.0f}));
    stepFrames(1);

    item.touchedBy(player.gameObject());
    ASSERT_TRUE(item.isCollected);
    EXPECT_EQ(item.transform().parent(), &player.transform());
    const glm::vec3 slot = frontSlot(1, true, PlayerOutlook::Normal);
    float highest = 0.0f;
    int frames = 0;
    // The limit of 30 frames ends the loop even if the item never reaches its slot; the frame
    // count checked below then fails instead of the test hanging.
    while (glm::length(item.transform().localPosition() - slot) > 1e-5f && frames < 30) {
        stepFrames(1);
        ++frames;
        highest = std::max(highest, item.transform().localPosition().y);
    }
    // Two halves of 0.05 s each at the default speed: six or seven frames of 1/60 s.
    EXPECT_GE(frames, 6);
    EXPECT_LE(frames, 8);
    // The arch must rise above the slot but not above the midpoint where its halves meet. The
    // height is sampled once per frame and can miss the very top, so the midpoint serves as an
    // upper bound and not as an exact value.
    EXPECT_GT(highest, slot.y);
    EXPECT_LE(highest, flightMidpoint({0.0f, 0.0f, 4.0f}, slot).y + 1e-4f);
    EXPECT_NEAR(platform::quatAngle(item.transform().localRotation(), platform::quatIdentity), 0.0f, 1e-3f);
    // Ten more frames after the landing give a repeated landing the chance to show up as a second
    // haptic pulse.
    stepFrames(10);
    EXPECT_EQ(haptics.playedCount(platform::HapticPreset::Selection), 1);
    EXPECT_EQ(stack.count(), 1);
}

TEST_F(CollectedResourcesTest, ALandingOnThePlayersStackSoundsAndRaisesDustButNotOnAHelpersStack) {
    // Both instances are static and outlast a single test, so they are cleared before this test
    // makes its own managers and again at its end.
    DataManager::instance.reset();
    SoundManager::instance.reset();
    DataManager& data = world().createObject("DataManager").addComponent<DataManager>();
    data.ItemDust = &world().createObject("ItemDust");
    SoundManager& sound = world().createObject("SoundManager").addComponent<SoundManager>();
    Player& player = makePlayer(5, true);
    GameObject& helper = world().createObject("Helper");
    CollectedResources& helperStack = helper.addComponent<CollectedResources>();
    helperStack.isFastStacking = true;
    stepFrames(1);
    // Returns the local positions of the live dust objects directly under a carrier, in child
    // order, so that after two landings dust[1] belongs to the second.
    const auto dustUnder = [](const GameObject& carrier) {
        std::vector<glm::vec3> out;
        for (const platform::Transform* child : carrier.transform().children()) {
            if (child->gameObject().name() == "ItemDust" && child->gameObject().alive())
                out.push_back(child->localPosition());
        }
        return out;
    };
    // Counts the mixer's voices that hold the collecting sound, leaving out voices with other
    // clips.
    const auto getSounds = [&] {
        int n = 0;
        for (const auto& v : world().system<platform::AudioMixer>().voices()) n += v.clip == sound.audio_get ? 1 : 0;
        return n;
    };

    collect(player);
    collect(player);
    const auto dust = dustUnder(player.gameObject());
    ASSERT_EQ(dust.size(), 2u);
    // The dust appears 0.1 above the slot in which the second item landed.
    expectNear(dust[1], frontSlot(2, true, PlayerOutlook::Normal) + glm::vec3(0.0f, 0.1f, 0.0f));
    EXPECT_EQ(getSounds(), 1); // the second landing cut the first one's sound
    EXPECT_FLOAT_EQ(sound.efxSource->pitch, SoundManager::stackPitch(2));

    // The helper has no Player component, so its item is put on the stack directly and not through
    // a touch.
    helperStack.AddResouces(&makeItem({0.0f, 0.0f, 2.0f}).gameObject());
    stepFrames(1);
    EXPECT_EQ(helperStack.count(), 1);
    EXPECT_TRUE(dustUnder(helper).empty());
    DataManager::instance.reset();
    SoundManager::instance.reset();
}

TEST_F(CollectedResourcesTest, NothingIsCollectedWhileFallingAndACollectedItemNeverAgain) {
    Player& player = makePlayer(1, true);
    CollectedResources& stack = *player.getComponent<CollectedResources>();
    ResourcesItem& first = makeItem({0.0f, 0.0f, 1.0f});
    ResourcesItem& second = makeItem({0.0f, 0.0f, 2.0f});
    stepFrames(1);

    // The stack is empty with room for one, so the fall alone is what makes this touch fail.
    player.isFalling = true;
    first.touchedBy(player.gameObject());
    EXPECT_FALSE(first.isCollected);
    EXPECT_EQ(stack.count(), 0);

    player.isFalling = false;
    first.touchedBy(player.gameObject());
    ASSERT_TRUE(first.isCollected);
    ASSERT_TRUE(stack.isFull);

    // Full and falling: no marker either.
    player.isFalling = true;
    second.touchedBy(player.gameObject());
    EXPECT_FALSE(stack.IsMaxShown);
    player.isFalling = false;

    // Handed on to a customer and touched again: it stays where it is.
    GameObject& customer = world().createObject("Customer");
    // Taking the item leaves room on the stack and the player is no longer falling, so the touch
    // that follows can be refused only because the item was collected before.
    take(stack, 0, customer);
    first.touchedBy(player.gameObject());
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(first.transform().parent(), &customer.transform());
}

TEST_F(CollectedResourcesTest, BackStackFillsColumnsAndKeepsItsGaps) {
    Player& player = makePlayer(30, true, true);
    CollectedResources& stack = *player.getComponent<CollectedResources>();
    stepFrames(1);
    // Twenty bills fill a column and the 21st starts the next. At an even spacing of 0.35 the 20th
    // lies at 1.0 + 19 * 0.35 = 7.65, and the 21st is back at height 1.0, 0.425 further behind.
    for (int i = 0; i < 21; ++i) {
        GameObject& bill = world().createObject("Bill");
        bill.transform().setRotation(platform::quatFromEuler({0.0f, 90.0f, 0.0f}));
        stack.AddResouces(&bill);
    }
    expectNear(stack.collectedResources[19]->transform().localPosition(), {0.0f, 7.65f, -0.5f});
    expectNear(stack.collectedResources[20]->transform().localPosition(), {0.0f, 1.0f, -0.925f});
    EXPECT_NEAR(platform::quatAngle(stack.collectedResources[20]->transform().localRotation(), platform::quatIdentity),
                0.0f, 1e-3f);

    GameObject& pile = world().createObject("Pile");
    // Unlike the front stack, nothing slides down here: the former second bill is now at index 0
    // but still lies in slot 2, even after ten frames in which it could have moved.
    take(stack, 0, pile);
    stepFrames(10);
    expectNear(stack.collectedResources[0]->transform().localPosition(), backSlot(2));
}

TEST_F(CollectedResourcesTest, AFallThrowsEverythingOffAndTheItemsLieLooseAgainLater) {
    GameObject& floor = world().createObject("Floor");
    Player& player = makePlayer(2, true);
    // The player gets a parent so that the test can tell where thrown items go: they are attached
    // to the player's own parent, not left without one.
    player.transform().setParent(&floor.transform());
    CollectedResources& stack = *player.getComponent<CollectedResources>();
    collect(player);
    ResourcesItem& item = collect(player);
    item.setEnabled(false); // as machines' products are carried
    ASSERT_TRUE(stack.isFull);

    player.Fall();
    EXPECT_TRUE(player.isFalling);
    EXPECT_EQ(stack.count(), 0);
    EXPECT_FALSE(stack.isFull);
    EXPECT_EQ(item.transform().parent(), &floor.transform());
    stepFrames(30);
    const glm::vec3 landed = item.transform().localPosition();
    // Thrown about 4 units ahead of the player (forward is +z), give or take 2 sideways.
    EXPECT_NEAR(landed.z, 4.0f, 2.0f + 1e-4f);
    EXPECT_NEAR(landed.x, 0.0f, 2.0f + 1e-4f);
    EXPECT_FALSE(item.enabled());
    // Half a second after the fall the item is still disabled. These frames bring the total to
    // 190, a little over three seconds, by which time it can be touched again.
    stepFrames(160);
    EXPECT_TRUE(item.enabled());
    // A fall while falling is ignored; Recover ends it.
    player.Fall();
    player.Recover();
    EXPECT_FALSE(player.isFalling);
}

} // namespace
