#include "platform/PrefsStore.h"

#include "platform/Log.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>

namespace bw::platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* createTableSql = "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, "
                                       "type TEXT NOT NULL CHECK(type IN ('int','float','string')), value)";
constexpr const char* upsertSql = "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
                                  "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* deleteSql = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* deleteAllSql = "DELETE FROM prefs";
// Another process holding the file (a second copy of the game) gets this long to finish its write.
constexpr int busyTimeoutMs = 2000;

// The files SQLite keeps beside a database; they belong to it and move with it.
constexpr std::array<const char*, 3> siblingSuffixes = {"-wal", "-shm", "-journal"};

const char* typeName(const PrefValue& value) {
    switch (value.index()) {
    case 0:
        return "int";
    case 1:
        return "float";
    default:
        return "string";
    }
}

// What the file at the store's path turned out to be.
enum class Finding { Usable, Damaged, Foreign, Error };

struct Inspection {
    Finding finding = Finding::Usable;
    std::string what; // for Damaged/Foreign/Error: what was found, for the log line
};

fs::path withSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

std::string describeHead(const std::string& head) {
    std::string hex;
    char buffer[4];
    for (std::size_t i = 0; i < std::min<std::size_t>(head.size(), 8); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned char>(head[i]));
        hex += buffer;
    }
    return hex;
}

// Looks at the bytes before SQLite does, so that a file that is plainly not a database is never opened
// (and so never touched) by SQLite.
Inspection inspectFile(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (ec || status.type() == fs::file_type::not_found) return {};
    if (status.type() != fs::file_type::regular) {
        return {Finding::Foreign, "not a regular file"};
    }
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return {Finding::Error, "cannot read its size: " + ec.message()};
    // An empty file is an empty database to SQLite: adopt it.
    if (size == 0) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {Finding::Error, "cannot be read"};
    std::string head(16, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    static constexpr std::string_view magic{"SQLite format 3\0", 16};
    if (head != magic) {
        return {Finding::Damaged,
                "not a SQLite database (" + std::to_string(size) + " bytes starting " + describeHead(head) + ")"};
    }
    if (size < 512) {
        return {Finding::Damaged, "a truncated SQLite database (" + std::to_string(size) + " bytes)"};
    }
    return {};
}

bool isDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

std::string normalised(std::string_view sql) {
    std::string out;
    for (const char ch : sql) {
        if (std::isspace(static_cast<unsigned char>(ch)) == 0) {
            out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
        }
    }
    return out;
}

std::string columnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (text == nullptr) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// Runs `sql` and collects the first column of every row as text. Returns the SQLite result code.
int queryColumn(sqlite3* db, const char* sql, std::vector<std::string>& rows) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) rows.push_back(columnText(statement, 0));
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

Inspection sqliteProblem(sqlite3* db, int rc, std::string_view during) {
    std::string what = std::string(during) + ": " + sqlite3_errmsg(db);
    return {isDamageCode(rc) ? Finding::Damaged : Finding::Error, std::move(what)};
}

// Checks that an open database is sound and holds our table (or nothing at all yet).
Inspection inspectDatabase(sqlite3* db) {
    std::vector<std::string> rows;
    int rc = queryColumn(db, "PRAGMA quick_check", rows);
    if (rc != SQLITE_OK) return sqliteProblem(db, rc, "integrity check failed");
    if (rows.size() != 1 || rows[0] != "ok") {
        return {Finding::Damaged, "a SQLite database failing its integrity check (" +
                                      (rows.empty() ? std::string("no answer") : rows[0]) + ")"};
    }

    std::vector<std::string> tables;
    rc = queryColumn(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", tables);
    if (rc != SQLITE_OK) return sqliteProblem(db, rc, "reading the schema failed");
    if (tables.empty()) return {};
    if (std::find(tables.begin(), tables.end(), "prefs") == tables.end()) {
        std::string names;
        for (const std::string& t : tables) names += (names.empty() ? "" : ", ") + t;
        return {Finding::Foreign, "a SQLite database without a prefs table (tables: " + names + ")"};
    }

    // The columns must be exactly ours, and the type column must carry our CHECK.
    sqlite3_stmt* info = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs')", -1, &info,
                            nullptr);
    if (rc != SQLITE_OK) return sqliteProblem(db, rc, "reading the prefs table's columns failed");
    std::string shape;
    while (sqlite3_step(info) == SQLITE_ROW) {
        shape += normalised(columnText(info, 0)) + ":" + normalised(columnText(info, 1)) + ":" +
                 std::to_string(sqlite3_column_int(info, 2)) + ":" + std::to_string(sqlite3_column_int(info, 3)) + ";";
    }
    sqlite3_finalize(info);
    std::vector<std::string> sql;
    queryColumn(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'prefs'", sql);
    const bool hasCheck =
        !sql.empty() && normalised(sql[0]).find("check(typein('int','float','string'))") != std::string::npos;
    if (shape != "key:text:0:1;type:text:1:0;value::0:0;" || !hasCheck) {
        return {Finding::Foreign,
                "a SQLite database whose prefs table has another shape (" + (sql.empty() ? shape : sql[0]) + ")"};
    }
    return {};
}

// Reads a row's value as the type it is tagged with; empty when the stored value does not fit the tag.
std::optional<PrefValue> readValue(std::string_view type, sqlite3_stmt* row, int column) {
    const int storage = sqlite3_column_type(row, column);
    if (type == "int") {
        if (storage != SQLITE_INTEGER) return std::nullopt;
        const sqlite3_int64 v = sqlite3_column_int64(row, column);
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return PrefValue(static_cast<std::int32_t>(v));
    }
    if (type == "float") {
        // SQLite stores a NaN as NULL.
        if (storage == SQLITE_NULL) return PrefValue(std::numeric_limits<float>::quiet_NaN());
        if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) return std::nullopt;
        return PrefValue(static_cast<float>(sqlite3_column_double(row, column)));
    }
    if (storage != SQLITE_TEXT) return std::nullopt;
    return PrefValue(columnText(row, column));
}

struct MovedAside {
    fs::path target;
    std::string siblings; // " with its -wal, -shm" when those moved too
    std::string error;
};

// Renames a bad file to <name>.damaged-<n> (the first n free for it and its journal files), taking its
// -wal/-shm/-journal along under the same new name so that the pair still opens as the database it was.
MovedAside moveAside(const fs::path& path, std::string_view why = "damaged") {
    MovedAside moved;
    std::error_code ec;
    for (int n = 1;; ++n) {
        moved.target = withSuffix(path, std::string(".").append(why).append("-").append(std::to_string(n)));
        bool taken = fs::exists(moved.target, ec);
        for (const char* suffix : siblingSuffixes) taken = taken || fs::exists(withSuffix(moved.target, suffix), ec);
        if (!taken) break;
    }
    fs::rename(path, moved.target, ec);
    if (ec) {
        moved.error = ec.message();
        return moved;
    }
    for (const char* suffix : siblingSuffixes) {
        const fs::path sibling = withSuffix(path, suffix);
        if (!fs::exists(sibling, ec)) continue;
        fs::rename(sibling, withSuffix(moved.target, suffix), ec);
        if (!ec) moved.siblings += std::string(moved.siblings.empty() ? " with its " : ", ") + suffix;
    }
    return moved;
}

// Reads every entry; false when the table could not be read to its end.
template <class Map> bool loadEntries(sqlite3* db, Map& values) {
    sqlite3_stmt* select = nullptr;
    int skipped = 0;
    std::string firstSkipped;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &select, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
            std::string key = columnText(select, 0);
            std::optional<PrefValue> value = readValue(columnText(select, 1), select, 2);
            if (!value) {
                if (skipped++ == 0) firstSkipped = key;
                continue;
            }
            values.insert_or_assign(std::move(key), std::move(*value));
        }
    }
    sqlite3_finalize(select);
    if (skipped > 0) {
        log().warn("prefs: [{}] ignored {} entries whose value does not match their type (first: \"{}\"); "
                   "they read as defaults",
                   sqlite3_db_filename(db, "main"), skipped, firstSkipped);
    }
    return rc == SQLITE_DONE;
}

// A file path as an SQLite URI ("file:/a%20b/prefs.sqlite3").
std::string fileUri(const fs::path& path) {
    std::string uri = "file:";
    char buffer[4];
    for (const unsigned char ch : path.string()) {
        if (std::isalnum(ch) != 0 || ch == '/' || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
            uri.push_back(static_cast<char>(ch));
        } else {
            std::snprintf(buffer, sizeof buffer, "%%%02X", ch);
            uri += buffer;
        }
    }
    return uri;
}

// Which of the file's -wal/-shm/-journal exist now.
std::array<bool, siblingSuffixes.size()> existingSiblings(const fs::path& path) {
    std::array<bool, siblingSuffixes.size()> found{};
    std::error_code ec;
    for (std::size_t i = 0; i < siblingSuffixes.size(); ++i)
        found[i] = fs::exists(withSuffix(path, siblingSuffixes[i]), ec);
    return found;
}

// Removes the journal files that a failed open created beside the file. SQLite gives them the file's own
// permissions: a -shm made while the file was read-only would keep every later connection read-only.
void removeNewSiblings(const fs::path& path, const std::array<bool, siblingSuffixes.size()>& before) {
    std::error_code ec;
    for (std::size_t i = 0; i < siblingSuffixes.size(); ++i)
        if (!before[i]) fs::remove(withSuffix(path, siblingSuffixes[i]), ec);
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The number closest to the float's shortest decimal form, so that 0.15f reads as 0.15 in JSON.
double jsonNumber(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc()) return static_cast<double>(value);
    double result = 0.0;
    std::from_chars(buffer, end, result);
    return result;
}

} // namespace

PrefsStore::PrefsStore() = default;

PrefsStore::~PrefsStore() {
    close();
}

void PrefsStore::close() {
    // The last chance to bring a file that refused writes level with the memory; after it the store is
    // memory only until the next open.
    catchUp(true);
    closed_ = true;
    if (db_ == nullptr) return;
    if (batchOpen_) {
        // Closing inside a batch keeps what it wrote: the values hold in memory already.
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        batchOpen_ = false;
    }
    batchDepth_ = 0;
    saveAfterBatch_ = false;
    sqlite3_finalize(upsert_);
    sqlite3_finalize(remove_);
    sqlite3_finalize(removeAll_);
    upsert_ = remove_ = removeAll_ = nullptr;
    if (writeFailures_ > 1) {
        log().error("prefs: [{}] {} writes failed in this run", path_.string(), writeFailures_);
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

PrefsOpenResult PrefsStore::open(const std::filesystem::path& dataDir) {
    close();
    values_.clear();
    writeFailures_ = 0;
    unsaved_ = false;
    fileUnread_ = false;
    closed_ = false;
    path_ = dataDir / fileName;
    PrefsOpenResult result;
    const auto siblingsBefore = existingSiblings(path_);
    if (openWritable(result, true)) return result;
    lastAttempt_ = steadySeconds();
    // A file that cannot be written may still be read: its progress holds for this run, and what the
    // game writes waits in memory until the file takes writes again.
    if (loadReadOnly()) {
        result.readOnly = true;
        log().error("{}; read the stored progress, but progress cannot be saved for now (trying again later)",
                    result.error);
    } else {
        values_.clear();
        // The file is there but could not be read: it is kept aside, not written over, once it can be.
        fileUnread_ = true;
        log().error("{}; keeping preferences in memory for this run (trying again later)", result.error);
    }
    removeNewSiblings(path_, siblingsBefore);
    return result;
}

bool PrefsStore::loadReadOnly() {
    std::error_code ec;
    if (!fs::exists(path_, ec)) return true; // nothing stored yet: the empty memory is the store
    // Plainly read-only first; then as an immutable file, which SQLite reads without the journal files it
    // would otherwise create beside it (a read-only folder).
    for (const int attempt : {0, 1}) {
        sqlite3* db = nullptr;
        const std::string name = attempt == 0 ? path_.string() : fileUri(path_) + "?immutable=1";
        const int flags = SQLITE_OPEN_READONLY | (attempt == 0 ? 0 : SQLITE_OPEN_URI);
        if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) == SQLITE_OK) {
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            decltype(values_) read;
            const bool ok = inspectDatabase(db).finding == Finding::Usable && loadEntries(db, read);
            sqlite3_close(db);
            if (ok) {
                values_ = std::move(read);
                return true;
            }
        } else {
            sqlite3_close(db);
        }
    }
    return false;
}

bool PrefsStore::openWritable(PrefsOpenResult& result, bool loadValues) {
    const fs::path dataDir = path_.parent_path();
    auto fail = [&](std::string error) {
        result.ok = false;
        result.error = "prefs: [" + path_.string() + "] " + error;
        return false;
    };

    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) return fail("cannot create the data directory: " + ec.message());

    // At most two rounds: the file as found, then (after moving a bad one aside) a fresh one.
    for (int round = 0; round < 2; ++round) {
        Inspection found = inspectFile(path_);
        sqlite3* db = nullptr;
        if (found.finding == Finding::Usable) {
            const int rc = sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            if (rc != SQLITE_OK) {
                std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
                sqlite3_close(db);
                return fail("cannot be opened: " + message);
            }
            sqlite3_extended_result_codes(db, 1);
            sqlite3_busy_timeout(db, busyTimeoutMs);
            // Until the file is known to be ours, closing must not checkpoint a write-ahead log into it:
            // a foreign database is moved aside with its bytes as they were.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            found = inspectDatabase(db);
        }
        if (found.finding == Finding::Error) {
            sqlite3_close(db);
            return fail(found.what);
        }
        if (found.finding != Finding::Usable) {
            sqlite3_close(db);
            if (round == 1) return fail("is still unusable after moving the old file aside: " + found.what);
            const MovedAside moved = moveAside(path_);
            if (!moved.error.empty()) return fail("holds " + found.what + " and cannot be moved aside: " + moved.error);
            const fs::path& target = moved.target;
            const std::string& siblings = moved.siblings;
            result.movedTo = target;
            result.notice = "prefs: [" + path_.string() + "] is " +
                            (found.finding == Finding::Damaged ? "damaged: " : "not a preferences store: ") +
                            found.what + "; moved it" + siblings + " to [" + target.string() +
                            "] and starting on defaults";
            log().warn("{}", result.notice);
            continue;
        }

        // SQLite opens a file it may not write read-only without a word; the store would then keep that
        // connection and never see the file take writes again.
        if (sqlite3_db_readonly(db, "main") == 1) {
            sqlite3_close(db);
            return fail("cannot be written (read-only)");
        }

        // The file is ours (or new). Load everything (unless the memory is ahead of it), then switch to
        // the write-ahead log.
        if (loadValues) loadEntries(db, values_);

        std::vector<std::string> mode;
        queryColumn(db, "PRAGMA journal_mode=WAL", mode);
        if (mode.empty() || mode[0] != "wal") {
            log().warn("prefs: [{}] cannot use a write-ahead log here (journal mode {}); writes stay atomic but "
                       "are slower",
                       path_.string(), mode.empty() ? std::string("unknown") : mode[0]);
        }
        sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        char* message = nullptr;
        if (sqlite3_exec(db, createTableSql, nullptr, nullptr, &message) != SQLITE_OK) {
            std::string error = message != nullptr ? message : "unknown error";
            sqlite3_free(message);
            sqlite3_close(db);
            if (loadValues) values_.clear();
            return fail("cannot create the prefs table: " + error);
        }
        if (sqlite3_prepare_v3(db, upsertSql, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v3(db, deleteSql, -1, SQLITE_PREPARE_PERSISTENT, &remove_, nullptr) != SQLITE_OK ||
            sqlite3_prepare_v3(db, deleteAllSql, -1, SQLITE_PREPARE_PERSISTENT, &removeAll_, nullptr) != SQLITE_OK) {
            std::string error = sqlite3_errmsg(db);
            sqlite3_finalize(upsert_);
            sqlite3_finalize(remove_);
            sqlite3_finalize(removeAll_);
            upsert_ = remove_ = removeAll_ = nullptr;
            sqlite3_close(db);
            if (loadValues) values_.clear();
            return fail("cannot prepare its statements: " + error);
        }
        db_ = db;
        result.ok = true;
        return true;
    }
    return fail("cannot be opened");
}

void PrefsStore::catchUp(bool force) {
    if ((db_ != nullptr && !unsaved_) || closed_ || path_.empty() || batchDepth_ > 0) return;
    const double now = steadySeconds();
    if (!force && now - lastAttempt_ < retrySeconds) return;
    lastAttempt_ = now;
    const bool reopened = db_ == nullptr;
    if (reopened) {
        std::error_code ec;
        if (fileUnread_ && fs::exists(path_, ec)) {
            // What the run never read may be progress: it moves aside before the memory is written.
            const MovedAside moved = moveAside(path_, "unread");
            if (!moved.error.empty()) return;
            log().warn("prefs: [{}] could not be read when the store opened; moved it{} to [{}] so that the "
                       "values of this run do not write over it",
                       path_.string(), moved.siblings, moved.target.string());
        }
        fileUnread_ = false;
        PrefsOpenResult ignored;
        const auto siblingsBefore = existingSiblings(path_);
        if (!openWritable(ignored, false)) {
            removeNewSiblings(path_, siblingsBefore);
            return;
        }
        // The file may hold what the memory never read (a store opened on nothing readable): the memory
        // is what this run played with, so it wins.
        unsaved_ = true;
    }
    if (!unsaved_) return;
    if (!rewriteAll()) return;
    unsaved_ = false;
    log().info("prefs: [{}] takes writes again; the {} values in memory are saved", path_.string(), values_.size());
}

bool PrefsStore::rewriteAll() {
    if (db_ == nullptr || sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    bool ok = execute(removeAll_, "rewriting every key");
    for (auto it = values_.begin(); ok && it != values_.end(); ++it) ok = writeThrough(it->first, it->second);
    if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

std::int32_t PrefsStore::getInt(std::string_view key, std::int32_t defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const auto* value = std::get_if<std::int32_t>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

float PrefsStore::getFloat(std::string_view key, float defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    const auto* value = std::get_if<float>(&it->second);
    return value != nullptr ? *value : defaultValue;
}

std::string PrefsStore::getString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::string(defaultValue);
    const auto* value = std::get_if<std::string>(&it->second);
    return value != nullptr ? *value : std::string(defaultValue);
}

bool PrefsStore::setInt(std::string_view key, std::int32_t value) {
    return set(key, PrefValue(value));
}

bool PrefsStore::setFloat(std::string_view key, float value) {
    return set(key, PrefValue(value));
}

bool PrefsStore::setString(std::string_view key, std::string_view value) {
    return set(key, PrefValue(std::string(value)));
}

bool PrefsStore::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

bool PrefsStore::set(std::string_view key, PrefValue value) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // The game stores the same value often (play time on every focus loss); the file has it already.
        // A float compares by its bits so that a NaN is not rewritten forever.
        const bool same = it->second.index() == value.index() &&
                          (value.index() != 1 ? it->second == value
                                              : std::memcmp(&std::get<float>(it->second), &std::get<float>(value),
                                                            sizeof(float)) == 0);
        if (same) return true;
        it->second = value;
    } else {
        it = values_.emplace(std::string(key), value).first;
    }
    catchUp(false);
    if (db_ == nullptr) {
        unsaved_ = true;
        return false;
    }
    return writeThrough(key, it->second) && !unsaved_;
}

bool PrefsStore::writeThrough(std::string_view key, const PrefValue& value) {
    if (db_ == nullptr) return false;
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_text(upsert_, 2, typeName(value), -1, SQLITE_STATIC);
    switch (value.index()) {
    case 0:
        sqlite3_bind_int(upsert_, 3, std::get<std::int32_t>(value));
        break;
    case 1:
        sqlite3_bind_double(upsert_, 3, static_cast<double>(std::get<float>(value)));
        break;
    default: {
        const std::string& text = std::get<std::string>(value);
        sqlite3_bind_text(upsert_, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        break;
    }
    }
    return execute(upsert_, "writing a value");
}

bool PrefsStore::deleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return db_ != nullptr;
    values_.erase(it);
    catchUp(false);
    if (db_ == nullptr) {
        unsaved_ = true;
        return false;
    }
    sqlite3_bind_text(remove_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    return execute(remove_, "deleting a key") && !unsaved_;
}

bool PrefsStore::deleteAll() {
    values_.clear();
    catchUp(false);
    if (db_ == nullptr) {
        unsaved_ = true;
        return false;
    }
    return execute(removeAll_, "deleting every key") && !unsaved_;
}

bool PrefsStore::save() {
    catchUp(true);
    if (db_ == nullptr) return false;
    if (batchOpen_) {
        saveAfterBatch_ = true;
        return true;
    }
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // BUSY means another connection is reading; the writes are committed all the same and the next
    // checkpoint carries them into the database file.
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
        reportWriteFailure("saving", rc);
        return false;
    }
    return !unsaved_;
}

void PrefsStore::beginBatch() {
    if (batchDepth_++ > 0 || db_ == nullptr) return;
    const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        batchOpen_ = true;
    else
        reportWriteFailure("starting a batch", rc); // the writes then go one by one, as outside a batch
}

void PrefsStore::endBatch() {
    if (batchDepth_ == 0 || --batchDepth_ > 0 || !batchOpen_) return;
    batchOpen_ = false;
    if (db_ == nullptr) return;
    const int rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        reportWriteFailure("committing a batch", rc);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        unsaved_ = true;
    }
    if (saveAfterBatch_) {
        saveAfterBatch_ = false;
        save();
    }
}

bool PrefsStore::execute(sqlite3_stmt* statement, std::string_view what) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    // The bound texts point at the caller's strings; drop them before those go away.
    sqlite3_clear_bindings(statement);
    if (rc == SQLITE_DONE) return true;
    reportWriteFailure(what, rc);
    unsaved_ = true;
    return false;
}

void PrefsStore::reportWriteFailure(std::string_view what, int code) {
    // One line when the file starts refusing writes (again); a full disk would otherwise log on every write.
    ++writeFailures_;
    if (!unsaved_) {
        log().error("prefs: [{}] {} failed: {}; progress cannot be saved for now: the value is kept in memory "
                    "and written once the file takes writes again",
                    path_.string(), what, db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
    }
}

nlohmann::json PrefsStore::all() const {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : values_) {
        switch (value.index()) {
        case 0:
            out[key] = std::get<std::int32_t>(value);
            break;
        case 1:
            out[key] = jsonNumber(std::get<float>(value));
            break;
        default:
            out[key] = std::get<std::string>(value);
            break;
        }
    }
    return out;
}

std::vector<std::pair<std::string, PrefValue>> PrefsStore::entries() const {
    std::vector<std::pair<std::string, PrefValue>> out(values_.begin(), values_.end());
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

} // namespace bw::platform
