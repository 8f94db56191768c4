/*
 * Records runs of the real program, plays the records back in a separate data folder and checks
 * that both runs end alike. The usual path is record, then replay with --verify, then a comparison
 * of the stored values and the analytics file of the two folders. Other tests cover records that
 * must be refused, crash reports used as records, the record kept without being asked for, and a
 * copy saved in the middle of a run. In the checks here exit code 0 means a full match, 1 a
 * difference found by --verify and 2 a refusal.
 */
#include "support/Process.h"

#include "platform/PrefsStore.h"
#include "platform/ReplayStream.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <vector>

namespace {

using bw::test::beltworksBinary;
using bw::test::readFile;
using bw::test::repoContentDir;
using bw::test::runProcess;
namespace fs = std::filesystem;

// The data folders this run made, removed when the test program ends.
struct MadeDirs {
    std::vector<fs::path> dirs;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    ~MadeDirs() {
        std::error_code ec;
        for (const fs::path& d : dirs) fs::remove_all(d, ec);
    }
};

// Returns an empty folder under the system's temporary path. The process id in its name keeps test
// programs running at the same time apart. Asking for the same name again within one run empties
// the earlier folder, which the crash test relies on for each of its cases.
fs::path freshDir(const std::string& name) {
    static MadeDirs made;
    const fs::path d = fs::temp_directory_path() / ("bw-replay-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    made.dirs.push_back(d);
    return d;
}

// The whole store as JSON text, for comparing two data folders.
std::string storeOf(const fs::path& dir) {
    bw::platform::PrefsStore store;
    store.open(dir);
    return store.all().dump();
}

// Plays headless in dir and writes the record to run.bwr in that same folder, next to the store
// and analytics that the replay is compared with.
bw::test::ProcessResult record(const fs::path& dir, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--headless", "--quiet",    "--content", repoContentDir(),
                                     "--data-dir", dir.string(), "--record",  (dir / "run.bwr").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return runProcess(beltworksBinary(), args);
}

// The record and the data folder are separate arguments, so a replay builds its own store instead
// of touching the recorded one. Only the test with altered content passes something other than the
// repository's content.
bw::test::ProcessResult replay(const fs::path& file, const fs::path& dir, const std::vector<std::string>& extra = {},
                               const std::string& content = repoContentDir()) {
    std::vector<std::string> args = {"--headless",  "--content",  content,     "--replay",
                                     file.string(), "--data-dir", dir.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return runProcess(beltworksBinary(), args);
}

// The kinds of op a record holds.
std::set<bw::platform::ReplayOp> opsIn(const fs::path& file) {
    bw::platform::ReplayDecoder decoder;
    std::string error;
    std::set<bw::platform::ReplayOp> ops;
    if (!decoder.open(readFile(file), error)) {
        ADD_FAILURE() << file << ": " << error;
        return ops;
    }
    // The loop stops when next returns false; an error text that is still empty then tells a
    // normal end from a damaged record.
    bw::platform::ReplayEvent e;
    while (decoder.next(e, error)) ops.insert(e.op);
    EXPECT_EQ(error, "");
    return ops;
}

// Sets an environment variable for the programs started while the object lives. Only the pointer
// to the name is kept, so the name must outlive the object, as the string literals used here do.
// Copying is deleted because the copy's destructor would unset the variable while the first object
// still needs it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { ::unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
};

TEST(Replay, AutopilotRunReplaysToTheSameStoreAnalyticsAndDigests) {
    struct Case {
        const char* scene;
        const char* frames;
    };
    // The tutorial and Factory2, each long enough for sales, a paid buy zone and stored progress.
    const Case cases[] = {{"1", "1800"}, {"2", "3600"}};
    // At 60 frames per second the two cases play 30 and 60 seconds.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("scene ") + c.scene);
        const fs::path recorded = freshDir(std::string("auto-rec-") + c.scene);
        const fs::path replayed = freshDir(std::string("auto-rep-") + c.scene);
        // The replay gets a path that does not exist yet; other tests get the same by naming a
        // "data" subfolder that was never created.
        fs::remove(replayed);
        const auto run = record(recorded, {"--autopilot", "--scene", c.scene, "--frames", c.frames});
        ASSERT_EQ(run.exitCode, 0) << run.err;

        const auto r = replay(recorded / "run.bwr", replayed, {"--verify"});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("state digests agree"), std::string::npos) << r.err;
        EXPECT_EQ(storeOf(replayed), storeOf(recorded));
        const std::string analytics = readFile(recorded / "analytics.jsonl");
        // Makes sure that the recorded run really logged progress, so the equality below cannot
        // pass on two files with nothing of interest in them.
        EXPECT_NE(analytics.find("\"progression\""), std::string::npos);
        EXPECT_EQ(readFile(replayed / "analytics.jsonl"), analytics);
    }
}

TEST(Replay, WindowedInputReplaysHeadless) {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (run under xvfb-run)";
    const fs::path recorded = freshDir("window-rec");
    const fs::path replayed = freshDir("window-rep");
    fs::remove(replayed);
    // A joystick drag, keys, the window minimised and restored, a rewarded video closed early with the
    // overlay's close button (1280x720: the button's middle is at 1215, 65), a second drag, then the back
    // key opening the pause panel and closing it again.
    std::ofstream(recorded / "input.txt") << "40 down 0 300 500\n"
                                             "45 move 0 340 470\n"
                                             "50 move 0 380 440\n"
                                             "80 move 0 420 500\n"
                                             "100 up 0 420 500\n"
                                             "110 key w down\n"
                                             "140 key w up\n"
                                             "150 minimise\n"
                                             "170 restore\n"
                                             "180 control {\"op\":\"call\",\"object\":\"/AdsManager\","
                                             "\"component\":\"AdsManager\",\"method\":\"ShowRV\",\"args\":[0]}\n"
                                             "220 down 0 1215 65\n"
                                             "222 up 0 1215 65\n"
                                             "240 down 0 600 300\n"
                                             "260 move 0 560 360\n"
                                             "290 up 0 560 360\n"
                                             "300 key escape down\n"
                                             "301 key escape up\n"
                                             "310 key escape down\n"
                                             "311 key escape up\n";
    ScopedEnv script("BW_TEST_INPUT", (recorded / "input.txt").string());
    ScopedEnv scale("BW_RENDER_SCALE", "0.25");
    // Without --headless the program opens a window, so this input takes the window's path while
    // the replay below runs headless. The last scripted event is at frame 311, and 320 frames
    // leave a few more after it.
    const auto run = runProcess(beltworksBinary(),
                                {"--control", "--quiet", "--content", repoContentDir(), "--data-dir", recorded.string(),
                                 "--frames", "320", "--size", "1280x720", "--record", (recorded / "run.bwr").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::set<bw::platform::ReplayOp> ops = opsIn(recorded / "run.bwr");
    using Op = bw::platform::ReplayOp;
    // The set holds each kind once however often it occurs, so a count of 1 means "at least once".
    // This proves that the scripted input reached the record; otherwise the replay could agree
    // without having replayed any of it.
    for (Op want : {Op::Pointer, Op::Key, Op::App, Op::Control, Op::InputSet, Op::InputSame, Op::Digest, Op::End})
        EXPECT_EQ(ops.count(want), 1u) << "op " << static_cast<int>(want);

    const auto r = replay(recorded / "run.bwr", replayed, {"--verify"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("state digests agree"), std::string::npos) << r.err;
    EXPECT_EQ(storeOf(replayed), storeOf(recorded));
    // The video was asked for (its design event), and the same in the replay.
    const std::string analytics = readFile(recorded / "analytics.jsonl");
    EXPECT_NE(analytics.find("\"design\""), std::string::npos) << analytics;
    EXPECT_EQ(readFile(replayed / "analytics.jsonl"), analytics);
}

TEST(Replay, OtherContentOrVersionIsRefusedAndVerifyNamesTheFirstDifference) {
    const fs::path recorded = freshDir("content-rec");
    const auto run = record(recorded, {"--autopilot", "--scene", "2", "--frames", "300"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Factory2's first machine makes its products twice as slowly.
    const fs::path content = freshDir("content-changed") / "content";
    // The change is made in a copy, so the repository's content stays as it is for the other
    // tests.
    fs::copy(repoContentDir(), content, fs::copy_options::recursive);
    std::string scene = readFile(content / "scenes" / "Factory2.json");
    const std::size_t at = scene.find("\"interval\": 0.25");
    ASSERT_NE(at, std::string::npos);
    // The searched text is 16 characters long and so is its replacement. Only the first match in
    // the scene is changed, from 0.25 to 0.50.
    scene.replace(at, 16, "\"interval\": 0.50");
    std::ofstream(content / "scenes" / "Factory2.json", std::ios::trunc) << scene;

    // Without --verify, other content is reason enough to refuse the record before playing it.
    const auto refused = replay(recorded / "run.bwr", freshDir("content-rep1") / "data", {}, content.string());
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_NE(refused.err.find("recorded with other content"), std::string::npos) << refused.err;

    // With --verify the same mismatch is played through, and the run reports where the states
    // part: frame 60, which is 1.00 s, and the path of the differing value.
    const auto verified =
        replay(recorded / "run.bwr", freshDir("content-rep2") / "data", {"--verify"}, content.string());
    EXPECT_EQ(verified.exitCode, 1);
    EXPECT_TRUE(
        std::regex_search(verified.err, std::regex("first difference after frame 60 \\(1.00 s of play\\): /\\S+")))
        << verified.err;

    // The same record, claiming another program version.
    std::string bytes = readFile(recorded / "run.bwr");
    // The searched text has 11 characters, so v is the position of the first character of the
    // version value.
    const std::size_t v = bytes.find("\"version\":\"") + 11;
    // Picking 'y' when the character is already 'x' guarantees a change, and overwriting one byte
    // keeps the record's length and every later position the same.
    bytes[v] = bytes[v] == 'x' ? 'y' : 'x';
    std::ofstream(recorded / "other.bwr", std::ios::binary) << bytes;
    // The repository's content is used again here, so the version is the only thing that differs.
    const auto other = replay(recorded / "other.bwr", freshDir("content-rep3") / "data");
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_NE(other.err.find("a record plays back only on the program that made it"), std::string::npos) << other.err;

    // A replay never plays into a folder that holds a saved game.
    const auto intoSaved = replay(recorded / "run.bwr", recorded);
    // The recorded folder still has the store written by its own run, which makes it the saved
    // game to be protected.
    EXPECT_EQ(intoSaved.exitCode, 2);
    EXPECT_NE(intoSaved.err.find("already holds a prefs.sqlite3"), std::string::npos) << intoSaved.err;
}

TEST(Replay, CrashReportReplaysToTheSameCrash) {
    struct Case {
        const char* fault;
        int exitCode; // 128 + the signal
    };
    // SIGABRT is 6 and SIGSEGV is 11 on Linux, giving 134 and 139. The throw case expects the
    // abort code because an exception that nobody catches ends in std::terminate, which aborts.
    const Case cases[] = {{"check@90", 128 + SIGABRT}, {"throw@90", 128 + SIGABRT}, {"segv@90", 128 + SIGSEGV}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const fs::path data = freshDir("crash");
        bw::test::ProcessResult crashed;
        {
            // The variable is unset at the end of this block, before the replay starts, so the
            // second crash has to come from the report and not from the environment.
            ScopedEnv fault("BW_TEST_FAULT", c.fault);
            // The rolling record, as a player's game keeps it.
            crashed =
                runProcess(beltworksBinary(), {"--headless", "--quiet", "--autopilot", "--scene", "1", "--frames",
                                               "600", "--content", repoContentDir(), "--data-dir", data.string()});
        }
        ASSERT_EQ(crashed.exitCode, c.exitCode) << crashed.err;
        // Stays empty when no file name starts with "crash-", which the assertion after the loop
        // catches. The folder was emptied for this case, so a report from an earlier case cannot
        // be picked up.
        fs::path report;
        for (const auto& e : fs::directory_iterator(data / "replays"))
            if (e.path().filename().string().rfind("crash-", 0) == 0) report = e.path();
        ASSERT_FALSE(report.empty()) << crashed.err;
        EXPECT_NE(crashed.err.find(report.string()), std::string::npos) << crashed.err;
        // The same file is both the readable report and the record that is replayed below.
        const std::string text = readFile(report);
        EXPECT_NE(text.find("crash in frame 90"), std::string::npos);
        EXPECT_NE(text.find("stack:"), std::string::npos);
        EXPECT_NE(text.find("log:"), std::string::npos);

        const auto r = replay(report, freshDir("crash-rep") / "data");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find("replay: the game crashed in frame 90"), std::string::npos) << r.err;
    }
}

TEST(Replay, RollingRecordRotatesAndReplays) {
    const fs::path data = freshDir("rolling");
    // Neither run passes --record; the program keeps the rolling record by itself. Both share one
    // data folder, so the second start has to move the first run's record aside. The differing
    // lengths tell the two records apart.
    for (const char* frames : {"240", "300"}) {
        const auto run =
            runProcess(beltworksBinary(), {"--headless", "--quiet", "--autopilot", "--scene", "1", "--frames", frames,
                                           "--content", repoContentDir(), "--data-dir", data.string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // The last run's record and the one before it.
    ASSERT_TRUE(fs::exists(data / "replays" / "rolling.bwr"));
    ASSERT_TRUE(fs::exists(data / "replays" / "rolling.1.bwr"));
    const auto r = replay(data / "replays" / "rolling.bwr", freshDir("rolling-rep") / "data");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // 300 is the length of the second run; 240 here would mean that rolling.bwr still held the
    // first one.
    EXPECT_NE(r.err.find("300 frames played"), std::string::npos) << r.err;
    // Without digests the rolling record is inputs only: a few bytes for five seconds of play.
    EXPECT_LT(fs::file_size(data / "replays" / "rolling.bwr"), 4096u);
}

TEST(Replay, ASavedCopyOfARunningGamesRecordReplaysUpToWhereItWasSaved) {
    const fs::path data = freshDir("saved");
    // The commands go in through standard input, one JSON object a line, and the game answers each
    // with one line. The 50 frames stepped after saveReplay must not show up in the copy.
    const auto run = runProcess(
        beltworksBinary(),
        {"--headless", "--control", "--scene", "1", "--content", repoContentDir(), "--data-dir", data.string()},
        "{\"op\":\"step\",\"frames\":100}\n"
        "{\"op\":\"joystick\",\"x\":1,\"y\":0}\n"
        "{\"op\":\"step\",\"frames\":20}\n"
        "{\"op\":\"saveReplay\"}\n"
        "{\"op\":\"step\",\"frames\":50}\n");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> replies = bw::test::lines(run.out);
    ASSERT_EQ(replies.size(), 5u) << run.out;
    // The fourth reply answers saveReplay and names the file it wrote.
    const nlohmann::json saved = nlohmann::json::parse(replies[3]);
    ASSERT_TRUE(saved.value("ok", false)) << replies[3];
    const fs::path file = saved["file"].get<std::string>();
    EXPECT_EQ(file.parent_path(), data / "replays");
    EXPECT_EQ(file.filename().string().rfind("saved-", 0), 0u) << file;

    const auto r = replay(file, freshDir("saved-rep") / "data");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // 100 frames before the joystick command and 20 after it make 120. The copy was taken while
    // the game was still running, so it has no closing entry, and the replay says so yet still
    // exits with 0.
    EXPECT_NE(r.err.find("120 frames played"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("stops without an end"), std::string::npos) << r.err;
    // The joystick the channel held is in the copy.
    EXPECT_EQ(opsIn(file).count(bw::platform::ReplayOp::Control), 1u);
}

} // namespace
