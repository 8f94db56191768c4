/*
 * Opens one PrefsStore first on a plain file, which fails, then on a real folder, and steps a
 * frame after each so that the StoreWarning component can update the UiText beside it.
 */
#include "support/SceneFixture.h"

#include "platform/PrefsStore.h"
#include "platform/StoreWarning.h"
#include "platform/UiText.h"

using namespace bw::platform;

class StoreWarningTest : public bw::test::SceneFixture {};

// The warning text shows while the store cannot save and clears once it can.
TEST_F(StoreWarningTest, ShowsWhileTheStoreCannotSave) {
    bw::test::TempDir notADirectory;
    const auto blocker = notADirectory.write("data", "a file where the data folder should be");
    PrefsStore store;
    EXPECT_FALSE(store.open(blocker).ok);
    world().services().prefs = &store;
    GameObject& label = world().createObject("StoreWarning");
    UiText& text = label.addComponent<UiText>();
    label.addComponent<StoreWarning>();
    stepFrames(1);
    EXPECT_EQ(text.text, "Progress cannot be saved");

    // The same store object is reopened, so the label must follow its state without being handed a
    // new pointer.
    bw::test::TempDir data;
    ASSERT_TRUE(store.open(data.path()).ok);
    stepFrames(1);
    EXPECT_EQ(text.text, "");
}
