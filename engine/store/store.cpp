/*
 * Keeps progress as keys that each hold an int32 or a text, in one SQLite table. Opening checks
 * the file, moves a corrupt one aside to start fresh, and falls back to a store in memory when the
 * file cannot be used. Setters merge their change into pending_, and flush commits all waiting
 * changes in one transaction; reads look at pending_ before the table. A busy file leaves the
 * changes waiting for a later try, and close makes a last, more patient one. Nothing here takes a
 * lock, so calls on one store must not overlap.
 */
#include "engine/store/store.hpp"

#include "engine/core/log.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace hp {
namespace {

constexpr int32_t kApplicationId = 0x48504B31;  // "HPK1"
constexpr int kSchemaVersion = 1;
// Another process (a second copy of the game, a test) may hold the file; on a busy disk its
// synced commits can take seconds. Opening (before the game runs) and the last flush wait
// that long; while the game runs a busy store is waited for only a few milliseconds, and the
// writes are kept and tried again.
constexpr int kBusyTimeoutMs = 8000;
// Together with kRetryEvery this bounds the cost of a busy file: setters and retryPending wait
// about 2 ms in every 200, roughly one percent of the time.
constexpr int kPlayBusyTimeoutMs = 2;
constexpr auto kRetryEvery = std::chrono::milliseconds(200);
constexpr auto kBusyWarnAfter = std::chrono::seconds(5);
constexpr size_t kMaxWarnings = 4096;  // distinct warn-once entries kept per store

// A row has either int_value or text_value set and the other NULL; the write statements below keep
// it so. IF NOT EXISTS lets the same statement run on a copied database or after another process
// has made the table.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS progress("
    "key TEXT PRIMARY KEY, int_value INTEGER, text_value TEXT) WITHOUT ROWID";
constexpr const char* kGetSql = "SELECT int_value, text_value FROM progress WHERE key = ?1";
// Overwriting a key also empties its other column, so a key that held a text becomes a plain int
// key, and the reverse below.
constexpr const char* kSetIntSql =
    "INSERT INTO progress(key, int_value, text_value) VALUES(?1, ?2, NULL) "
    "ON CONFLICT(key) DO UPDATE SET int_value = excluded.int_value, text_value = NULL";
constexpr const char* kSetTextSql =
    "INSERT INTO progress(key, int_value, text_value) VALUES(?1, NULL, ?2) "
    "ON CONFLICT(key) DO UPDATE SET int_value = NULL, text_value = excluded.text_value";
constexpr const char* kClearSql = "DELETE FROM progress";
// Adds ?2 to the key's int in the same statement that reads it (saturating at the int32
// range); a key without a clean int gets ?3 (the default plus ?2).
constexpr const char* kAddIntSql =
    "INSERT INTO progress(key, int_value, text_value) VALUES(?1, ?3, NULL) "
    "ON CONFLICT(key) DO UPDATE SET int_value = CASE "
    "WHEN typeof(int_value) = 'integer' AND int_value BETWEEN -2147483648 AND 2147483647 "
    "THEN max(-2147483648, min(2147483647, int_value + ?2)) ELSE ?3 END, text_value = NULL";

// Extended codes carry the primary code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
// 0xff is 5, SQLITE_BUSY.
bool isBusyCode(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Takes the sum in 64 bits, so the addition itself cannot wrap: 2147483647 + 1 comes out as
// 2147483647.
int32_t saturated(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

bool isCorruptCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// sqlite3_errmsg speaks of the latest call on the connection, so this has to run before another
// call on it and before it is closed.
std::string describe(sqlite3* db, int rc) {
    std::string msg = sqlite3_errstr(rc);
    if (db) {
        const char* detail = sqlite3_errmsg(db);
        if (detail && msg != detail) msg = fmt::format("{}: {}", msg, detail);
    }
    return fmt::format("{} (code {})", msg, rc);
}

// Runs one fixed statement (no user data in it) and hands its first row's first column to
// `row` if there is a row. Returns SQLITE_OK or the failing result code.
template <class F>
int runFixed(sqlite3* db, const char* sql, F&& row) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // After a failed prepare the statement is null, and finalizing null does nothing.
        sqlite3_finalize(stmt);
        return rc;
    }
    bool first = true;
    // Steps on to the end even though only the first row is used, because an error can still turn
    // up in a later step.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (first) row(stmt);
        first = false;
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int runFixed(sqlite3* db, const char* sql) {
    return runFixed(db, sql, [](sqlite3_stmt*) {});
}

std::string columnText(sqlite3_stmt* stmt, int col) {
    // The text is fetched before its length, since fetching may convert the value and change the
    // byte count. Using the length keeps any NUL bytes inside the text.
    const unsigned char* p = sqlite3_column_text(stmt, col);
    int n = sqlite3_column_bytes(stmt, col);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : "";
}

bool bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    const char* data = text.data() ? text.data() : "";  // a null pointer would bind NULL
    // SQLITE_STATIC means SQLite keeps the pointer and makes no copy: the text must outlive the
    // step, and the binding has to be dropped afterwards, which is what ResetOnExit does.
    return sqlite3_bind_text64(stmt, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8) ==
           SQLITE_OK;
}

// Resets a kept statement and drops its bindings (which point at the caller's memory).
struct ResetOnExit {
    sqlite3_stmt* stmt;
    ~ResetOnExit() {
        // A closed store has null statements, and sqlite3_clear_bindings does not accept null.
        // Resetting also ends the read a stepped SELECT holds open, which would otherwise keep a
        // WAL checkpoint from completing.
        if (!stmt) return;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

// A created or renamed entry is sure to survive a power cut only once its folder is synced too.
// This is a best effort: failures are ignored, and an empty path means the current folder.
void fsyncDir(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Has to run on a new connection before anything reads the schema, so that the limits already hold
// for the first look at the file. The long busy timeout set here stays until prepare() shortens
// it.
void configure(sqlite3* db) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A tampered file must not get to run code: no triggers, no views, no schema writes.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Until the file is accepted, closing must neither checkpoint into it nor delete its WAL:
    // a rejected file is moved aside with its journal as it was found.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    runFixed(db, "PRAGMA cell_size_check = ON");
}

// Decides what happens to the file: corrupt has it moved aside and replaced, unavailable leaves it
// where it is and plays from memory.
enum class Outcome { ok, corrupt, unavailable };

// Whoever receives an Attempt owns its db and must adopt or close it. unavailable with a db set
// means that the values can be read and copied but not saved back.
struct Attempt {
    Outcome outcome = Outcome::unavailable;
    sqlite3* db = nullptr;  // set for ok, and for a valid but read-only file
    std::string why;
    int rc = SQLITE_OK;  // the SQLite result code behind a failure, if any
};

// Takes over db and closes it, and the result carries a null db so that nobody closes it twice.
Attempt fail(Outcome outcome, sqlite3* db, std::string why, int rc = SQLITE_OK) {
    if (db) sqlite3_close_v2(db);
    return {outcome, nullptr, std::move(why), rc};
}

Attempt failRc(sqlite3* db, int rc, std::string_view what) {
    Outcome o = isCorruptCode(rc) ? Outcome::corrupt : Outcome::unavailable;
    // The text is made before fail() closes the connection it is read from.
    std::string why = fmt::format("{}: {}", what, describe(db, rc));
    return fail(o, db, std::move(why), rc);
}

// Checks that `db` is sound and holds our schema (or nothing yet). Sets `empty` for a
// database without any table.
Attempt validate(sqlite3* db, bool& empty) {
    // Every failing return from here on has closed db through fail or failRc, so the caller must
    // not touch it again. Both successful returns hand it back open.
    std::string check;
    // A sound file gives the single row "ok", otherwise the first row names a problem. quick_check
    // leaves out the comparison of indexes with their tables, which makes it faster than
    // integrity_check.
    int rc = runFixed(db, "PRAGMA quick_check", [&](sqlite3_stmt* s) { check = columnText(s, 0); });
    if (rc != SQLITE_OK) return failRc(db, rc, "integrity check");
    if (check != "ok") return fail(Outcome::corrupt, db, "integrity check: " + check);

    int64_t appId = 0;
    rc = runFixed(db, "PRAGMA application_id",
                  [&](sqlite3_stmt* s) { appId = sqlite3_column_int64(s, 0); });
    if (rc != SQLITE_OK) return failRc(db, rc, "reading the application id");
    // 0 is what a database reports when no id was ever set, as a newly created file does, so it is
    // let through and the schema decides.
    if (appId != 0 && appId != kApplicationId)
        return fail(Outcome::corrupt, db,
                    fmt::format("foreign application id {:#x}", static_cast<uint64_t>(appId)));

    int64_t objects = 0;
    rc = runFixed(db, "SELECT count(*) FROM sqlite_schema",
                  [&](sqlite3_stmt* s) { objects = sqlite3_column_int64(s, 0); });
    if (rc != SQLITE_OK) return failRc(db, rc, "reading the schema");
    empty = objects == 0;
    if (empty) return {Outcome::ok, db, {}};

    std::string type;
    // Compared without case because SQLite's own table names ignore it. If nothing has the name,
    // type stays empty and is refused just like a view or an index.
    rc = runFixed(db, "SELECT type FROM sqlite_schema WHERE name = 'progress' COLLATE NOCASE",
                  [&](sqlite3_stmt* s) { type = columnText(s, 0); });
    if (rc != SQLITE_OK) return failRc(db, rc, "reading the schema");
    if (type != "table") return fail(Outcome::corrupt, db, "wrong schema: no table 'progress'");

    struct Column {
        const char* name;
        const char* type;
        int pk;
    };
    static constexpr Column expected[] = {
        {"key", "TEXT", 1}, {"int_value", "INTEGER", 0}, {"text_value", "TEXT", 0}};
    // Stepped by hand because every row matters here and runFixed hands over only the first.
    sqlite3_stmt* info = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA table_info(progress)", -1, &info, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(info);
        return failRc(db, rc, "reading the schema");
    }
    size_t n = 0;
    bool match = true;
    while ((rc = sqlite3_step(info)) == SQLITE_ROW) {
        // n goes on counting past the expected three, so a fourth column is not compared but still
        // makes the count differ and the table be refused.
        if (n < std::size(expected)) {
            const Column& c = expected[n];
            // Fields 1, 2 and 5 of table_info are the name, the declared type and the place in the
            // primary key: 1 for key, 0 for the two value columns.
            match = match && sqlite3_stricmp(columnText(info, 1).c_str(), c.name) == 0 &&
                    sqlite3_stricmp(columnText(info, 2).c_str(), c.type) == 0 &&
                    sqlite3_column_int(info, 5) == c.pk;
        }
        ++n;
    }
    sqlite3_finalize(info);
    if (rc != SQLITE_DONE) return failRc(db, rc, "reading the schema");
    if (!match || n != std::size(expected))
        return fail(Outcome::corrupt, db, "wrong schema: table 'progress' has other columns");
    return {Outcome::ok, db, {}};
}

// Table, id and version go into one transaction, so a crash leaves either an empty database, which
// the next start sets up again, or a complete one. BEGIN IMMEDIATE takes the write lock first, so
// a second process waits here instead of failing halfway.
bool createSchema(sqlite3* db, std::string& why) {
    const char* steps[] = {
        "BEGIN IMMEDIATE",
        kCreateTable,
        "PRAGMA application_id = 1213221681",  // kApplicationId
        "PRAGMA user_version = 1",             // kSchemaVersion
        "COMMIT",
    };
    static_assert(kApplicationId == 1213221681 && kSchemaVersion == 1);
    for (const char* sql : steps) {
        int rc = runFixed(db, sql);
        if (rc != SQLITE_OK) {
            why = fmt::format("creating the table: {}", describe(db, rc));
            // Some errors make SQLite roll back by itself. Autocommit is off only while a
            // transaction is still open, and only then is there something to roll back.
            if (!sqlite3_get_autocommit(db)) runFixed(db, "ROLLBACK");
            return false;
        }
    }
    return true;
}

// Escapes each byte that could have a meaning in a URI: "/a b?.db" becomes "file:/a%20b%3F.db".
// Unescaped, the question mark would begin the parameters and cut the path short.
std::string fileUri(const fs::path& file) {
    std::string uri = "file:";
    for (unsigned char c : file.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~')
            uri += static_cast<char>(c);
        else
            uri += fmt::format("%{:02X}", c);
    }
    return uri;
}

// A file we may read but not write (nor create its -shm/-wal next to it): open it as
// immutable to copy it. Only when no WAL holds data the immutable view would miss.
Attempt tryOpenReadOnly(const fs::path& file) {
    std::error_code ec;
    fs::path wal = file.string() + "-wal";
    // An empty -wal file holds no commits, so it does not stand in the way; one with content makes
    // the copy incomplete and is refused.
    if (!fs::is_regular_file(file, ec) || (fs::exists(wal, ec) && fs::file_size(wal, ec) != 0))
        return {Outcome::unavailable, nullptr, "the file is read-only", SQLITE_READONLY};
    sqlite3* db = nullptr;
    std::string uri = fileUri(file) + "?immutable=1";
    // With immutable=1 SQLite takes no locks and needs no -shm file, which is what makes this work
    // in a folder without write access.
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) return failRc(db, rc, "opening read-only");
    configure(db);
    bool empty = false;
    Attempt a = validate(db, empty);
    if (a.outcome != Outcome::ok) return a;
    // The outcome stays unavailable although db is set: fallback() then copies the values into
    // memory and closes db.
    return {Outcome::unavailable, db, "the file is read-only", SQLITE_READONLY};
}

// Failures of a sound file that cannot be written here: read-only, or a full disk (the -shm
// or -wal file cannot be made or grown). Its values are still worth reading.
bool cannotWrite(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR ||
           primary == SQLITE_FULL;
}

// A sound file we failed to set up for writing: a copy of its values, if it can be read.
Attempt readOnlyInstead(const fs::path& file, Attempt failed) {
    if (failed.db) sqlite3_close_v2(failed.db);
    failed.db = nullptr;
    Attempt ro = tryOpenReadOnly(file);
    // Say what stopped the writing (a full disk is not a read-only file).
    const int primary = failed.rc & 0xff;
    if (ro.db && primary != SQLITE_READONLY && primary != SQLITE_CANTOPEN) ro.why = failed.why;
    // A corrupt verdict from the second look wins, so that open() moves the file aside. If that
    // look gave nothing readable, the first failure is the one reported.
    return ro.db || ro.outcome == Outcome::corrupt ? ro : failed;
}

// One attempt at opening `file` as our store, read-write.
Attempt tryOpen(const fs::path& file) {
    std::error_code ec;
    // Noted before sqlite3_open_v2, which creates a missing file; afterwards a new file could not
    // be told from an old one.
    bool existed = fs::exists(file, ec);
    if (existed && fs::is_directory(file, ec))
        return fail(Outcome::unavailable, nullptr, "the path is a folder");

    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return failRc(db, rc, "opening");
    configure(db);

    bool empty = false;
    Attempt a = validate(db, empty);
    if (a.outcome == Outcome::unavailable && cannotWrite(a.rc)) return readOnlyInstead(file, a);
    if (a.outcome != Outcome::ok) return a;

    // SQLite opens a write-protected file read-only without reporting an error, so the connection
    // has to be asked.
    if (sqlite3_db_readonly(db, "main") == 1)
        return {Outcome::unavailable, db, "the file is read-only", SQLITE_READONLY};

    std::string mode;
    rc = runFixed(db, "PRAGMA journal_mode = WAL",
                  [&](sqlite3_stmt* s) { mode = columnText(s, 0); });
    if (rc != SQLITE_OK && existed && !empty && cannotWrite(rc))
        return readOnlyInstead(file, failRc(db, rc, "setting WAL journal mode"));
    if (rc != SQLITE_OK) return failRc(db, rc, "setting WAL journal mode");
    if (sqlite3_stricmp(mode.c_str(), "wal") != 0)
        log::warn("progress store {}: WAL journal mode unavailable; continuing in mode {}",
                  file.string(), mode);
    // In WAL mode FULL syncs the log at each commit, so that committed progress survives a power
    // cut and not just a crash of the game.
    rc = runFixed(db, "PRAGMA synchronous = FULL");
    if (rc != SQLITE_OK) return failRc(db, rc, "setting synchronous mode");

    if (empty) {
        std::string why;
        if (!createSchema(db, why)) return fail(Outcome::unavailable, db, std::move(why));
        if (!existed) fsyncDir(file.parent_path());
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);  // accepted
    return {Outcome::ok, db, {}};
}

// The kind letter keeps different problems of one key apart: for "coins", a failed read is
// "rcoins", a failed write "wcoins", a bad int "icoins" and a bad text "tcoins". flush() uses the
// same form to forget them.
std::string onceKey(char kind, std::string_view key) {
    std::string k(1, kind);
    k.append(key);
    return k;
}

int64_t unixTime() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Renames `file` and its journal companions to `<file>.corrupt-<time>[-n]…`. Returns the new
// path of the main file, or an empty path (with `why`) if the file could not be moved away.
fs::path moveAside(const fs::path& file, std::string& why) {
    std::error_code ec;
    // Two moves within one second would share a name, so a number follows:
    // "progress.db.corrupt-1700000000", then "...-1", up to "-999".
    std::string base = fmt::format("{}.corrupt-{}", file.string(), unixTime());
    fs::path target = base;
    for (int n = 1; fs::exists(target, ec) && n < 1000; ++n) target = fmt::format("{}-{}", base, n);

    // exists() follows links, so a link to a missing target is caught by the second test. The main
    // file goes first: if it cannot be moved, the journals are still beside it untouched.
    if (fs::exists(file, ec) || fs::is_symlink(file, ec)) {
        fs::rename(file, target, ec);
        if (ec) {
            why = fmt::format("cannot move {} to {}: {}", file.string(), target.string(),
                              ec.message());
            return {};
        }
    }
    // A stale journal next to the fresh file would be replayed into it: move it or delete it.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        fs::path from = file.string() + suffix;
        if (!fs::exists(from, ec)) continue;
        // The suffix follows the new name, so the moved database still finds its own journal.
        // remove() overwrites ec, so afterwards ec is set only if both ways failed, and the
        // separate code below keeps that reason for the message.
        fs::rename(from, target.string() + suffix, ec);
        if (ec) fs::remove(from, ec);
        std::error_code gone;
        if (ec && fs::exists(from, gone)) {
            why = fmt::format("cannot move {} away: {}", from.string(), ec.message());
            return {};
        }
    }
    fsyncDir(file.parent_path());
    return target;
}

sqlite3* openMemoryDb() {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        log::error("progress store: cannot create an in-memory store: {}", describe(db, rc));
        // A failed open may still hand back a connection, which has to be closed as well.
        sqlite3_close_v2(db);
        return nullptr;
    }
    configure(db);
    return db;
}

}  // namespace

// Builds stores; a friend so the helpers above stay out of the header.
struct PlayerStoreOpener {
    // The store owns db from here on, even if prepare() fails; callers then use close(), which
    // also finalizes the statements made so far.
    static bool adopt(PlayerStore& s, sqlite3* db, fs::path path) {
        s.db_ = db;
        s.path_ = std::move(path);
        return s.prepare();
    }

    // An in-memory store, optionally seeded with the contents of `source`.
    static PlayerStore memory(sqlite3* source) {
        PlayerStore s;
        sqlite3* db = openMemoryDb();
        // The store returned here is closed: reads give the caller's default, and writes are
        // dropped with one logged error.
        if (!db) return s;
        if (source) {
            sqlite3_backup* b = sqlite3_backup_init(db, "main", source, "main");
            // -1 copies all pages in a single step, which ends with SQLITE_DONE if it succeeded.
            int rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(db);
            if (b) sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE)
                log::error("progress store: could not copy the read-only file: {}",
                           describe(db, rc));
        }
        int rc = runFixed(db, kCreateTable);
        if (rc != SQLITE_OK) {
            log::error("progress store: cannot create the in-memory table: {}", describe(db, rc));
            sqlite3_close_v2(db);
            return s;
        }
        if (!adopt(s, db, {})) s.close();
        return s;
    }

    // Takes over readable and closes it once its contents are copied, so the file is no longer
    // held during the session.
    static PlayerStore fallback(const fs::path& file, const std::string& why,
                                sqlite3* readable = nullptr) {
        const std::string name = file.empty() ? std::string("(no path)") : file.string();
        if (readable) {
            log::error(
                "progress store {}: {}; using an in-memory copy, progress of this session "
                "will not be saved",
                name, why);
        } else {
            log::error(
                "progress store {}: cannot use it ({}); using an in-memory store, progress "
                "will not be saved",
                name, why);
        }
        PlayerStore s = memory(readable);
        if (readable) sqlite3_close_v2(readable);
        return s;
    }

    static PlayerStore open(const fs::path& file) {
        if (file.empty()) return fallback(file, "no path given");
        std::error_code ec;
        fs::path parent = file.parent_path();
        if (!parent.empty()) {
            fs::create_directories(parent, ec);
            if (ec)
                return fallback(file, fmt::format("cannot create folder {}: {}", parent.string(),
                                                  ec.message()));
        }

        Attempt a = tryOpen(file);
        if (a.outcome == Outcome::corrupt) {
            std::string why;
            fs::path aside = moveAside(file, why);
            if (aside.empty())
                return fallback(file, fmt::format("corrupt ({}), and {}", a.why, why));
            log::warn("progress store {} is corrupt ({}); moved it aside to {} and starting fresh",
                      file.string(), a.why, aside.string());
            // The second try should meet no file and create one. Another failure leads to memory
            // and not to a second move, so a bad disk cannot cause a loop.
            a = tryOpen(file);
            if (a.outcome != Outcome::ok) {
                if (a.db) sqlite3_close_v2(a.db);
                return fallback(file, "cannot create a fresh store: " + a.why);
            }
        }
        // The file may be fine and merely locked or write-protected, so it stays in place for the
        // next start.
        if (a.outcome == Outcome::unavailable) return fallback(file, a.why, a.db);

        PlayerStore s;
        if (!adopt(s, a.db, file)) {
            s.close();
            return fallback(file, "cannot prepare statements");
        }
        return s;
    }
};

PlayerStore PlayerStore::open(const fs::path& file) {
    try {
        return PlayerStoreOpener::open(file);
    } catch (const std::exception& e) {  // out of memory, at worst: still give the game a store
        log::error("progress store {}: {}; using an in-memory store, progress will not be saved",
                   file.string(), e.what());
        return PlayerStoreOpener::memory(nullptr);
    }
}

PlayerStore PlayerStore::memory() {
    return PlayerStoreOpener::memory(nullptr);
}

// Tries XDG_DATA_HOME if it is absolute, then HOME, then the home folder in the user database, and
// last a path relative to the current folder. HOME=/home/p gives
// /home/p/.local/share/haulpark/progress.db.
fs::path PlayerStore::defaultPath() {
    const fs::path tail = fs::path("haulpark") / "progress.db";
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / tail;
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / tail;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return fs::path(pw->pw_dir) / ".local" / "share" / tail;
    return tail;
}

// The target must hold nothing, as its old handles are overwritten and not closed. The source ends
// up as a closed store with no waiting writes, so its destructor commits nothing a second time.
// Holds move along, so the matching releaseWrites has to be called on the new object.
void PlayerStore::moveFrom(PlayerStore& other) noexcept {
    db_ = std::exchange(other.db_, nullptr);
    get_ = std::exchange(other.get_, nullptr);
    setInt_ = std::exchange(other.setInt_, nullptr);
    setText_ = std::exchange(other.setText_, nullptr);
    clear_ = std::exchange(other.clear_, nullptr);
    addInt_ = std::exchange(other.addInt_, nullptr);
    path_ = std::move(other.path_);
    warned_ = std::move(other.warned_);
    pending_ = std::move(other.pending_);
    holds_ = std::exchange(other.holds_, 0);
    busy_ = std::exchange(other.busy_, false);
    busySince_ = other.busySince_;
    nextRetry_ = other.nextRetry_;
    other.path_.clear();
    other.warned_.clear();
    other.pending_.clear();
}

PlayerStore::PlayerStore(PlayerStore&& other) noexcept {
    moveFrom(other);
}

PlayerStore& PlayerStore::operator=(PlayerStore&& other) noexcept {
    // Without this test a self-assignment would close the database and then move from the closed
    // store.
    if (this != &other) {
        close();
        moveFrom(other);
    }
    return *this;
}

PlayerStore::~PlayerStore() {
    close();
}

void PlayerStore::close() noexcept {
    if (db_ && !pending_.empty()) {
        // The game is ending: now it may wait for a busy file.
        sqlite3_busy_timeout(db_, kBusyTimeoutMs);
        // flush() refuses to work while a hold is open, and a hold nobody released must not cost
        // the player these writes.
        holds_ = 0;
        nextRetry_ = {};
        if (!flush())
            log::error("progress store {}: {} writes could not be saved before closing", name(),
                       pending_.size());
    }
    pending_.clear();
    for (sqlite3_stmt** s : {&get_, &setInt_, &setText_, &clear_, &addInt_}) {
        // Statements go before the connection, because sqlite3_close refuses with SQLITE_BUSY
        // while one is left. Setting them to null makes a second close(), for instance from the
        // destructor after a move, do nothing.
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    if (db_) {
        int rc = sqlite3_close(db_);
        if (rc != SQLITE_OK) {
            log::error("progress store {}: close failed: {}", path_.string(), describe(db_, rc));
            sqlite3_close_v2(db_);
        }
        db_ = nullptr;
    }
}

// Compiles the statements once for the life of the store, so the table has to exist by now. After
// a failure the ones already made stay set for close() to finalize.
bool PlayerStore::prepare() {
    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } items[] = {
        {&get_, kGetSql},     {&setInt_, kSetIntSql}, {&setText_, kSetTextSql},
        {&clear_, kClearSql}, {&addInt_, kAddIntSql},
    };
    for (auto& it : items) {
        int rc = sqlite3_prepare_v3(db_, it.sql, -1, SQLITE_PREPARE_PERSISTENT, it.stmt, nullptr);
        if (rc != SQLITE_OK) {
            log::error("progress store {}: cannot prepare statement: {}", path_.string(),
                       describe(db_, rc));
            return false;
        }
    }
    sqlite3_busy_timeout(db_, kPlayBusyTimeoutMs);  // opened: from now on a frame never waits
    return true;
}

// A tag is remembered when first logged and stays silent until flush() or clear() forgets it. The
// limit bounds the memory used when many different keys go wrong; the entry that reaches it adds
// one closing notice.
void PlayerStore::logOnce(LogLevel level, const std::string& tag, const std::string& line) const {
    if (warned_.size() >= kMaxWarnings) return;
    if (!warned_.insert(tag).second) return;
    log::write(level, line);
    if (warned_.size() == kMaxWarnings)
        log::warn("progress store: too many problems; further ones are not logged");
}

std::string PlayerStore::name() const {
    return path_.empty() ? std::string("(memory)") : path_.string();
}

// Leaves get_ standing on the row so that the caller can read its columns. The caller therefore
// creates its ResetOnExit before calling, and key must live until that has run.
int PlayerStore::lookup(std::string_view key) const {
    if (!get_) {
        logOnce(LogLevel::error, "c", "progress store: read from a closed store");
        return SQLITE_MISUSE;
    }
    int rc = bindText(get_, 1, key) ? sqlite3_step(get_) : sqlite3_errcode(db_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        logOnce(LogLevel::warn, onceKey('r', key),
                fmt::format("progress store {}: cannot read key {:?}: {}; reading the default",
                            name(), key, describe(db_, rc)));
    return rc;
}

int32_t PlayerStore::getInt(std::string_view key, int32_t def) const {
    if (const Pending* p = pendingFor(key)) {
        switch (p->kind) {
            case Pending::Kind::setInt:
                return p->value;
            case Pending::Kind::setText:
                return def;
            case Pending::Kind::addInt:
                // The default is the one given to addInt, not the def of this read. With a waiting
                // delta of 5, a stored 10 reads as 15, and a missing key added with default 100
                // reads as 105, the same as after the commit.
                return saturated(storedInt(key, p->value) + p->delta);
        }
    }
    return storedInt(key, def);
}

int32_t PlayerStore::storedInt(std::string_view key, int32_t def) const {
    ResetOnExit reset{get_};
    if (lookup(key) != SQLITE_ROW) return def;  // no such key, or a logged read error
    // SQLite lets a column hold other types than the declared one, so the type of the actual value
    // is checked before it is used.
    switch (sqlite3_column_type(get_, 0)) {
        case SQLITE_NULL:
            return def;  // a text key
        case SQLITE_INTEGER: {
            int64_t v = sqlite3_column_int64(get_, 0);
            if (v >= std::numeric_limits<int32_t>::min() &&
                v <= std::numeric_limits<int32_t>::max())
                return static_cast<int32_t>(v);
            logOnce(LogLevel::warn, onceKey('i', key),
                    fmt::format("progress store {}: key {:?} holds {}, outside the int32 range; "
                                "reading the default {}",
                                name(), key, v, def));
            return def;
        }
        default:
            logOnce(LogLevel::warn, onceKey('i', key),
                    fmt::format("progress store {}: key {:?} holds a non-integer int value; "
                                "reading the default {}",
                                name(), key, def));
            return def;
    }
}

std::vector<PlayerStore::Entry> PlayerStore::entries() const {
    std::vector<Entry> out;
    if (!db_) return out;
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT key, int_value, text_value FROM progress ORDER BY key", -1,
                           &all, nullptr) != SQLITE_OK) {
        sqlite3_finalize(all);
        return out;
    }
    while (sqlite3_step(all) == SQLITE_ROW) {
        Entry e;
        e.key = columnText(all, 0);
        if (sqlite3_column_type(all, 1) == SQLITE_INTEGER) {
            const int64_t v = sqlite3_column_int64(all, 1);
            // Left out because getInt would not return such a value either.
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                continue;
            e.value = static_cast<int32_t>(v);
        } else if (sqlite3_column_type(all, 2) == SQLITE_TEXT) {
            e.isText = true;
            e.text = columnText(all, 2);
        } else {
            continue;
        }
        out.push_back(std::move(e));
    }
    sqlite3_finalize(all);
    // Writes still waiting (held, or kept back by a busy file) are what the store holds too.
    for (const auto& [key, p] : pending_) {
        Entry e;
        e.key = key;
        e.isText = p.kind == Pending::Kind::setText;
        if (e.isText)
            e.text = p.text;
        else
            e.value = getInt(key, 0);
        // SQLite's default order compares keys byte by byte just as std::string does, so out is
        // sorted for this search. Inserting at the found place keeps it sorted for the next
        // waiting write.
        auto at = std::lower_bound(out.begin(), out.end(), key,
                                   [](const Entry& a, const std::string& k) { return a.key < k; });
        if (at != out.end() && at->key == key)
            *at = std::move(e);
        else
            out.insert(at, std::move(e));
    }
    return out;
}

std::string PlayerStore::getString(std::string_view key, std::string_view def) const {
    // A waiting int or addition will empty text_value when committed, so the key already reads as
    // having no text.
    if (const Pending* p = pendingFor(key))
        return p->kind == Pending::Kind::setText ? p->text : std::string(def);
    ResetOnExit reset{get_};
    if (lookup(key) != SQLITE_ROW) return std::string(def);
    switch (sqlite3_column_type(get_, 1)) {
        case SQLITE_NULL:
            return std::string(def);  // an int key
        case SQLITE_TEXT:
            return columnText(get_, 1);
        default:
            logOnce(LogLevel::warn, onceKey('t', key),
                    fmt::format("progress store {}: key {:?} holds a non-text text value; "
                                "reading the default",
                                name(), key));
            return std::string(def);
    }
}

bool PlayerStore::hasKey(std::string_view key) const {
    // Each kind of waiting write leaves a row behind once committed, so the table need not be
    // asked.
    if (pendingFor(key)) return true;
    ResetOnExit reset{get_};
    return lookup(key) == SQLITE_ROW;
}

// ---- writes: kept in pending_ until committed, one transaction for all that wait ----

const PlayerStore::Pending* PlayerStore::pendingFor(std::string_view key) const {
    auto it = pending_.find(key);
    return it == pending_.end() ? nullptr : &it->second;
}

// Keeps one entry per key, holding the combined effect of its changes, so a key set many times
// while writes are held costs a single statement. It then tries to commit, unless writes are held
// or a busy file was tried a moment ago.
void PlayerStore::queue(std::string_view key, Pending p) {
    auto it = pending_.find(key);
    if (it == pending_.end()) {
        pending_.emplace(std::string(key), std::move(p));
    } else if (p.kind != Pending::Kind::addInt) {
        it->second = std::move(p);
    } else {
        Pending& was = it->second;
        if (was.kind == Pending::Kind::addInt) {
            // The default of the first addition stays in force: +5 with default 100, then +3,
            // becomes +8 with default 100.
            was.delta += p.delta;
        } else {
            // An addition to a waiting set can be worked out now: set 10, then +5, becomes set 15.
            // A waiting text counts as no int, so +5 with default 100 becomes set 105, as
            // kAddIntSql does for a stored text.
            const int32_t base = was.kind == Pending::Kind::setInt ? was.value : p.value;
            was = Pending{Pending::Kind::setInt, saturated(base + p.delta), 0, {}};
        }
    }
    if (holds_ == 0 && retryDue()) flush();
}

bool PlayerStore::retryDue() const {
    return !busy_ || std::chrono::steady_clock::now() >= nextRetry_;
}

// Holds nest, and only the last release commits. This does not look at retryDue(), so the group is
// tried at once even shortly after a busy failure; a surplus call leaves the count at zero.
void PlayerStore::releaseWrites() {
    if (holds_ > 0) --holds_;
    if (holds_ == 0) flush();
}

// Has to be called now and then: writes kept back by a busy file do not go out on a timer, only
// with this, another write, a release, a flush or the closing.
void PlayerStore::retryPending() {
    if (holds_ == 0 && !pending_.empty() && retryDue()) flush();
}

int PlayerStore::stepPending(const std::string& key, const Pending& p) {
    sqlite3_stmt* stmt = p.kind == Pending::Kind::setInt    ? setInt_
                         : p.kind == Pending::Kind::setText ? setText_
                                                            : addInt_;
    ResetOnExit reset{stmt};
    bool bound = bindText(stmt, 1, key);
    if (p.kind == Pending::Kind::setInt) bound = bound && sqlite3_bind_int(stmt, 2, p.value) == 0;
    if (p.kind == Pending::Kind::setText) bound = bound && bindText(stmt, 2, p.text);
    // The second value is the delta for a stored int, the third the result if there is none: delta
    // 5 with default 100 binds 5 and 105. The delta is bound as 64 bits because merged additions
    // can exceed an int32.
    if (p.kind == Pending::Kind::addInt)
        bound = bound && sqlite3_bind_int64(stmt, 2, p.delta) == SQLITE_OK &&
                sqlite3_bind_int(stmt, 3, saturated(p.value + p.delta)) == SQLITE_OK;
    if (!bound) return sqlite3_errcode(db_);
    return sqlite3_step(stmt);
}

// One transaction for every waiting write. On failure says which key (if one) and why.
bool PlayerStore::commitPending(std::string& failedKey, int& rc) {
    // Takes the write lock at once, so a file busy with another writer is normally noticed here,
    // before any key is written. pending_ is left unchanged throughout, which lets the whole batch
    // be tried again after a failure.
    rc = runFixed(db_, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return false;
    for (const auto& [key, p] : pending_) {
        rc = stepPending(key, p);
        if (rc != SQLITE_DONE) {
            failedKey = key;
            if (!sqlite3_get_autocommit(db_)) runFixed(db_, "ROLLBACK");
            return false;
        }
    }
    rc = runFixed(db_, "COMMIT");
    if (rc == SQLITE_OK) return true;
    // A COMMIT that fails, for example on a busy file, can leave the transaction open, and the
    // next BEGIN would then be refused.
    if (!sqlite3_get_autocommit(db_)) runFixed(db_, "ROLLBACK");
    return false;
}

// True means that nothing is waiting any more, not that all was saved: refused writes are logged
// and dropped. False means the writes are held or the file is busy, and they are all still there.
bool PlayerStore::flush() {
    if (pending_.empty() || holds_ > 0) return pending_.empty();
    if (!setInt_) {
        logOnce(LogLevel::error, "c", "progress store: write to a closed store");
        pending_.clear();
        return true;
    }
    // Each round either commits everything, stops on a busy file, or gives up one key, so the loop
    // ends. With three waiting writes of which one is refused, the second round commits the other
    // two.
    while (!pending_.empty()) {
        std::string failedKey;
        int rc = SQLITE_OK;
        if (commitPending(failedKey, rc)) {
            if (!warned_.empty())  // clean values now: their problems may be logged again
                for (const auto& [key, p] : pending_)
                    for (char kind : {'w', 'i', 't'}) warned_.erase(onceKey(kind, key));
            pending_.clear();
            busy_ = false;
            return true;
        }
        if (isBusyCode(rc)) {
            writeFailed(rc, failedKey);
            return false;
        }
        // A write the file refuses (full disk, size limit, I/O error) is dropped; the rest
        // are tried again.
        const std::string key = failedKey.empty() ? pending_.begin()->first : failedKey;
        // If BEGIN or COMMIT failed, no key is to blame and the first waiting one is taken, so
        // that the batch still shrinks.
        writeFailed(rc, key);
        pending_.erase(key);
    }
    return true;
}

void PlayerStore::writeFailed(int rc, const std::string& key) {
    const auto now = std::chrono::steady_clock::now();
    if (!isBusyCode(rc)) {
        logOnce(LogLevel::error, onceKey('w', key),
                fmt::format("progress store {}: could not save key {:?}: {}", name(), key,
                            describe(db_, rc)));
        return;
    }
    // Marks the start of a busy spell; later failures leave it alone until a commit ends the
    // spell. With tries 200 ms apart, the warning comes with the first failure at least 5 seconds
    // after this moment.
    if (!busy_) busySince_ = now;
    busy_ = true;
    nextRetry_ = now + kRetryEvery;
    if (now - busySince_ >= kBusyWarnAfter)
        logOnce(LogLevel::warn, "busy",
                fmt::format("progress store {}: busy ({}); {} writes kept in memory and tried "
                            "again",
                            name(), describe(db_, rc), pending_.size()));
}

void PlayerStore::setInt(std::string_view key, int32_t v) {
    queue(key, Pending{Pending::Kind::setInt, v, 0, {}});
}

void PlayerStore::setString(std::string_view key, std::string_view v) {
    queue(key, Pending{Pending::Kind::setText, 0, 0, std::string(v)});
}

int32_t PlayerStore::addInt(std::string_view key, int32_t delta, int32_t def) {
    queue(key, Pending{Pending::Kind::addInt, def, delta, {}});
    // Read back after queueing, so the result is right whether the addition has been committed
    // already or still waits.
    return getInt(key, def);
}

// Runs at once, even while writes are held, and is not tried again if it fails. Waiting writes are
// dropped first, or the next flush would bring their keys back into the emptied table.
void PlayerStore::clear() {
    warned_.clear();
    pending_.clear();
    if (!clear_) {
        logOnce(LogLevel::error, "c", "progress store: write to a closed store");
        return;
    }
    ResetOnExit reset{clear_};
    int rc = sqlite3_step(clear_);
    if (rc != SQLITE_DONE) {
        if (!sqlite3_get_autocommit(db_)) runFixed(db_, "ROLLBACK");
        log::error("progress store {}: could not clear: {}", name(), describe(db_, rc));
    }
}

}  // namespace hp
