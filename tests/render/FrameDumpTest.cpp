// The windowed game's frame dump: every Nth frame of a run as numbered pictures a clip can be made of.
#include "Picture.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(FrameDump, WritesEveryNthFrameOfASequenceAsNumberedPictures) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under xvfb-run)";
    bw::test::TempDir dir;
    const std::filesystem::path frames = dir.path() / "clip";
    const bw::test::ProcessResult r = bw::test::runProcess(
        bw::test::beltworksBinary(),
        {"--content", bw::test::repoContentDir(), "--data-dir", (dir.path() / "data").string(), "--scene-file",
         bw::test::repoContentDir() + "/scenes/creative/FallSequence.json", "--size", "320x180", "--frames", "23",
         "--frame-dump", frames.string(), "--frame-dump-every", "5", "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Frames 5, 10, 15 and 20, numbered from 1 without gaps; nothing else in the folder.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(frames)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 4);
    for (int i = 1; i <= 4; ++i) {
        const std::filesystem::path file = frames / ("frame-0000" + std::to_string(i) + ".png");
        bw::test::Picture p;
        ASSERT_TRUE(bw::test::loadPicture(file.string(), p)) << file;
        EXPECT_EQ(p.width, 320);
        EXPECT_EQ(p.height, 180);
    }

    // Headless there is nothing to dump: refused, with the reason.
    const bw::test::ProcessResult headless = bw::test::runProcess(
        bw::test::beltworksBinary(), {"--headless", "--content", bw::test::repoContentDir(), "--data-dir",
                                      (dir.path() / "data").string(), "--frame-dump", frames.string()});
    EXPECT_EQ(headless.exitCode, 2);
    EXPECT_NE(headless.err.find("--frame-dump needs a window"), std::string::npos) << headless.err;
}

} // namespace
