#include "render/DebugPanel.h"

#include "platform/AudioSource.h"
#include "platform/World.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace bw::test {
namespace {

using render::DebugPanel;

// Dear ImGui without a window: a context with a built font atlas is enough to lay out and record draw lists.
class DebugPanelTest : public SceneFixture {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280.0f, 720.0f);
        io.DeltaTime = 1.0f / 60.0f;
        io.IniFilename = nullptr;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // One ImGui frame with the panel in it; the number of vertices it drew.
    int drawFrame(DebugPanel& panel) {
        ImGui::NewFrame();
        panel.draw(world());
        ImGui::Render();
        return ImGui::GetDrawData()->TotalVtxCount;
    }

    platform::Component& addControls() {
        platform::GameObject& gm = world().createObject("GameManager");
        gm.setTag("GameManager");
        platform::Component* c = gm.addComponent("DebugControl");
        EXPECT_NE(c, nullptr);
        stepFrames(1);
        return *c;
    }
};

TEST_F(DebugPanelTest, ButtonsReachTheScenesDebugControlsByName) {
    EXPECT_FALSE(DebugPanel::callControl(world(), "SpeedUp")); // no controls: nothing happens
    addControls();
    EXPECT_TRUE(DebugPanel::callControl(world(), "SpeedUp"));
    EXPECT_FLOAT_EQ(world().time().timeScale(), 1.25f);
    EXPECT_FALSE(DebugPanel::callControl(world(), "NoSuchButton"));
}

TEST_F(DebugPanelTest, DrawsOnlyWhileOpenWithControlsSoundsAndTheInspector) {
    addControls();
    platform::GameObject& machine = world().createObject("Machine");
    world().createObject("Belt", &machine.transform());
    machine.addComponent<platform::AudioSource>().PlayOneShot("get");
    DebugPanel panel;
    for (int i = 0; i < 10; ++i) panel.recordFrame({4.0f + static_cast<float>(i), 12});
    EXPECT_EQ(drawFrame(panel), 0);
    panel.toggle();
    panel.select(&machine);
    EXPECT_GT(drawFrame(panel), 0);
    world().destroy(machine); // the selection goes with it
    stepFrames(1);
    EXPECT_GT(drawFrame(panel), 0);
}

// The bottom-right corner: the top-right one lay under the wallet.
TEST_F(DebugPanelTest, HiddenButtonIsTheBottomRightCorner) {
    struct Case {
        float x, y;
        bool hit;
    };
    const Case cases[] = {{1279.0f, 719.0f, true},  {1233.0f, 673.0f, true}, {1200.0f, 710.0f, false},
                          {1270.0f, 660.0f, false}, {1279.0f, 1.0f, false},  {10.0f, 710.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(DebugPanel::isOnHiddenButton(c.x, c.y, 1280.0f, 720.0f), c.hit);
    }
}

} // namespace
} // namespace bw::test
