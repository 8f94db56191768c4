#include "platform/ReplayStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace bw::platform;

namespace {

std::string sampleRecord() {
    ReplayHeader h;
    h.programVersion = "test";
    h.contentHash = "0123456789abcdef";
    h.prefs = {{"currentMoney", std::int32_t{120}},
               {"gameSpeed", 1.5f},
               {"name", std::string("Factory2")},
               {"caf\xe9", std::string("not UTF-8: \xff\xfe")}};
    std::string bytes = ReplayEncoder::encodeHeader(h);
    ReplayEncoder ops;
    for (int i = 0; i < 59; ++i) ops.frame(1.0 / 60.0);
    ops.inputSet(0.25f, -1.0f, true, false);
    ops.frame(0.016733);
    ops.pointer(2, 1, 640.5f, 360.25f);
    ops.frame(0.1 / 3.0);
    ops.name(0, "/Factory/Machine");
    ops.name(1, "/Factory/Machine [MachineController]");
    ops.digest(60, 42, {{0, 7u}, {1, 9u}}, {3});
    ops.control(R"({"op":"joystick","x":1,"y":0})");
    ops.end(61);
    return bytes + ops.take();
}

TEST(ReplayStream, ReadsBackWhatItWrote) {
    ReplayDecoder d;
    std::string error;
    ASSERT_TRUE(d.open(sampleRecord(), error)) << error;
    EXPECT_EQ(d.header().programVersion, "test");
    ASSERT_EQ(d.header().prefs.size(), 4u);
    EXPECT_EQ(std::get<float>(d.header().prefs[1].second), 1.5f);
    // A stored text that is not UTF-8 (key or value) comes back byte for byte.
    EXPECT_EQ(d.header().prefs[3].first, "caf\xe9");
    EXPECT_EQ(std::get<std::string>(d.header().prefs[3].second), "not UTF-8: \xff\xfe");

    std::vector<ReplayEvent> events;
    ReplayEvent e;
    while (d.next(e, error)) events.push_back(e);
    EXPECT_EQ(error, "");
    ASSERT_EQ(events.size(), 10u);
    // 59 plain frames fold into one op; the measured frame keeps its length exactly, so does the odd one.
    EXPECT_EQ(events[0].op, ReplayOp::Frames);
    EXPECT_EQ(events[0].count, 59u);
    EXPECT_EQ(events[2].op, ReplayOp::FrameMicros);
    EXPECT_EQ(events[2].seconds, 0.016733);
    EXPECT_EQ(events[4].op, ReplayOp::FrameSeconds);
    EXPECT_EQ(events[4].seconds, 0.1 / 3.0);
    EXPECT_EQ(events[1].x, 0.25f);
    EXPECT_TRUE(events[1].held);
    EXPECT_EQ(events[3].y, 360.25f);
    // Names share their start with the one before and come back whole.
    EXPECT_EQ(events[6].text, "/Factory/Machine [MachineController]");
    EXPECT_EQ(events[7].changed.size(), 2u);
    EXPECT_EQ(events[7].gone, std::vector<std::uint32_t>{3});
    EXPECT_EQ(events[9].op, ReplayOp::End);
}

TEST(ReplayStream, ACutOrForeignFileIsRefusedWithWhereNeverReadPastItsEnd) {
    const std::string whole = sampleRecord();
    ReplayDecoder d;
    std::string error;
    EXPECT_FALSE(d.open("PNG....", error));
    EXPECT_NE(error.find("not a Beltworks replay"), std::string::npos) << error;

    // Every cut either stops in the header with an error or reads whole ops up to a cut one, named by byte.
    int cutInAnOp = 0;
    for (std::size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        error.clear();
        if (!d.open(whole.substr(0, n), error)) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        ReplayEvent e;
        while (d.next(e, error)) {
        }
        if (!error.empty()) {
            ++cutInAnOp;
            EXPECT_NE(error.find("at byte"), std::string::npos) << error;
        }
    }
    EXPECT_GT(cutInAnOp, 0);
}

} // namespace
