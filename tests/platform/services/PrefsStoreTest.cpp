#include "platform/PrefsStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using bw::platform::PrefsOpenResult;
using bw::platform::PrefsStore;
namespace fs = std::filesystem;

namespace {

// A fresh directory under the system's temporary folder, removed with everything in it at the end.
struct TempDir {
    fs::path path;
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "bw-prefs-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path file(std::string_view name) const { return path / std::string(name); }
};

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs statements on a database file with the plain SQLite API, bypassing the store.
void execSql(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error != nullptr ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Rows of `SELECT key, type, typeof(value), value` as "key|type|storage|value".
std::vector<std::string> rawRows(const fs::path& path) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT key, type, typeof(value), value FROM prefs ORDER BY key", -1, &st, nullptr);
        while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < 4; ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                row += c ? "|" : "";
                row += text != nullptr ? text : "NULL";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

} // namespace

TEST(PrefsStore, ValuesSurviveReopenWithTheirTypes) {
    TempDir dir;
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(dir.path).ok);
        EXPECT_TRUE(store.setInt("currentMoney", 1250));
        EXPECT_TRUE(store.setInt("min", std::numeric_limits<std::int32_t>::min()));
        EXPECT_TRUE(store.setInt("max", std::numeric_limits<std::int32_t>::max()));
        EXPECT_TRUE(store.setFloat("gameSpeed", 0.15f));
        EXPECT_TRUE(store.setFloat("tiny", 1e-30f));
        EXPECT_TRUE(store.setString("Factory_2timeKey", "-8584035868854775808"));
        EXPECT_TRUE(store.setString("empty", ""));
        EXPECT_TRUE(store.setString("quoted", "it's \"ü\"; DROP TABLE prefs; --"));
        EXPECT_TRUE(store.setInt("currentMoney", 1300)); // an overwrite keeps one row
    }
    PrefsStore store;
    const PrefsOpenResult opened = store.open(dir.path);
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_TRUE(opened.movedTo.empty());
    EXPECT_EQ(store.size(), 8u);
    EXPECT_EQ(store.getInt("currentMoney"), 1300);
    EXPECT_EQ(store.getInt("min"), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store.getInt("max"), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store.getFloat("gameSpeed"), 0.15f);
    EXPECT_EQ(store.getFloat("tiny"), 1e-30f);
    EXPECT_EQ(store.getString("Factory_2timeKey"), "-8584035868854775808");
    EXPECT_TRUE(store.hasKey("empty"));
    EXPECT_EQ(store.getString("empty", "default"), "");
    EXPECT_EQ(store.getString("quoted"), "it's \"ü\"; DROP TABLE prefs; --");
    EXPECT_EQ(store.getInt("absent", 7), 7);
    EXPECT_FALSE(store.hasKey("absent"));

    // The file itself holds the agreed layout, readable by any SQLite tool.
    store.close();
    const std::vector<std::string> rows = rawRows(dir.file("prefs.sqlite3"));
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], "Factory_2timeKey|string|text|-8584035868854775808");
    EXPECT_EQ(rows[1], "currentMoney|int|integer|1300");
    EXPECT_EQ(rows[3], "gameSpeed|float|real|0.150000005960464");
}

TEST(PrefsStore, ReadingAnotherTypeGivesTheDefault) {
    TempDir dir;
    PrefsStore store;
    ASSERT_TRUE(store.open(dir.path).ok);
    store.setInt("Sound", 1);
    store.setFloat("gameSpeed", 2.0f);
    store.setString("LastTMOpen", "12");
    struct Case {
        const char* key;
        std::int32_t asInt;
        float asFloat;
        std::string asString;
    };
    // Defaults asked for: int 42, float 4.5, string "dflt". Only the stored type reads the value.
    const Case cases[] = {
        {"Sound", 1, 4.5f, "dflt"},
        {"gameSpeed", 42, 2.0f, "dflt"},
        {"LastTMOpen", 42, 4.5f, "12"},
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.key << (pass ? " after reopen" : ""));
            EXPECT_TRUE(store.hasKey(c.key));
            EXPECT_EQ(store.getInt(c.key, 42), c.asInt);
            EXPECT_EQ(store.getFloat(c.key, 4.5f), c.asFloat);
            EXPECT_EQ(store.getString(c.key, "dflt"), c.asString);
        }
        ASSERT_TRUE(store.open(dir.path).ok);
    }
    // Setting another type replaces the value and its type.
    store.setString("Sound", "off");
    ASSERT_TRUE(store.open(dir.path).ok);
    EXPECT_EQ(store.getInt("Sound", 42), 42);
    EXPECT_EQ(store.getString("Sound"), "off");

    // A row whose value does not fit its type (written by another tool) reads as absent, and the next
    // write to the key repairs it.
    store.close();
    execSql(dir.file("prefs.sqlite3"), "INSERT INTO prefs VALUES('currentMoney', 'int', 'lots'),"
                                       "('big', 'int', 4294967296)");
    ASSERT_TRUE(store.open(dir.path).ok);
    EXPECT_FALSE(store.hasKey("currentMoney"));
    EXPECT_EQ(store.getInt("currentMoney", 5), 5);
    EXPECT_EQ(store.getInt("big", 5), 5);
    EXPECT_TRUE(store.setInt("currentMoney", 80));
    ASSERT_TRUE(store.open(dir.path).ok);
    EXPECT_EQ(store.getInt("currentMoney"), 80);
}

TEST(PrefsStore, DeletesReachTheFile) {
    TempDir dir;
    PrefsStore store;
    ASSERT_TRUE(store.open(dir.path).ok);
    store.setInt("a", 1);
    store.setFloat("b", 2.0f);
    store.setString("c", "3");
    EXPECT_TRUE(store.deleteKey("b"));
    EXPECT_TRUE(store.deleteKey("never-there"));
    ASSERT_TRUE(store.open(dir.path).ok);
    EXPECT_TRUE(store.hasKey("a"));
    EXPECT_FALSE(store.hasKey("b"));
    EXPECT_EQ(store.getFloat("b", -1.0f), -1.0f);
    EXPECT_EQ(store.getString("c"), "3");

    EXPECT_TRUE(store.deleteAll());
    EXPECT_EQ(store.size(), 0u);
    store.setInt("afterWipe", 5);
    const PrefsOpenResult reopened = store.open(dir.path);
    ASSERT_TRUE(reopened.ok);
    EXPECT_TRUE(reopened.movedTo.empty());
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(store.getInt("afterWipe"), 5);
}

TEST(PrefsStore, SaveLeavesEveryWriteInTheDatabaseFileItself) {
    TempDir dir;
    TempDir copy;
    PrefsStore store;
    ASSERT_TRUE(store.open(dir.path).ok);
    store.setInt("level", 3);
    store.setString("name", "Factory_3");
    ASSERT_TRUE(store.save());
    // Only the main file, without its write-ahead log: everything saved must be in it.
    fs::copy_file(dir.file("prefs.sqlite3"), copy.file("prefs.sqlite3"));
    PrefsStore fromCopy;
    ASSERT_TRUE(fromCopy.open(copy.path).ok);
    EXPECT_EQ(fromCopy.getInt("level"), 3);
    EXPECT_EQ(fromCopy.getString("name"), "Factory_3");
}

TEST(PrefsStore, AllListsEveryEntryAsJson) {
    TempDir dir;
    PrefsStore store;
    ASSERT_TRUE(store.open(dir.path).ok);
    store.setInt("currentMoney", 90);
    store.setFloat("gameSpeed", 0.15f);
    store.setString("LastTMOpen", "-1");
    // 0.15f is shown as 0.15, not as the nearest double of the float (0.15000000596...).
    EXPECT_EQ(store.all().dump(), R"({"LastTMOpen":"-1","currentMoney":90,"gameSpeed":0.15})");
}

// A process killed in the middle of a burst of writes leaves a valid database in which every key holds
// either the value it had before its last write or the new one. Writes are sequential, so the file must
// show every key up to some point at round r and the rest at round r - 1.
TEST(PrefsStore, KilledWriterLeavesOldOrNewValues) {
    constexpr int keyCount = 90;
    auto write = [](PrefsStore& store, int key, int round) {
        const std::string name = "key" + std::to_string(key);
        switch (key % 3) {
        case 0:
            store.setInt(name, round);
            break;
        case 1:
            store.setFloat(name, static_cast<float>(round) + 0.25f);
            break;
        default:
            store.setString(name, "round-" + std::to_string(round));
            break;
        }
    };
    auto roundOf = [](const PrefsStore& store, int key) {
        const std::string name = "key" + std::to_string(key);
        switch (key % 3) {
        case 0:
            return store.getInt(name, -100);
        case 1:
            return static_cast<int>(store.getFloat(name, -100.0f) - 0.25f);
        default: {
            const std::string text = store.getString(name, "round--100");
            return std::atoi(text.c_str() + 6);
        }
        }
    };

    // The writer reports each finished write through a pipe; the kill comes once the parent has read a
    // given number of reports, while the writer runs on, so it lands at a different place each time.
    for (const int writesBeforeKill : {5, keyCount + 17, 2 * keyCount + 45, 3 * keyCount + 88}) {
        SCOPED_TRACE(testing::Message() << "killed after " << writesBeforeKill << " reported writes");
        TempDir dir;
        {
            PrefsStore store;
            ASSERT_TRUE(store.open(dir.path).ok);
            for (int k = 0; k < keyCount; ++k) write(store, k, 0);
        }
        int progress[2];
        ASSERT_EQ(::pipe(progress), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(progress[0]);
            PrefsStore store;
            if (!store.open(dir.path).ok) ::_exit(2);
            for (int round = 1;; ++round) {
                for (int k = 0; k < keyCount; ++k) {
                    write(store, k, round);
                    if (::write(progress[1], "w", 1) != 1) ::_exit(3);
                }
            }
        }
        ::close(progress[1]);
        for (int reported = 0; reported < writesBeforeKill;) {
            char buffer[64];
            const ssize_t n =
                ::read(progress[0], buffer, std::min<std::size_t>(sizeof buffer, writesBeforeKill - reported));
            ASSERT_GT(n, 0) << "the writer died before its burst";
            reported += static_cast<int>(n);
        }
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        ::close(progress[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        PrefsStore store;
        const PrefsOpenResult reopened = store.open(dir.path);
        ASSERT_TRUE(reopened.ok) << reopened.error;
        ASSERT_TRUE(reopened.movedTo.empty()) << reopened.notice;
        ASSERT_EQ(store.size(), static_cast<std::size_t>(keyCount));
        const int newest = roundOf(store, 0);
        int writesInFile = (newest - 1) * keyCount;
        bool reachedOlder = false;
        for (int k = 0; k < keyCount; ++k) {
            const int round = roundOf(store, k);
            SCOPED_TRACE(testing::Message() << "key" << k << " holds round " << round);
            if (round == newest - 1) reachedOlder = true;
            EXPECT_EQ(round, reachedOlder ? newest - 1 : newest);
            if (!reachedOlder) ++writesInFile;
        }
        // Every write the writer reported before the kill is in the file.
        EXPECT_GE(writesInFile, writesBeforeKill);
    }
}

// A batch reaches the file whole or not at all: a writer killed inside one leaves the values from before
// it (every write of the batch done and reported), and a finished batch is there in full, nested batches
// committing with the outermost one. A save inside a batch waits for it.
TEST(PrefsStore, BatchReachesTheFileWholeOrNotAtAll) {
    TempDir dir;
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(dir.path).ok);
        store.setInt("unlockindex", 0);
    }
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(progress[0]);
        PrefsStore store;
        if (!store.open(dir.path).ok) ::_exit(2);
        store.beginBatch();
        for (int i = 1; i <= 4; ++i) store.setInt("unlockindex", i);
        store.setString("note", "inside");
        store.save();
        if (::write(progress[1], "w", 1) != 1) ::_exit(3);
        for (;;) ::pause();
    }
    ::close(progress[1]);
    char done = 0;
    ASSERT_EQ(::read(progress[0], &done, 1), 1);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ::close(progress[0]);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(dir.path).ok);
        EXPECT_EQ(store.getInt("unlockindex", -1), 0);
        EXPECT_FALSE(store.hasKey("note"));

        {
            const PrefsStore::Batch outer(&store);
            store.setInt("unlockindex", 4);
            {
                const PrefsStore::Batch inner(&store);
                store.setString("note", "nested");
            }
            // Reads see the batch at once; the file does not, until the outer batch ends.
            EXPECT_EQ(store.getString("note"), "nested");
            PrefsStore other;
            ASSERT_TRUE(other.open(dir.path).ok);
            EXPECT_EQ(other.getInt("unlockindex", -1), 0);
        }
    }
    PrefsStore reopened;
    ASSERT_TRUE(reopened.open(dir.path).ok);
    EXPECT_EQ(reopened.getInt("unlockindex", -1), 4);
    EXPECT_EQ(reopened.getString("note"), "nested");
}

// Whatever sits at the store's path and is not a preferences database is moved aside with its bytes
// intact (and its journal files with it); the store then starts empty and works normally.
TEST(PrefsStore, BadFilesAreMovedAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* finding; // part of the log line
    };
    const Case cases[] = {
        {"garbage bytes", [](const fs::path& p) { writeBytes(p, "this is not a database at all\n\x01\x02"); },
         "not a SQLite database"},
        {"header only", [](const fs::path& p) { writeBytes(p, std::string("SQLite format 3\0", 16) + "xyz"); },
         "truncated"},
        {"truncated database",
         [](const fs::path& p) {
             execSql(p, "PRAGMA page_size=1024; CREATE TABLE prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL "
                        "CHECK(type IN ('int','float','string')), value);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                        "INSERT INTO prefs SELECT 'key' || i, 'string', printf('%.100c', 'x') FROM n;");
             const std::string whole = readBytes(p);
             writeBytes(p, whole.substr(0, whole.size() / 2));
         },
         "damaged"},
        {"foreign database",
         [](const fs::path& p) {
             execSql(p, "CREATE TABLE scores(name TEXT, points INT); INSERT INTO scores "
                        "VALUES('a', 1);");
         },
         "without a prefs table (tables: scores)"},
        {"prefs table of another shape",
         [](const fs::path& p) { execSql(p, "CREATE TABLE prefs(key TEXT, value TEXT)"); }, "another shape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir.file("prefs.sqlite3");
        c.make(path);
        const std::string original = readBytes(path);

        PrefsStore store;
        const PrefsOpenResult opened = store.open(dir.path);
        ASSERT_TRUE(opened.ok) << opened.error;
        EXPECT_EQ(opened.movedTo, dir.file("prefs.sqlite3.damaged-1"));
        EXPECT_EQ(readBytes(opened.movedTo), original);
        EXPECT_NE(opened.notice.find(path.string()), std::string::npos) << opened.notice;
        EXPECT_NE(opened.notice.find(c.finding), std::string::npos) << opened.notice;
        EXPECT_EQ(store.size(), 0u);

        store.setInt("fresh", 1);
        ASSERT_TRUE(store.open(dir.path).ok);
        EXPECT_EQ(store.getInt("fresh"), 1);
    }
}

TEST(PrefsStore, ForeignDatabaseMovesWithItsWriteAheadLog) {
    TempDir dir;
    const fs::path path = dir.file("prefs.sqlite3");
    // A foreign database left with committed data still in its -wal (the writer is simulated by keeping
    // the log: checkpoint-on-close is switched off).
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE other(x); INSERT INTO other VALUES(42);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(fs::exists(dir.file("prefs.sqlite3-wal")));
    const std::string mainBytes = readBytes(path);
    const std::string walBytes = readBytes(dir.file("prefs.sqlite3-wal"));
    // An earlier casualty already took the first name.
    writeBytes(dir.file("prefs.sqlite3.damaged-1"), "old");

    PrefsStore store;
    const PrefsOpenResult opened = store.open(dir.path);
    ASSERT_TRUE(opened.ok) << opened.error;
    const fs::path moved = dir.file("prefs.sqlite3.damaged-2");
    EXPECT_EQ(opened.movedTo, moved);
    EXPECT_EQ(readBytes(moved), mainBytes);
    EXPECT_EQ(readBytes(dir.file("prefs.sqlite3.damaged-2-wal")), walBytes);
    EXPECT_EQ(readBytes(dir.file("prefs.sqlite3.damaged-1")), "old");
    EXPECT_NE(opened.notice.find("-wal"), std::string::npos) << opened.notice;

    // The moved pair is still the database it was: its row lives only in the log.
    sqlite3* movedDb = nullptr;
    ASSERT_EQ(sqlite3_open(moved.c_str(), &movedDb), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(movedDb, "SELECT x FROM other", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 42);
    sqlite3_finalize(st);
    sqlite3_close(movedDb);
}

TEST(PrefsStore, UnusableDirectoryIsReportedAndValuesStayInMemory) {
    TempDir dir;
    // The data directory's path is taken by a plain file.
    writeBytes(dir.file("notadir"), "x");
    PrefsStore store;
    const PrefsOpenResult opened = store.open(dir.file("notadir"));
    EXPECT_FALSE(opened.ok);
    EXPECT_NE(opened.error.find("notadir"), std::string::npos) << opened.error;
    EXPECT_FALSE(store.isPersistent());
    EXPECT_FALSE(store.setInt("currentMoney", 10));
    EXPECT_EQ(store.getInt("currentMoney"), 10);
    EXPECT_EQ(readBytes(dir.file("notadir")), "x");
}

namespace {

constexpr fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
constexpr fs::perms readOnlyFolder = readOnly | fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;

// Runs `body` in a child process and returns its exit code (the number of the first failed check, 0 when
// all held). `body` may call its argument once to stop until `whileStopped` has run in this process (which
// may then change the files' permissions). As root, who may write anywhere, the child first becomes the
// unprivileged user "nobody", so that a folder made read-only is read-only for it too.
int inChild(const std::function<int(const std::function<bool()>&)>& body, bool dropRoot,
            const std::function<void()>& whileStopped = {}) {
    int stopped[2], resume[2];
    if (::pipe(stopped) != 0 || ::pipe(resume) != 0) return 300;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(stopped[0]);
        ::close(resume[1]);
        if (dropRoot && ::geteuid() == 0) {
            constexpr id_t nobody = 65534;
            if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
                ::setresuid(nobody, nobody, nobody) != 0)
                ::_exit(100);
        }
        const auto stop = [&] {
            char byte = 's';
            return ::write(stopped[1], &byte, 1) == 1 && ::read(resume[0], &byte, 1) == 1;
        };
        ::_exit(body(stop));
    }
    ::close(stopped[1]);
    ::close(resume[0]);
    char byte = 0;
    if (::read(stopped[0], &byte, 1) == 1) {
        if (whileStopped) whileStopped();
        (void)!::write(resume[1], &byte, 1);
    }
    ::close(stopped[0]);
    ::close(resume[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

// Stores progress in `dir`, then leaves the folder open to anyone (the child runs as "nobody").
void storeProgress(const TempDir& dir) {
    PrefsStore store;
    ASSERT_TRUE(store.open(dir.path).ok);
    store.setInt("Tutorialunlockindex", 3);
    store.setString("Sound", "on");
    store.close();
    fs::permissions(dir.path, fs::perms::all);
}

} // namespace

// A read-only data folder, or a read-only file in a folder that may be written: the stored progress is
// read, writes wait in memory, and once the file takes writes again the store catches up with everything
// the run wrote.
TEST(PrefsStore, AReadOnlyStoreIsReadAndWrittenOnceItTakesWritesAgain) {
    for (const bool folderToo : {true, false}) {
        SCOPED_TRACE(folderToo ? "read-only folder" : "read-only file");
        TempDir dir;
        storeProgress(dir);
        fs::permissions(dir.file(PrefsStore::fileName), readOnly);
        if (folderToo) fs::permissions(dir.path, readOnlyFolder);
        const int code = inChild(
            [&](const std::function<bool()>& stop) -> int {
                PrefsStore store;
                const PrefsOpenResult opened = store.open(dir.path);
                if (opened.ok || !opened.readOnly) return 1;
                if (store.getInt("Tutorialunlockindex") != 3 || store.getString("Sound") != "on") return 2;
                if (store.canSave() || store.setInt("currentMoney", 77)) return 3;
                store.retrySaving();
                if (store.canSave() || !stop()) return 4;
                if (!store.save() || !store.canSave()) return 5;
                return 0;
            },
            true,
            [&] {
                fs::permissions(dir.path, fs::perms::all);
                fs::permissions(dir.file(PrefsStore::fileName), fs::perms::all);
            });
        EXPECT_EQ(code, 0);
        PrefsStore reopened;
        ASSERT_TRUE(reopened.open(dir.path).ok);
        EXPECT_EQ(reopened.getInt("currentMoney"), 77);
        EXPECT_EQ(reopened.getInt("Tutorialunlockindex"), 3);
    }
}

// A file that cannot even be read holds progress the run never saw: once the folder takes writes, it
// moves aside whole instead of being written over with the run's values.
TEST(PrefsStore, AFileThatCouldNotBeReadIsKeptAsideNotWrittenOver) {
    TempDir dir;
    storeProgress(dir);
    fs::permissions(dir.file(PrefsStore::fileName), fs::perms::none);
    const int code = inChild(
        [&](const std::function<bool()>& stop) -> int {
            PrefsStore store;
            const PrefsOpenResult opened = store.open(dir.path);
            if (opened.ok || opened.readOnly || store.hasKey("Tutorialunlockindex")) return 1;
            if (store.setInt("currentMoney", 5) || !stop()) return 2;
            return store.save() ? 0 : 3;
        },
        true, [&] { fs::permissions(dir.file(PrefsStore::fileName), readOnly); });
    EXPECT_EQ(code, 0);
    PrefsStore kept;
    fs::create_directory(dir.path / "aside");
    fs::rename(dir.file("prefs.sqlite3.unread-1"), dir.path / "aside" / PrefsStore::fileName);
    ASSERT_TRUE(kept.open(dir.path / "aside").ok);
    EXPECT_EQ(kept.getInt("Tutorialunlockindex"), 3);
    PrefsStore reopened;
    ASSERT_TRUE(reopened.open(dir.path).ok);
    EXPECT_EQ(reopened.getInt("currentMoney"), 5);
    EXPECT_FALSE(reopened.hasKey("Tutorialunlockindex"));
}

// A full disk (here: a file-size limit) fails writes; the values hold in memory, the store says it cannot
// save, and it writes them all once there is room again. A store closed after that leaves the file to
// whoever opens it next.
TEST(PrefsStore, AFullDiskKeepsValuesInMemoryAndWritesThemOnceThereIsRoom) {
    TempDir dir;
    const int code = inChild(
        [&](const std::function<bool()>&) -> int {
            std::signal(SIGXFSZ, SIG_IGN);
            PrefsStore store;
            if (!store.open(dir.path).ok || !store.setInt("currentMoney", 1) || !store.save()) return 1;
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            const rlimit full{static_cast<rlim_t>(fs::file_size(dir.file(PrefsStore::fileName))), limit.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &full);
            bool anyFailed = false;
            for (int i = 0; i < 40; ++i)
                anyFailed = !store.setString("key" + std::to_string(i), std::string(2000, 'x')) || anyFailed;
            store.setInt("currentMoney", 500);
            if (!anyFailed || store.canSave() || store.getInt("currentMoney") != 500) return 2;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            if (!store.save() || !store.canSave()) return 3;
            store.close();
            {
                PrefsStore next;
                if (!next.open(dir.path).ok || !next.setInt("currentMoney", 600)) return 4;
            }
            store.setInt("currentMoney", 700); // memory only, after close
            return 0;
        },
        false);
    EXPECT_EQ(code, 0);
    PrefsStore reopened;
    ASSERT_TRUE(reopened.open(dir.path).ok);
    EXPECT_EQ(reopened.getInt("currentMoney"), 600);
    EXPECT_EQ(reopened.getString("key39").size(), 2000u);
}
