/*
 * Runs fish, a field plant, a wandering animal and a secretary with a phone in a scene stepped
 * frame by frame. Each test builds bare objects, adds the component, sets its public fields before
 * the first frame, then advances time and reads transforms or active flags. The fish are driven by
 * calls to their machine, the plant by switching its object on and off, and the other two act on
 * their own.
 */
#include "support/SceneFixture.h"

#include "platform/Animator.h"
#include "platform/Collider.h"
#include "production/FishMovement.h"
#include "production/LittleCowControl.h"
#include "production/MachineController.h"
#include "production/WheatAppear.h"
#include "production/WomenControl.h"

#include <glm/glm.hpp>

using namespace bw;
using platform::GameObject;

namespace {

class FieldProducers : public test::SceneFixture {
protected:
    // Converts to frames at 60 a second. Adding 0.5 before the cast rounds to the nearest, so 0.7
    // s gives 42 frames even if the product lands just below 42.
    void seconds(double s) { stepFrames(static_cast<int>(s * 60.0 + 0.5)); }
};

TEST_F(FieldProducers, APoolsFishStayHiddenUntilItStartsAndVanishWhereTheyAreWhenItStops) {
    GameObject& pool = world().createObject("Pool");
    MachineController& machine = pool.addComponent<MachineController>();
    GameObject& fishObject = world().createObject("Fish");
    fishObject.transform().setParent(&pool.transform(), false);
    fishObject.transform().setLocalPosition({1.0f, 0.0f, 1.0f});
    FishMovement& fish = fishObject.addComponent<FishMovement>();
    machine.Fishes = {&fishObject};
    seconds(2.0);
    EXPECT_EQ(fishObject.transform().localScale(), glm::vec3(0.0f)); // a pool that never produced
    machine.FishPoolMove();
    seconds(0.7);
    EXPECT_EQ(fishObject.transform().localScale(), fish.orignalScale);
    seconds(5.0);
    const glm::vec3 swum = fishObject.transform().localPosition();
    EXPECT_NE(swum, glm::vec3(1.0f, 0.0f, 1.0f));
    EXPECT_LE(glm::distance(swum, fish.startPos), fish.radius + 1e-4f); // around its home spot
    machine.FishPoolStop();
    seconds(0.7);
    EXPECT_EQ(fishObject.transform().localScale(), glm::vec3(0.0f));
    // Read once the fish has shrunk away and compared exactly 3 s later, so swimming on while
    // hidden would fail.
    const glm::vec3 stopped = fishObject.transform().localPosition();
    seconds(3.0);
    EXPECT_EQ(fishObject.transform().localPosition(), stopped);
}

TEST_F(FieldProducers, AFieldPlantPopsBackInWhenShownAgainAfterAHarvest) {
    GameObject& plant = world().createObject("Wheat");
    plant.addComponent<WheatAppear>();
    seconds(1.0);
    EXPECT_EQ(plant.transform().localScale(), glm::vec3(1.0f));
    plant.setActive(false); // harvested
    seconds(1.0);
    plant.setActive(true);
    // Reactivation has to restart the growth: under half size after one frame, exactly 1 again 0.6
    // s later.
    stepFrames(1);
    EXPECT_LT(plant.transform().localScale().x, 0.5f);
    seconds(0.6);
    EXPECT_EQ(plant.transform().localScale(), glm::vec3(1.0f));
}

TEST_F(FieldProducers, AnAnimalWandersWithinItsFieldAtItsOwnHeight) {
    GameObject& field = world().createObject("Field");
    field.transform().setPosition({10.0f, 0.0f, 0.0f});
    auto& area = field.addComponent<platform::BoxCollider>();
    area.isTrigger = true;
    area.size = {6.0f, 1.0f, 4.0f};
    GameObject& cow = world().createObject("Cow");
    cow.transform().setPosition({10.0f, 0.3f, 0.0f});
    cow.addComponent<LittleCowControl>().FieldArea = &area;
    glm::vec3 start = cow.transform().position();
    bool moved = false;
    // Checks 40 s frame by frame so that a brief step outside is caught. The limits are half the
    // box size around its centre: 6 / 2 = 3 in x about 10, and 4 / 2 = 2 in z about 0.
    for (int i = 0; i < 60 * 40; ++i) {
        stepFrames(1);
        const glm::vec3 p = cow.transform().position();
        ASSERT_NEAR(p.y, 0.3f, 1e-5f);
        ASSERT_LE(std::abs(p.x - 10.0f), 3.0f + 1e-4f);
        ASSERT_LE(std::abs(p.z), 2.0f + 1e-4f);
        moved = moved || glm::distance(p, start) > 0.5f;
    }
    EXPECT_TRUE(moved);
}

TEST_F(FieldProducers, TheSecretaryHoldsThePhoneExactlyWhileCalling) {
    GameObject& figure = world().createObject("Secretary");
    GameObject& phone = world().createObject("Phone");
    WomenControl& women = figure.addComponent<WomenControl>();
    women.phone = &phone;
    int calls = 0;
    int others = 0;
    // Samples twice a second for ten minutes. Both counters must end above zero, or the phone
    // check would have covered only one of its two states.
    for (int i = 0; i < 60 * 600; i += 30) {
        stepFrames(30);
        const bool calling = women.secretaryMovement == SecretaryMovement::Calling;
        (calling ? calls : others) += 1;
        ASSERT_EQ(phone.activeSelf(), calling) << "at frame " << i;
    }
    EXPECT_GT(calls, 0);
    EXPECT_GT(others, 0);
}

} // namespace
