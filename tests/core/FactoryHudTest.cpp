#include "core/FactoryHud.h"

#include "core/BuyZone.h"
#include "core/LevelManger.h"
#include "platform/UiText.h"
#include "platform/World.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

namespace bw::test {
namespace {

using platform::GameObject;

class FactoryHudTest : public SceneFixture {
protected:
    // A level manager whose sequence is, in order: zone, machine, zone, machine, zone.
    void SetUp() override {
        SceneFixture::SetUp();
        level_ = &world().createObject("Level").addComponent<LevelManger>();
        for (int i = 0; i < 5; ++i) {
            GameObject& entry = world().createObject("Entry" + std::to_string(i));
            if (i % 2 == 0) entry.addComponent<BuyZone>();
            level_->UnlockComponents.emplace_back(&entry);
        }
        GameObject& text = world().createObject("ProgressText");
        text.addComponent<platform::UiText>();
        hud_ = &world().createObject("Hud").addComponent<FactoryHud>();
        hud_->ProgressText = &text;
        stepFrames(1);
    }
    std::string shown() { return hud_->ProgressText->getComponent<platform::UiText>()->text; }

    LevelManger* level_ = nullptr;
    FactoryHud* hud_ = nullptr;
};

TEST_F(FactoryHudTest, CountsTheZonesPaidAndFollowsChangesToTheSequence) {
    EXPECT_EQ(shown(), "0/3");
    level_->unlockIndex = 3; // the zones at 0 and 2 are paid
    stepFrames(1);
    EXPECT_EQ(shown(), "2/3");
    EXPECT_FLOAT_EQ(hud_->progress(), 2.0f / 3.0f);

    // An entry replaced by a zone counts from the next frame; a destroyed zone no longer counts.
    GameObject& zone = world().createObject("NewZone");
    zone.addComponent<BuyZone>();
    level_->UnlockComponents[1] = &zone;
    world().destroy(*level_->UnlockComponents[4]);
    stepFrames(1);
    EXPECT_EQ(shown(), "3/3");

    // A zone that loses its buy zone stops counting; a completed factory has every zone paid.
    world().destroy(*zone.getComponent<BuyZone>());
    level_->unlockIndex = 0;
    level_->isLevelPassed = true;
    stepFrames(1);
    EXPECT_EQ(shown(), "2/2");
    EXPECT_FLOAT_EQ(hud_->progress(), 1.0f);
}

} // namespace
} // namespace bw::test
