// Boots the real program headless on the game's content and checks, through the control channel and
// the analytics file, which factory it enters and what entering it stores.

#include "platform/PrefsStore.h"
#include "support/SceneFixture.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Json = nlohmann::json;

const std::filesystem::path contentDir = BW_SOURCE_DIR "/content";

// The scene name that build index `index` of the game's build list declares.
std::string sceneNameAt(int index) {
    std::ifstream list(contentDir / "build.json");
    const Json scenes = Json::parse(list)["scenes"];
    std::ifstream scene(contentDir / scenes.at(static_cast<std::size_t>(index)).get<std::string>());
    return Json::parse(scene)["name"].get<std::string>();
}

struct Session {
    std::vector<Json> replies;
    int exitCode = -1;
};

// Runs the program on `dataDir` with these control requests; it quits when its input ends.
// `prefix` goes before the program (e.g. a command that runs it as another user).
Session runHeadless(const std::filesystem::path& dataDir, const std::vector<Json>& requests,
                    const std::string& options = {}, const std::string& prefix = {}) {
    const std::filesystem::path input = dataDir.parent_path() / (dataDir.filename().string() + "-requests.jsonl");
    {
        std::ofstream out(input);
        for (const Json& r : requests) out << r.dump() << '\n';
    }
    const std::string command = prefix + "'" + BW_BINARY_DIR + "/beltworks' --headless --control --quiet --data-dir '" +
                                dataDir.string() + "' --content '" + contentDir.string() + "' " + options + " < '" +
                                input.string() + "' 2>/dev/null";
    Session session;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return session;
    std::string line;
    for (int ch = std::fgetc(pipe); ch != EOF; ch = std::fgetc(pipe)) {
        if (ch != '\n') {
            line.push_back(static_cast<char>(ch));
            continue;
        }
        session.replies.push_back(Json::parse(line, nullptr, false));
        line.clear();
    }
    session.exitCode = ::pclose(pipe);
    std::error_code ec;
    std::filesystem::remove(input, ec);
    return session;
}

const std::vector<Json> enterAndLook = {
    {{"op", "step"}, {"frames", 3}},
    {{"op", "scene"}},
    {{"op", "prefs"}},
};

std::vector<Json> progressionEvents(const std::filesystem::path& dataDir) {
    std::vector<Json> events;
    std::ifstream in(dataDir / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) {
        const Json e = Json::parse(line, nullptr, false);
        if (e.is_object() && e.value("kind", "") == "progression") events.push_back(e);
    }
    return events;
}

TEST(BootFlow, FirstRunEntersTheTutorialFactory) {
    bw::test::TempDir dir;
    const std::filesystem::path data = dir.path() / "data";
    const Session s = runHeadless(data, enterAndLook);
    ASSERT_EQ(s.exitCode, 0);
    ASSERT_EQ(s.replies.size(), 3u);
    EXPECT_EQ(s.replies[1]["buildIndex"], 1);
    EXPECT_EQ(s.replies[1]["name"], sceneNameAt(1));
    EXPECT_EQ(s.replies[2]["values"]["buildLvIndex"], 1);
    EXPECT_EQ(s.replies[2]["values"]["attempt"], 1);
    const std::vector<Json> events = progressionEvents(data);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Json{{"kind", "progression"}, {"status", "start"}, {"name", sceneNameAt(1)}}));
}

TEST(BootFlow, ResumesTheStoredFactoryAndCountsEveryEntry) {
    bw::test::TempDir dir;
    const std::filesystem::path data = dir.path() / "data";
    {
        bw::platform::PrefsStore prefs;
        ASSERT_TRUE(prefs.open(data).ok);
        prefs.setInt("buildLvIndex", 3);
        prefs.close();
    }
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        const Session s = runHeadless(data, enterAndLook);
        ASSERT_EQ(s.exitCode, 0);
        ASSERT_EQ(s.replies.size(), 3u);
        EXPECT_EQ(s.replies[1]["buildIndex"], 3);
        EXPECT_EQ(s.replies[1]["name"], sceneNameAt(3));
        EXPECT_EQ(s.replies[2]["values"]["buildLvIndex"], 3);
        EXPECT_EQ(s.replies[2]["values"]["attempt"], run);
        const std::vector<Json> events = progressionEvents(data);
        ASSERT_EQ(events.size(), static_cast<std::size_t>(run));
        EXPECT_EQ(events.back(), (Json{{"kind", "progression"}, {"status", "start"}, {"name", sceneNameAt(3)}}));
    }
}

// `--scene N` plays N as a returning player: the stored wallet applies and what is earned is stored;
// `--bare-scene N` loads N alone, without the boot scene's save data.
TEST(BootFlow, SceneOptionPlaysAsAReturningPlayerAndBareSceneLoadsTheSceneAlone) {
    bw::test::TempDir dir;
    const std::filesystem::path data = dir.path() / "data";
    {
        bw::platform::PrefsStore prefs;
        ASSERT_TRUE(prefs.open(data).ok);
        prefs.setInt("currentMoney", 500);
        prefs.setInt("buildLvIndex", 3);
    }
    const std::vector<Json> requests = {
        {{"op", "scene"}},
        {{"op", "find"}, {"type", "DataManager"}},
        {{"op", "step"}, {"frames", 3}},
        {{"op", "get"}, {"object", "/GameManager"}, {"component", "MoneyManager"}, {"field", "currentMoney"}},
        {{"op", "call"},
         {"object", "/GameManager"},
         {"component", "MoneyManager"},
         {"method", "AddMoney"},
         {"args", {25}}},
        {{"op", "app"}, {"event", "quit"}},
    };
    const Session returning = runHeadless(data, requests, "--scene 2");
    ASSERT_EQ(returning.exitCode, 0);
    ASSERT_EQ(returning.replies.size(), requests.size());
    EXPECT_EQ(returning.replies[0]["name"], sceneNameAt(2));
    EXPECT_EQ(returning.replies[1]["objects"], Json::array({"/DataManager"}));
    EXPECT_EQ(returning.replies[3]["value"], 500);
    {
        bw::platform::PrefsStore prefs;
        ASSERT_TRUE(prefs.open(data).ok);
        EXPECT_EQ(prefs.getInt("currentMoney"), 525);
        EXPECT_EQ(prefs.getInt("buildLvIndex"), 2);
    }

    const Session bare = runHeadless(data, requests, "--bare-scene 2");
    ASSERT_EQ(bare.replies.size(), requests.size());
    EXPECT_EQ(bare.replies[0]["name"], sceneNameAt(2));
    EXPECT_EQ(bare.replies[1]["objects"], Json::array());
    EXPECT_EQ(bare.replies[3]["value"], 0);

    // A build index outside the list stops the start with its number.
    const Session outside = runHeadless(data, {}, "--scene 99");
    EXPECT_NE(outside.exitCode, 0);
}

// A data folder the game may read but not write: the stored factory and wallet apply, the factory's
// canvas says that progress cannot be saved, and nothing stored changes; once the folder takes writes
// again the warning is gone.
TEST(BootFlow, AReadOnlyDataFolderResumesTheStoredProgressAndSaysItCannotBeSaved) {
    namespace fs = std::filesystem;
    bw::test::TempDir dir;
    const fs::path data = dir.path() / "data";
    {
        bw::platform::PrefsStore prefs;
        ASSERT_TRUE(prefs.open(data).ok);
        prefs.setInt("currentMoney", 500);
        prefs.setInt("buildLvIndex", 3);
    }
    // Root may write anywhere: the game runs as the unprivileged user "nobody".
    const std::string asNobody = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(dir.path(), readOnly);
    fs::permissions(data / bw::platform::PrefsStore::fileName,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(data, readOnly);
    const std::vector<Json> requests = {
        {{"op", "step"}, {"frames", 3}},
        {{"op", "scene"}},
        {{"op", "get"}, {"object", "/GameManager"}, {"component", "MoneyManager"}, {"field", "currentMoney"}},
        {{"op", "call"},
         {"object", "/GameManager"},
         {"component", "MoneyManager"},
         {"method", "AddMoney"},
         {"args", {25}}},
        {{"op", "get"}, {"object", "/Canvas/StoreWarning"}, {"component", "UiText"}, {"field", "text"}},
        {{"op", "app"}, {"event", "quit"}},
    };
    const Session readOnlyRun = runHeadless(data, requests, "", asNobody);
    ASSERT_EQ(readOnlyRun.exitCode, 0);
    ASSERT_EQ(readOnlyRun.replies.size(), requests.size());
    EXPECT_EQ(readOnlyRun.replies[1]["buildIndex"], 3);
    EXPECT_EQ(readOnlyRun.replies[2]["value"], 500);
    EXPECT_EQ(readOnlyRun.replies[4]["value"], "Progress cannot be saved");
    {
        bw::platform::PrefsStore prefs;
        ASSERT_TRUE(prefs.open(data).ok);
        EXPECT_EQ(prefs.getInt("currentMoney"), 500);
        EXPECT_EQ(prefs.getInt("buildLvIndex"), 3);
        EXPECT_FALSE(prefs.hasKey("attempt"));
    }

    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(data, fs::perms::all);
    fs::permissions(data / bw::platform::PrefsStore::fileName, fs::perms::all);
    const Session writable = runHeadless(data, requests, "", asNobody);
    ASSERT_EQ(writable.replies.size(), requests.size());
    EXPECT_EQ(writable.replies[4]["value"], "");
    bw::platform::PrefsStore prefs;
    ASSERT_TRUE(prefs.open(data).ok);
    EXPECT_EQ(prefs.getInt("currentMoney"), 525);
}

} // namespace

// The debug panel's stored game speed holds in normal play, in every factory: the panel's controls sit on
// each factory's game flow object and apply the stored speed when the factory starts.
TEST(BootFlow, TheStoredGameSpeedAppliesInEveryFactory) {
    for (const int factory : {1, 2, 7}) {
        SCOPED_TRACE(factory);
        bw::test::TempDir data;
        {
            bw::platform::PrefsStore store;
            ASSERT_TRUE(store.open(data.path()).ok);
            store.setInt("buildLvIndex", factory);
            store.setFloat("gameSpeed", 1.5f);
        }
        const Session s = runHeadless(
            data.path(), {{{"op", "step"}, {"frames", 3}}, {{"op", "scene"}}, {{"op", "step"}, {"frames", 60}}});
        ASSERT_EQ(s.replies.size(), 3u);
        EXPECT_EQ(s.replies[1].value("buildIndex", -1), factory);
        const double scaled = s.replies[2]["time"].get<double>() - s.replies[0]["time"].get<double>();
        const double real = s.replies[2]["unscaledTime"].get<double>() - s.replies[0]["unscaledTime"].get<double>();
        EXPECT_NEAR(scaled / real, 1.5, 0.01);
    }
}
