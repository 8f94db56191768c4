#include "support/SceneFixture.h"

#include "fx/SpotPop.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/World.h"

using namespace bw;
using platform::GameObject;

namespace {
// A spot owning one pop and its ready flag, as the equipment spot and the briefcase do.
class SpotProbe final : public platform::Component {
public:
    bool isReady = false;
    SpotPop pop;
};
} // namespace

class SpotPopTest : public bw::test::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        spot = &spawn<SpotProbe>("Spot");
        model = &world().createObject("Model", &spot->transform());
        model->setActive(false);
    }
    SpotProbe* spot = nullptr;
    GameObject* model = nullptr;
};

TEST_F(SpotPopTest, TheSpotIsReadyOnlyOnceItsModelStandsAtFullSize) {
    spot->pop.appear(*spot, model, 2.0f, spot->isReady);
    EXPECT_TRUE(model->activeSelf());
    bool overshot = false;
    for (int i = 0; i < 40; ++i) {
        stepFrames(1);
        overshot = overshot || model->transform().localScale().y > 1.1f;
        if (model->transform().localScale() != glm::vec3(1.0f)) {
            EXPECT_FALSE(spot->isReady) << "frame " << i;
        }
    }
    EXPECT_TRUE(overshot); // the three-phase pop, not a plain grow
    ASSERT_TRUE(spot->isReady);
    EXPECT_EQ(model->transform().localScale(), glm::vec3(1.0f));
}

TEST_F(SpotPopTest, HidingHalfWayThroughTheAppearStopsItAndShowingAgainBringsTheModelBack) {
    spot->pop.appear(*spot, model, 2.0f, spot->isReady);
    stepFrames(5);
    spot->pop.disappear(*spot, model, 2.0f, spot->isReady);
    stepFrames(60);
    // The appear never finishes behind the hide's back.
    EXPECT_FALSE(spot->isReady);
    EXPECT_FALSE(model->activeSelf());
    EXPECT_EQ(model->transform().localScale(), glm::vec3(0.0f));

    spot->pop.appear(*spot, model, 2.0f, spot->isReady);
    stepFrames(60);
    EXPECT_TRUE(spot->isReady);
    EXPECT_TRUE(model->activeSelf());
    EXPECT_EQ(model->transform().localScale(), glm::vec3(1.0f));
    // Hiding clears ready at once, before the model has shrunk.
    spot->pop.disappear(*spot, model, 2.0f, spot->isReady);
    EXPECT_FALSE(spot->isReady);
    EXPECT_TRUE(model->activeSelf());
}
