// The helper that runs a program for the tests that go through the real game: several of them run two
// plays side by side, one thread each, so a child must get nothing of the test process but its own three
// standard streams, and a child that stops reading its input must not end the test process.

#include "support/Process.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>

namespace {

// The descriptors the child holds, one target a line ("pipe:[...]", "/dev/null", ...).
const char* listOwnDescriptors = "for f in /proc/$$/fd/*; do readlink \"$f\"; done";

TEST(RunProcess, AChildHoldsOnlyItsOwnStreamsWhileAnotherRunIsUnderWay) {
    // Another run in flight on another thread holds its pipes open in this process the whole time.
    int otherRun[2];
    ASSERT_EQ(::pipe(otherRun), 0);
    std::string listed;
    std::thread beside([&listed] { listed = bw::test::runProcess("/bin/sh", {"-c", listOwnDescriptors}, "x").out; });
    beside.join();
    ::close(otherRun[0]);
    ::close(otherRun[1]);
    const auto lines = bw::test::lines(listed);
    EXPECT_EQ(lines.size(), 3u) << listed;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("pipe:", 0) == 0; }),
              3)
        << listed;
}

TEST(RunProcess, InputLeftUnreadAndTheExitCodeAndBothStreamsComeBack) {
    // More input than a pipe holds, to a child that reads none of it and ends.
    const std::string input(1 << 20, 'x');
    const auto run = bw::test::runProcess("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, input);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "out\n");
    EXPECT_EQ(run.err, "err\n");
    // And a child that reads it all gets every byte.
    const auto counted = bw::test::runProcess("/usr/bin/wc", {"-c"}, input);
    EXPECT_EQ(counted.exitCode, 0);
    EXPECT_EQ(std::stoul(counted.out), input.size());
}

} // namespace
