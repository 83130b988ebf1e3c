#pragma once
// The player's progress store: a small key/value store on SQLite, read and written by key with
// an int or a text value.
//
// File and durability
//   One table `progress(key TEXT PRIMARY KEY, int_value INTEGER, text_value TEXT)` (created
//   WITHOUT ROWID; a hand-made table with the same columns is accepted too) in a SQLite file
//   in WAL journal mode with synchronous=FULL. Every set* is committed in its own transaction
//   (an upsert) before it returns, so it has been fsync'ed: it survives a crash of the process
//   and a power cut; except while writes are held (holdWrites), when they wait in memory and
//   go in one transaction at releaseWrites (all of a level's end in one commit), and while
//   the file is busy (below). Only prepared statements are used (prepared once
//   on open, kept, reset after each use); keys and values are always bound, never spliced
//   into SQL. Values are visible to the next get* at once, and to other processes using the
//   file. A tampered file gets no code run: triggers and views are off, defensive mode on.
//
// One key, one value
//   Ints and texts share one key space and a key holds exactly one value: setInt stores the
//   int and clears any text of that key (text_value = NULL), setString stores the text and
//   clears any int. getInt of a key that holds a text returns the default (quietly: that is a
//   normal "no int here"), and getString of a key that holds an int returns the default.
//   hasKey is true for a key holding either. Keys are compared byte for byte (case-sensitive).
//   Any bytes are fine in keys and texts (quotes, SQL-looking text, NUL, newlines): stored
//   verbatim.
//
// Never throws, never crashes the game
//   - open(): a file that is not a SQLite database, fails `PRAGMA quick_check`, carries a
//     foreign application id, or lacks a `progress` table with exactly the columns above
//     counts as corrupt (an empty file, or a database without any table, is simply new). It
//     is renamed to `<file>.corrupt-<unix time>` (`-1`, `-2`… appended if that exists), with
//     whichever of its -wal, -shm and -journal companions exist renamed alongside, untouched,
//     as `<file>.corrupt-<time>-wal` etc. (so the copy still opens with its journal, and no
//     stale journal is replayed into the new file). One warn line names both paths, and a
//     fresh store is created at `<file>`.
//     A path that cannot be opened or written for reasons that are not corruption
//     (permissions, read-only media, a folder in the way, I/O error, locked by someone else
//     past the busy timeout) is left untouched: the store falls back to memory with one error
//     line. If the file is valid and readable but not writable, its contents are copied into
//     the in-memory store: the player keeps the progress, but nothing of this session is saved.
//     If moving aside or creating the fresh file fails, the store also falls back to memory.
//   - Busy: opening waits up to 8 s for another process holding the file. After that a write
//     waits at most a few milliseconds; if the file is still busy the write is kept in memory
//     (visible to get* at once), tried again every 0.2 s (retryPending, once a frame) and at
//     close (waiting the full 8 s then), and never dropped; still busy after 5 s, one warn line
//     says so.
//   - At run time a failing write (disk full, I/O error, the file size limit) is logged at
//     error level with the key and dropped; a failing read logs a warn line and returns the
//     default.
//   - Counters: addInt reads and writes the key in one statement, so writers in several
//     processes never lose an increment.
//   - Tampered values: int_value is read as a 64-bit integer; a value outside the int32 range,
//     or a non-integer (text, real, blob) in int_value, reads as the default. text_value reads
//     as text; a blob there reads as the default (numbers put there become text by the
//     column's affinity and read as that text).
//   - Read and write problems are logged once per key and kind per store (a game may read or
//     write a key every frame; the log must not flood); a successful write of the key re-arms
//     its write and value warnings.
//
// Threads: one store is used from one thread at a time (the main thread). Not copyable;
// movable. A moved-from store reads defaults and drops writes (with one error line).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/log.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace hp {

class World;

class PlayerStore {
  public:
    // Opens (creating parent folders and the file as needed) or recovers the store at `file`.
    // Never throws; see above for what happens to a corrupt or unopenable file.
    static PlayerStore open(const std::filesystem::path& file);
    // A store that lives in memory only (tests, scenario runs without --store, fallback).
    static PlayerStore memory();
    // $XDG_DATA_HOME/haulpark/progress.db when XDG_DATA_HOME is set to an absolute path, else
    // $HOME/.local/share/haulpark/progress.db (HOME from the password database if unset).
    static std::filesystem::path defaultPath();

    PlayerStore(PlayerStore&& other) noexcept;
    PlayerStore& operator=(PlayerStore&& other) noexcept;
    PlayerStore(const PlayerStore&) = delete;
    PlayerStore& operator=(const PlayerStore&) = delete;
    ~PlayerStore();

    int32_t getInt(std::string_view key, int32_t def) const;
    void setInt(std::string_view key, int32_t v);
    std::string getString(std::string_view key, std::string_view def = "") const;
    void setString(std::string_view key, std::string_view v);
    bool hasKey(std::string_view key) const;
    // Adds `delta` to the key's int (saturating at the int32 range) in one transaction with
    // its read; a key without an int counts as `def`. Returns the value the key now holds.
    int32_t addInt(std::string_view key, int32_t delta, int32_t def);
    // Deletes every key (the scenario runner's `store clear`; the game never deletes keys).
    void clear();
    // Every readable key with its value, by key: what a recorded run starts from.
    struct Entry {
        std::string key;
        bool isText = false;
        int32_t value = 0;
        std::string text;
    };
    std::vector<Entry> entries() const;

    // Writes wait in memory from holdWrites until the matching releaseWrites, which commits
    // them in one transaction. Holds nest.
    void holdWrites() { ++holds_; }
    void releaseWrites();
    // Commits what waits (not while held); false if some of it is still waiting (busy).
    bool flush();
    // Once a frame: tries the waiting writes again when the file was busy and the retry is due.
    void retryPending();
    size_t pendingWrites() const { return pending_.size(); }

    // The file behind the store; empty for an in-memory store (including a fallback one).
    std::filesystem::path path() const { return path_; }
    // True when the store is not backed by a file (memory(), or a fallback of open()).
    bool inMemory() const { return path_.empty(); }

  private:
    PlayerStore() = default;
    void close() noexcept;
    bool prepare();  // prepares the kept statements; logs and returns false on failure
    // Logs `line` unless the same `onceKey` has been logged before by this store.
    void logOnce(LogLevel level, const std::string& tag, const std::string& line) const;
    // Binds `key` and steps the kept lookup; returns SQLITE_ROW, SQLITE_DONE or a logged
    // error. The caller resets get_ (ResetOnExit, set up before the call) after reading.
    int lookup(std::string_view key) const;
    std::string name() const;  // the path, or "(memory)", for log lines
    struct Pending {
        enum class Kind : uint8_t { setInt, setText, addInt } kind = Kind::setInt;
        int32_t value = 0;  // setInt: the value; addInt: the default it adds to
        int64_t delta = 0;  // addInt
        std::string text;   // setText
    };
    void queue(std::string_view key, Pending p);
    const Pending* pendingFor(std::string_view key) const;
    int32_t storedInt(std::string_view key, int32_t def) const;
    int stepPending(const std::string& key, const Pending& p);
    bool commitPending(std::string& failedKey, int& rc);
    void writeFailed(int rc, const std::string& key);
    bool retryDue() const;
    void moveFrom(PlayerStore& other) noexcept;

    sqlite3* db_ = nullptr;
    sqlite3_stmt* get_ = nullptr;      // SELECT int_value, text_value WHERE key = ?1
    sqlite3_stmt* setInt_ = nullptr;   // upsert (key, int, NULL)
    sqlite3_stmt* setText_ = nullptr;  // upsert (key, NULL, text)
    sqlite3_stmt* clear_ = nullptr;    // DELETE FROM progress
    sqlite3_stmt* addInt_ = nullptr;   // upsert adding to the stored int
    std::filesystem::path path_;
    mutable std::unordered_set<std::string> warned_;
    std::map<std::string, Pending, std::less<>> pending_;  // writes not committed yet
    int holds_ = 0;
    bool busy_ = false;
    std::chrono::steady_clock::time_point busySince_{};
    std::chrono::steady_clock::time_point nextRetry_{};

    friend struct PlayerStoreOpener;
};

// Holds the world's store writes from a level's goal, so the results of its end (counter,
// best time, stars) go to the file in one commit: at the end of the frame that asks for it
// with commitStoreWritesAtFrameEnd (the completion panel shows a result that is already
// durable), or when the scene is unloaded, whichever comes first.
void holdStoreWritesForLevelEnd(World& world);
void commitStoreWritesAtFrameEnd(World& world);

}  // namespace hp
