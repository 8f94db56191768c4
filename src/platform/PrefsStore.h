#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace bw::platform {

/// A stored value: a 32-bit integer, a float or a text, tagged 'int', 'float' or 'string' in the file.
using PrefValue = std::variant<std::int32_t, float, std::string>;

/// What opening the store found and did.
struct PrefsOpenResult {
    /// The store is backed by its file; when false `error` says why and the store runs in memory only.
    bool ok = false;
    std::string error;
    /// Set when a damaged or foreign file was found: where it was moved, and the log line that said so.
    std::filesystem::path movedTo;
    std::string notice;
    /// When `ok` is false: the stored values could still be read (a read-only folder or file) and are
    /// in memory; what is written from now on waits for the file to take writes again.
    bool readOnly = false;
};

/// The persistent preferences store: `prefs.sqlite3` in the data directory, one table
///   prefs(key TEXT PRIMARY KEY, type TEXT NOT NULL CHECK(type IN ('int','float','string')), value)
/// Every value is cached in memory, so reads never touch the file; every write goes to the file at once
/// as its own transaction (WAL journal, synchronous=NORMAL), so a process killed at any moment leaves a
/// valid database holding either the old or the new value of each key. `save` checkpoints and syncs the
/// file, which makes the writes so far survive a power loss too.
///
/// Reading a key stored with another type gives the default, as does a missing key.
/// Single-threaded, like the rest of the engine. Nothing here throws.
class PrefsStore {
public:
    static constexpr const char* fileName = "prefs.sqlite3";

    PrefsStore();
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    /// Opens (creating when missing) `dataDir`/prefs.sqlite3 and loads every entry into memory. A
    /// damaged file (not a database, truncated, failing its integrity check) or a foreign one (a
    /// database without our table, or with a table of another shape) is moved aside to
    /// prefs.sqlite3.damaged-<n> together with its -wal/-shm/-journal files, one log line names the
    /// file and what was found, and the store starts empty. Any other failure (a directory that cannot
    /// be created, a file that cannot be opened or moved) is returned as an error; the store then keeps
    /// values in memory for this run only. A file that can be read but not written (a read-only folder
    /// or file) is read all the same: the stored progress holds, and writes wait in memory.
    ///
    /// Whenever the memory holds what the file does not (a store that could not be written, a failed
    /// write: a full disk), the store tries again to bring the file level with the memory, on `save`,
    /// at most every retrySeconds on other writes, and on `close`; once that works, every value in memory
    /// is in the file again.
    PrefsOpenResult open(const std::filesystem::path& dataDir);
    /// Closes the file (checkpointing the journal into it); values stay readable in memory.
    void close();
    /// True while writes go to the file.
    bool isPersistent() const { return db_ != nullptr; }
    /// True when every value in memory is also in the file: false while the file cannot be written, and
    /// after a failed write until a later attempt brings the file level (what the player is told on screen).
    bool canSave() const { return db_ != nullptr && !unsaved_; }
    /// Longest wait, in seconds of real time, between two attempts to write to a file that refused.
    static constexpr double retrySeconds = 5.0;
    /// Tries again, at most every retrySeconds, to bring a file that refused writes level with the memory;
    /// nothing to do while it is. The game calls it every frame, so that the file catches up (and the
    /// warning goes) once there is room again, without waiting for the next write.
    void retrySaving() { catchUp(false); }
    const std::filesystem::path& path() const { return path_; }

    std::int32_t getInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;

    /// Each setter replaces the key's value and type and writes it through to the file. Returns false
    /// when the file write failed (logged); the new value then holds in memory for this run.
    bool setInt(std::string_view key, std::int32_t value);
    bool setFloat(std::string_view key, float value);
    bool setString(std::string_view key, std::string_view value);

    bool hasKey(std::string_view key) const;
    /// Removes the key; a missing key is fine.
    bool deleteKey(std::string_view key);
    /// Removes every key.
    bool deleteAll();
    /// Makes every write so far durable: checkpoints the write-ahead log into the database and syncs.
    /// Inside a batch it waits for the batch's end.
    bool save();

    /// Groups the writes from here to the matching `endBatch` into one transaction, so that a process
    /// killed in between leaves the file with none of them, and the file never shows a state that only
    /// part of a single change wrote (a buy zone recording several unlocked objects). Batches nest; the
    /// outermost `endBatch` commits. Reads see every value at once, as always.
    void beginBatch();
    void endBatch();

    /// Holds a batch open for its lifetime (nothing when the store is null).
    class Batch {
    public:
        explicit Batch(PrefsStore* store) : store_(store) {
            if (store_ != nullptr) store_->beginBatch();
        }
        ~Batch() {
            if (store_ != nullptr) store_->endBatch();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        PrefsStore* store_;
    };

    /// Every entry as a JSON object, key -> value (ints and floats as numbers, strings as strings).
    nlohmann::json all() const;
    /// Every entry, sorted by key, with its type.
    std::vector<std::pair<std::string, PrefValue>> entries() const;
    std::size_t size() const { return values_.size(); }

private:
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    bool set(std::string_view key, PrefValue value);
    /// The open as it always was: the file read and written; false with `result` filled on failure.
    bool openWritable(PrefsOpenResult& result, bool loadValues);
    /// Reads the file without writing anything to it; false when even that fails.
    bool loadReadOnly();
    /// When the file lags behind the memory: reopens it for writing if needed and writes every value in
    /// memory over it, in one transaction. `force` ignores the wait between attempts.
    void catchUp(bool force);
    bool rewriteAll();
    bool writeThrough(std::string_view key, const PrefValue& value);
    bool execute(sqlite3_stmt* statement, std::string_view what);
    void reportWriteFailure(std::string_view what, int code);

    std::unordered_map<std::string, PrefValue, KeyHash, std::equal_to<>> values_;
    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* remove_ = nullptr;
    sqlite3_stmt* removeAll_ = nullptr;
    int writeFailures_ = 0;
    int batchDepth_ = 0;
    bool batchOpen_ = false; // a transaction is open in the file
    bool saveAfterBatch_ = false;
    bool unsaved_ = false;      // the memory holds values (or removals) the file does not
    bool fileUnread_ = false;   // the file was there at open but could not be read
    bool closed_ = true;        // closed (or never opened): memory only, no attempt to write
    double lastAttempt_ = -1e9; // steady-clock seconds of the last attempt to catch the file up
};

} // namespace bw::platform
