// A headless play with the autopilot is set by its seed, content, data folder and options alone: the
// moment the device clock starts at (just before midnight, a summer morning) and a second play running
// beside it change nothing the autopilot does. The farm reads the clock: its balloon's countdown is a
// stored device moment, here set so that the balloon is ready 20 seconds into the play.

#include "ads/TimedMehanicManager.h"
#include "platform/DeviceClock.h"
#include "platform/PrefsStore.h"
#include "support/Process.h"
#include "support/SceneFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The first line where two logs part, both versions, for the failure message.
std::string firstDifference(const std::string& a, const std::string& b) {
    const auto x = bw::test::lines(a), y = bw::test::lines(b);
    std::size_t i = 0;
    while (i < x.size() && i < y.size() && x[i] == y[i]) ++i;
    return "line " + std::to_string(i + 1) + ":\n" + (i < x.size() ? x[i] : "(end)") + "\n" +
           (i < y.size() ? y[i] : "(end)");
}

struct Play {
    const char* clock;
    int exitCode = -1;
    std::string err, log;
};

TEST(SameSeed, TwoPlaysSideBySideFromDifferentClockStartsLogTheSameDecisions) {
    bw::test::TempDir data;
    Play plays[] = {{"2026-12-25T23:59:30"}, {"2026-06-01T10:00:00"}};
    std::vector<std::thread> workers;
    for (Play& p : plays) {
        const fs::path folder = data.path() / std::string(p.clock).substr(0, 10);
        fs::create_directories(folder);
        {
            const auto start = bw::platform::LocalDateTime::parse(p.clock);
            ASSERT_TRUE(start.has_value());
            bw::platform::PrefsStore store;
            ASSERT_TRUE(store.open(folder).ok);
            const double countdown = 7200.0; // the farm's balloon waits two hours between calls
            store.setString(bw::TimedMehanicManager::lastOpenKey, start->plusSeconds(20.0 - countdown).toBinaryText());
        }
        workers.emplace_back([&p, folder] {
            const fs::path log = folder / "autopilot.log";
            // The farm from an empty data folder, as a returning player.
            std::vector<std::string> args = {"--headless", "--autopilot", "--until-passed", "--scene", "8", "--quiet"};
            args.insert(args.end(), {"--seed", "3", "--ads", "ready", "--frames", "90000", "--clock", p.clock});
            args.insert(args.end(), {"--data-dir", folder.string(), "--content", bw::test::repoContentDir()});
            args.insert(args.end(), {"--autopilot-log", log.string()});
            const auto run = bw::test::runProcess(bw::test::beltworksBinary(), args);
            p.exitCode = run.exitCode;
            p.err = run.err;
            p.log = bw::test::readFile(log);
        });
    }
    for (std::thread& t : workers) t.join();
    for (const Play& p : plays) {
        ASSERT_EQ(p.exitCode, 0) << p.clock << ": " << p.err;
        ASSERT_NE(p.log.find("level passed: Factory8"), std::string::npos) << p.clock;
    }
    EXPECT_TRUE(plays[0].log == plays[1].log) << firstDifference(plays[0].log, plays[1].log);
}

} // namespace
