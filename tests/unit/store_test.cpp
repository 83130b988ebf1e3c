// Progress store (engine/store): values, durability across processes and SIGKILL, recovery
// from corrupt files, tampered values, unusable paths.
#include "engine/store/store.hpp"

#include "engine/core/log.hpp"
#include "temp_dir.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using hp::PlayerStore;

namespace {

// ---- child mode: the test binary re-executed as a second process ------------------------
// HP_STORE_CHILD_OP=set|get|gettext, HP_STORE_CHILD_FILE, HP_STORE_CHILD_KEY,
// HP_STORE_CHILD_VALUE. Runs before main() and never returns into the test runner.
[[maybe_unused]] const bool kChildMode = [] {
    // A static initializer runs before main(), so this check decides whether the process is a
    // helper or a normal test run. Without the variable the lambda returns false and GoogleTest
    // starts as usual.
    const char* op = std::getenv("HP_STORE_CHILD_OP");
    if (!op) return false;
    const char* file = std::getenv("HP_STORE_CHILD_FILE");
    const char* key = std::getenv("HP_STORE_CHILD_KEY");
    const char* value = std::getenv("HP_STORE_CHILD_VALUE");
    // The helper's exit codes tell the parent what went wrong: 90 for a missing file or key, 91
    // for a store that fell back to memory, 92 for an unknown operation, and 93 for a failed exec
    // in runChild.
    if (!file || !key) _exit(90);
    hp::log::setLevel(hp::LogLevel::off);
    PlayerStore store = PlayerStore::open(file);
    // An in-memory store would accept a "set" and exit with 0 although nothing reached the file,
    // so the helper stops here instead.
    if (store.inMemory()) _exit(91);
    std::string op_ = op;
    if (op_ == "set") {
        // One "set" writes two keys: with key FromChild and value "77", the int 77 goes under
        // FromChild and the text "77" under FromChild.text. The parent can then check both kinds
        // after a single run.
        store.setInt(key, std::atoi(value ? value : "0"));
        store.setString(std::string(key) + ".text", value ? value : "");
        // Leave without closing the connection (no destructors): the WAL is not checkpointed.
        _exit(0);
    }
    if (op_ == "get" || op_ == "gettext") {
        std::string out = op_ == "get" ? std::to_string(store.getInt(key, -12345))
                                       : store.getString(key, "<none>");
        (void)!::write(1, out.data(), out.size());
        _exit(0);
    }
    _exit(92);
}();

// exitCode stays -1 when no child could be started because pipe() failed. Otherwise it holds the
// exit status, and out holds all that the child wrote to its standard output.
struct ChildResult {
    int exitCode = -1;
    std::string out;
};

// fork + exec of this test binary in child mode.
ChildResult runChild(const std::string& op, const fs::path& file, const std::string& key,
                     const std::string& value = "") {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    // In the child, standard output becomes the write end of the pipe. Both original descriptors
    // are closed afterwards, so descriptor 1 is the one write end left in this process and its
    // exit ends the stream.
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        // The variables are set after the fork, so they change the child's environment alone. Set
        // in the parent, they would still be there for later tests and for processes started by
        // them.
        setenv("HP_STORE_CHILD_OP", op.c_str(), 1);
        setenv("HP_STORE_CHILD_FILE", file.c_str(), 1);
        setenv("HP_STORE_CHILD_KEY", key.c_str(), 1);
        setenv("HP_STORE_CHILD_VALUE", value.c_str(), 1);
        // /proc/self/exe is the running test binary. Going through exec gives a process that
        // shares no SQLite state with the parent, and the variables above send it into kChildMode
        // before main().
        execl("/proc/self/exe", "store_child", static_cast<char*>(nullptr));
        _exit(93);
    }
    // The parent has to drop its own write end. While it stays open, the read loop below never
    // sees end of file and hangs after the child has exited.
    close(fds[1]);
    ChildResult r;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    // The status is collected after the output has been drained. Waiting first could deadlock: a
    // child blocked on a full pipe does not exit, and the parent would not be reading.
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// Waits for a forked child and returns its exit code (128+signal if killed).
int waitChild(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by SIGKILL gives 128 + 9 = 137, above the codes the forked children in these
    // tests pass to _exit, so a kill can't be mistaken for one of them.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

using hp::test::TempDir;

// The result is sorted so that a main file comes before its companions: "x.corrupt-1" is a prefix
// of "x.corrupt-1-wal" and sorts first. The garbage file test relies on this when it takes element
// 0. A folder that can't be read gives an empty list, because the iterator reports through ec
// instead of throwing.
std::vector<fs::path> corruptFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos)
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The moved-aside main files (not their -wal/-shm/-journal companions).
std::vector<fs::path> corruptMains(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& p : corruptFiles(dir)) {
        std::string n = p.string();
        // The length test comes first because n.size() - s.size() is unsigned and would wrap
        // around for a name shorter than the suffix.
        auto endsWith = [&](std::string_view s) {
            return n.size() >= s.size() && n.compare(n.size() - s.size(), s.size(), s) == 0;
        };
        if (!endsWith("-wal") && !endsWith("-shm") && !endsWith("-journal")) out.push_back(p);
    }
    return out;
}

// Binary mode keeps the bytes exact for the before and after comparisons. A file that can't be
// opened reads as an empty string, which walCommits takes as zero commits.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The stream is closed when the function returns, so the bytes are visible to a store opened on
// the next line. Existing content is replaced.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs SQL directly on a file, bypassing the store (to build or tamper with files).
void rawExec(const fs::path& file, const std::string& sql) {
    // The ASSERT lines return from this helper, not from the test that called it. A failed
    // statement is recorded as a fatal failure, but the calling test goes on to its next line.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // The message is copied before sqlite3_free releases it, and the connection is closed before
    // the result is asserted, so a failing statement doesn't leave a second connection on the
    // file.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// Gives the first column of the first row as text. A failed open, a bad statement, no row and a
// NULL value all give an empty string, so callers compare with an expected text that is not empty.
std::string rawQuery(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            // SQLite owns this text and invalidates it in sqlite3_finalize, so it has to be copied
            // into out first.
            const unsigned char* t = sqlite3_column_text(st, 0);
            out = t ? reinterpret_cast<const char*>(t) : "";
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Counts lines, not occurrences: a line that holds the text twice adds one. Tests use it to prove
// that a problem is logged once and not once per read.
size_t countContaining(const hp::log::Capture& cap, std::string_view text) {
    size_t n = 0;
    for (auto& l : cap.lines())
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace

// ---- values -------------------------------------------------------------------------------

TEST(PlayerStore, MemoryStoreValuesAndDefaults) {
    PlayerStore s = PlayerStore::memory();
    EXPECT_TRUE(s.inMemory());
    EXPECT_TRUE(s.path().empty());
    // A missing key reads as the caller's default, and the read does not create it: hasKey for the
    // same name is still false below.
    EXPECT_EQ(s.getInt("missing", 7), 7);
    EXPECT_EQ(s.getString("missing"), "");
    EXPECT_EQ(s.getString("missing", "dflt"), "dflt");
    EXPECT_FALSE(s.hasKey("missing"));

    s.setInt("Level", 3);
    EXPECT_TRUE(s.hasKey("Level"));
    EXPECT_EQ(s.getInt("Level", 0), 3);
    s.setInt("Level", -42);
    EXPECT_EQ(s.getInt("Level", 0), -42);
    EXPECT_FALSE(s.hasKey("level")) << "keys are case-sensitive";

    s.setString("Name", "driver one");
    EXPECT_EQ(s.getString("Name"), "driver one");
    // A key holding an empty text is present, so the read must give that text and not the default.
    // Telling the two apart by testing for an empty result would fail here.
    s.setString("Empty", "");
    EXPECT_TRUE(s.hasKey("Empty"));
    EXPECT_EQ(s.getString("Empty", "dflt"), "");

    // Both ends of the 32-bit range have to come back unchanged, so no value inside it can serve
    // as a marker for "missing".
    s.setInt("min", std::numeric_limits<int32_t>::min());
    s.setInt("max", std::numeric_limits<int32_t>::max());
    EXPECT_EQ(s.getInt("min", 0), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(s.getInt("max", 0), std::numeric_limits<int32_t>::max());

    // clear removes int and text keys alike and leaves the store open for writing, as the write of
    // Level afterwards shows.
    s.clear();
    EXPECT_FALSE(s.hasKey("Level"));
    EXPECT_FALSE(s.hasKey("Name"));
    EXPECT_EQ(s.getInt("Level", 5), 5);
    s.setInt("Level", 1);  // usable after clear
    EXPECT_EQ(s.getInt("Level", 0), 1);
}

TEST(PlayerStore, IntAndTextShareOneKeySpace) {
    PlayerStore s = PlayerStore::memory();
    hp::log::Capture cap;
    s.setInt("k", 12);
    // Asking for the other kind is treated like a missing key: the default comes back, and the
    // capture must stay empty to the end of the test. hasKey ignores the kind and stays true.
    EXPECT_EQ(s.getString("k", "dflt"), "dflt") << "an int key has no text";
    s.setString("k", "twelve");
    EXPECT_EQ(s.getString("k"), "twelve");
    EXPECT_EQ(s.getInt("k", -1), -1) << "setString replaced the int";
    EXPECT_TRUE(s.hasKey("k"));
    // Each write replaces the whole entry and not just its own column. After 12, "twelve" and 13,
    // the key holds the int 13 and no trace of the text.
    s.setInt("k", 13);
    EXPECT_EQ(s.getInt("k", -1), 13);
    EXPECT_EQ(s.getString("k", "dflt"), "dflt") << "setInt replaced the text";
    EXPECT_TRUE(cap.lines().empty()) << "a key of the other kind is not a problem to log";
}

TEST(PlayerStore, KeysAndValuesAreStoredVerbatim) {
    TempDir dir;
    const fs::path file = dir / "progress.db";
    // The keys mix SQL quotes and statement fragments, format placeholders, spaces, control
    // characters and non-ASCII text, all of which must pass through as plain data. The key with a
    // NUL is built with an explicit length of 10 (3 + 1 + 6), since a bare literal would stop at
    // the NUL.
    const std::vector<std::string> keys = {
        "plain",
        "it's",
        "\"double\"",
        "'; DROP TABLE progress; --",
        "Robert'); DELETE FROM progress WHERE ('1'='1",
        "key = ?1 OR 1=1",
        "%s %d {} {:?}",
        "",
        " spaced key ",
        "unicode: Straße ドライバー 🚗",
        std::string("nul\0inside", 10),
        "line\nbreak\ttab",
    };
    {
        // This store is closed at the end of the block, so the checks below read what reached the
        // file through a second connection.
        PlayerStore s = PlayerStore::open(file);
        ASSERT_FALSE(s.inMemory());
        for (size_t i = 0; i < keys.size(); ++i) {
            // The value depends on the index (-3, 4, 11 and so on), so two keys that were mixed up
            // or merged would show a wrong number.
            s.setInt(keys[i] + "#int", static_cast<int32_t>(i) * 7 - 3);
            s.setString(keys[i] + "#text", keys[i]);  // the text is the key itself
        }
    }
    PlayerStore s = PlayerStore::open(file);
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i]);
        EXPECT_EQ(s.getInt(keys[i] + "#int", 999), static_cast<int32_t>(i) * 7 - 3);
        EXPECT_EQ(s.getString(keys[i] + "#text", "<none>"), keys[i]);
    }
    // If the key were cut at its NUL, "nul\0inside#int" would have been saved as "nul". Its
    // absence proves that the full length was bound.
    EXPECT_FALSE(s.hasKey("nul")) << "the key runs past the NUL";
    // Twelve keys with two suffixes make 24 rows. A smaller count would mean merged keys or rows
    // removed by one of the SQL fragments.
    EXPECT_EQ(rawQuery(file, "SELECT count(*) FROM progress"), std::to_string(2 * keys.size()));
}

// ---- durability ---------------------------------------------------------------------------

TEST(PlayerStore, ValuesSurviveReopening) {
    TempDir dir;
    // Neither folder exists yet, so opening the store has to create both before SQLite can create
    // the file.
    const fs::path file = dir / "deep" / "er" / "progress.db";
    {
        PlayerStore s = PlayerStore::open(file);
        EXPECT_FALSE(s.inMemory());
        EXPECT_EQ(s.path(), file);
        s.setInt("TotalCoins", 1250);
        s.setInt("Unlocked", 5);
        s.setString("Player", "Ana");
    }
    EXPECT_TRUE(fs::exists(file)) << "parent folders are created";
    PlayerStore s = PlayerStore::open(file);
    EXPECT_EQ(s.getInt("TotalCoins", 0), 1250);
    EXPECT_EQ(s.getInt("Unlocked", 0), 5);
    EXPECT_EQ(s.getString("Player"), "Ana");
    EXPECT_TRUE(corruptFiles(file.parent_path()).empty());
    // WAL mode is recorded in the database file itself, so a separate raw connection reports it as
    // well.
    EXPECT_EQ(rawQuery(file, "PRAGMA journal_mode"), "wal");
}

TEST(PlayerStore, MoveKeepsTheConnection) {
    TempDir dir;
    PlayerStore a = PlayerStore::open(dir / "p.db");
    a.setInt("x", 1);
    // The connection goes from a to b, and then by assignment over the open memory store c. Each
    // new owner must see the value already written and keep the path.
    PlayerStore b = std::move(a);
    EXPECT_EQ(b.getInt("x", 0), 1);
    EXPECT_EQ(b.path(), dir / "p.db");
    PlayerStore c = PlayerStore::memory();
    c = std::move(b);
    c.setInt("x", 2);
    EXPECT_EQ(c.getInt("x", 0), 2);
    hp::log::Capture cap;
    // A moved-from store is inert, not a crash.
    EXPECT_EQ(a.getInt("x", 9), 9);  // NOLINT(bugprone-use-after-move)
    a.setInt("x", 3);                // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(b.hasKey("x"));     // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(cap.contains("closed store"));
    // The value is still 2, so the write of 3 through the moved-from a did not reach the
    // connection that c now owns.
    EXPECT_EQ(c.getInt("x", 0), 2);
}

TEST(PlayerStore, ValuesAreSharedWithAnotherProcess) {
    TempDir dir;
    const fs::path file = dir / "progress.db";

    // A process that writes and dies without closing: its writes are there.
    ChildResult w = runChild("set", file, "FromChild", "77");
    ASSERT_EQ(w.exitCode, 0);
    {
        // The child left through _exit with its connection open, so its writes may still be in the
        // WAL alone. A new connection has to pick them up from there.
        PlayerStore s = PlayerStore::open(file);
        EXPECT_EQ(s.getInt("FromChild", 0), 77);
        EXPECT_EQ(s.getString("FromChild.text"), "77");
    }

    // While this process keeps the store open, another one sees its writes at once and
    // this one sees the other's.
    PlayerStore s = PlayerStore::open(file);
    s.setInt("FromParent", 31);
    s.setString("ParentName", "it's \"me\"");
    ChildResult r = runChild("get", file, "FromParent");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "31");
    r = runChild("gettext", file, "ParentName");
    EXPECT_EQ(r.out, "it's \"me\"");
    // The child overwrites 77 with 78 while s stays open. A store that answered from values it had
    // loaded when opening would still return 77 here.
    w = runChild("set", file, "FromChild", "78");
    ASSERT_EQ(w.exitCode, 0);
    EXPECT_EQ(s.getInt("FromChild", 0), 78);
}

// A child writes as fast as it can and reports every write that returned; it is killed with
// SIGKILL at a random moment. Every reported write must be in the file, which must open
// cleanly (not moved aside).
TEST(PlayerStore, WritesThatReturnedSurviveSigkill) {
    TempDir dir;
    const fs::path file = dir / "progress.db";
    // The fixed seed repeats the same kill counts and delays in each run. Where the kill lands
    // inside a write still depends on scheduling.
    std::mt19937 rng(20240611);
    constexpr int kRounds = 6;
    size_t totalReported = 0;
    std::vector<size_t> reportedByRound;
    // The rounds share one file, so each new child also opens what the previous kill left behind.
    // The key prefix, such as "r2.", keeps their values apart.
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            hp::log::setLevel(hp::LogLevel::off);
            PlayerStore s = PlayerStore::open(file);
            if (s.inMemory()) _exit(3);
            const std::string prefix = "r" + std::to_string(round) + ".";
            // The loop has no end condition: the child writes until it is killed, or leaves with
            // code 4 if a report can't be sent.
            for (int32_t i = 0;; ++i) {
                s.setInt(prefix + "k" + std::to_string(i), i);  // a new key
                s.setInt(prefix + "counter", i);                // an overwritten key
                if (i % 3 == 0)
                    s.setString(prefix + "t" + std::to_string(i), std::string(300, 'x'));
                // The index is reported after the writes for it have returned, so a report is a
                // promise that they are in the file. Four bytes are far below PIPE_BUF, so the
                // pipe takes each report whole.
                if (::write(fds[1], &i, sizeof i) != sizeof i) _exit(4);
            }
        }
        // Without this close the drain loop after the kill would wait forever, because the parent
        // itself would still hold a write end.
        close(fds[1]);
        // Let it make a seeded number of writes (reading reports so the pipe never fills), then
        // kill it a moment later: a slow, busy disk makes the test slower, not weaker.
        const size_t killAfter = std::uniform_int_distribution<size_t>(20, 60)(rng);
        // The deadline bounds the wait when a child writes too slowly or not at all. The round
        // then goes on with fewer reports, and the total at the end shows whether enough was
        // tested.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string bytes;
        char buf[4096];
        while (bytes.size() / sizeof(int32_t) < killAfter &&
               std::chrono::steady_clock::now() < giveUp) {
            pollfd p{fds[0], POLLIN, 0};
            // The 5 ms timeout returns control to the loop condition, so the deadline is noticed
            // even when the child sends nothing.
            if (poll(&p, 1, 5) > 0) {
                ssize_t n = read(fds[0], buf, sizeof buf);
                // End of file here means that the child exited by itself. The loop stops, and the
                // later check for 128 + SIGKILL reports it.
                if (n <= 0) break;
                bytes.append(buf, static_cast<size_t>(n));
            }
        }
        // A pause of up to 2 ms moves the kill away from the moment a report arrives, so it can
        // land at different points of the next writes.
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(rng)));
        kill(pid, SIGKILL);
        // Bytes already in the pipe outlive the writer. They are read after the kill because those
        // reports also stand for writes that returned.
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        EXPECT_EQ(waitChild(pid), 128 + SIGKILL);

        // With 160 bytes received, 40 indexes were reported, numbered 0 to 39. The loop below
        // checks that numbering and the values of each one.
        const size_t reported = bytes.size() / sizeof(int32_t);
        totalReported += reported;
        reportedByRound.push_back(reported);
        hp::log::Capture cap;
        PlayerStore s = PlayerStore::open(file);
        ASSERT_FALSE(s.inMemory());
        EXPECT_TRUE(corruptFiles(dir.path()).empty()) << "the file was moved aside";
        EXPECT_FALSE(cap.contains("corrupt"));
        const std::string prefix = "r" + std::to_string(round) + ".";
        int missing = 0;
        for (size_t j = 0; j < reported; ++j) {
            int32_t i;
            std::memcpy(&i, bytes.data() + j * sizeof i, sizeof i);
            ASSERT_EQ(i, static_cast<int32_t>(j)) << "reports arrive in order";
            if (s.getInt(prefix + "k" + std::to_string(i), -1) != i) ++missing;
            if (i % 3 == 0 &&
                s.getString(prefix + "t" + std::to_string(i)) != std::string(300, 'x'))
                ++missing;
        }
        EXPECT_EQ(missing, 0) << "of " << reported << " reported writes";
        if (reported > 0) {
            // The last reported index is reported - 1, and the counter was written before that
            // report. It may be higher, since the child can be killed after a write and before
            // reporting it.
            EXPECT_GE(s.getInt(prefix + "counter", -1), static_cast<int32_t>(reported) - 1);
        }
        // quick_check looks at the structure of the database, which the value checks above would
        // miss in pages they don't read.
        EXPECT_EQ(rawQuery(file, "PRAGMA quick_check"), "ok");
        // Earlier rounds are still there (a child killed before its first write left none).
        for (int r = 0; r < round; ++r) {
            // A round without a report proves nothing about its k0, so there is nothing to expect
            // of it.
            if (reportedByRound[size_t(r)] == 0) continue;
            EXPECT_EQ(s.getInt("r" + std::to_string(r) + ".k0", -1), 0) << "round " << r;
        }
    }
    // Each round waits for at least 20 reports, so six rounds give 120 or more unless the deadline
    // cut them short.
    EXPECT_GT(totalReported, 100u) << "the children hardly wrote anything: nothing was tested";
}

// Two processes writing at the same time wait for each other (busy timeout) and lose nothing.
TEST(PlayerStore, ConcurrentWritersFromTwoProcesses) {
    TempDir dir;
    const fs::path file = dir / "progress.db";
    { PlayerStore s = PlayerStore::open(file); }  // create it once, then no connection here
    constexpr int kWrites = 300;
    pid_t pids[2];
    for (int c = 0; c < 2; ++c) {
        // No store is open in the parent at this point. An SQLite connection must not be carried
        // across a fork, so each child opens its own.
        pids[c] = fork();
        ASSERT_GE(pids[c], 0);
        if (pids[c] == 0) {
            hp::log::Capture cap;
            hp::log::setLevel(hp::LogLevel::off);
            {
                PlayerStore s = PlayerStore::open(file);
                if (s.inMemory()) _exit(2);
                // Each child writes its own keys, such as c0.17, and both fight over "shared". The
                // read of the other child's key mixes reads into the contention; its result
                // doesn't matter, as that key may not exist yet.
                for (int i = 0; i < kWrites; ++i) {
                    s.setInt("c" + std::to_string(c) + "." + std::to_string(i), i);
                    s.setInt("shared", c * 100000 + i);
                    (void)s.getInt("c" + std::to_string(1 - c) + "." + std::to_string(i), 0);
                }
            }  // closing saves what the other writer's lock kept back
            for (auto& l : cap.lines()) std::fprintf(stderr, "child %d log: %s\n", c, l.c_str());
            // A single captured line makes the child exit with 1, so waiting for the other writer
            // has to pass without a logged problem. The lines are printed first because they are
            // lost with the process.
            _exit(cap.lines().empty() ? 0 : 1);
        }
    }
    EXPECT_EQ(waitChild(pids[0]), 0) << "child 0 logged a problem";
    EXPECT_EQ(waitChild(pids[1]), 0) << "child 1 logged a problem";
    PlayerStore s = PlayerStore::open(file);
    int missing = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kWrites; ++i)
            if (s.getInt("c" + std::to_string(c) + "." + std::to_string(i), -1) != i) ++missing;
    EXPECT_EQ(missing, 0);
    int32_t shared = s.getInt("shared", -1);
    // The last write of one of the children must win: 299 from child 0 or 100299 from child 1. Any
    // other value means that a later write was lost.
    EXPECT_TRUE(shared == kWrites - 1 || shared == 100000 + kWrites - 1) << shared;
}

// ---- corrupt files ------------------------------------------------------------------------

TEST(PlayerStore, GarbageFileIsMovedAsideAndStoreStartsFresh) {
    TempDir dir;
    const fs::path file = dir / "progress.db";
    std::string garbage = "This is not a SQLite database, it is a shopping list.\n";
    // This adds 200 bytes computed from the index (11, 48, 85 and so on), many of them not
    // printable. They are the same in each run, so the moved file can be compared byte for byte.
    for (int i = 0; i < 200; ++i) garbage += static_cast<char>((i * 37 + 11) & 0xff);
    writeFile(file, garbage);
    // A WAL from the old file must not stay beside the new database under the same name, so it has
    // to move together with the main file.
    writeFile(dir / "progress.db-wal", "stale wal");

    hp::log::Capture cap;
    {
        PlayerStore s = PlayerStore::open(file);
        ASSERT_FALSE(s.inMemory());
        EXPECT_EQ(s.path(), file);
        EXPECT_FALSE(s.hasKey("anything"));
        EXPECT_EQ(s.getInt("Level", 4), 4);
        s.setInt("Level", 2);
        EXPECT_EQ(s.getInt("Level", 0), 2);
    }
    auto moved = corruptFiles(dir.path());
    ASSERT_GE(moved.size(), 2u);  // the file and its -wal companion (and a -shm, perhaps)
    // The list is sorted, so the first entry is the main file. The other names must be this one
    // plus a suffix, which proves that all of them got the same stamp.
    const fs::path aside = moved[0];
    EXPECT_EQ(readFile(aside), garbage) << "the original bytes are kept";
    EXPECT_EQ(readFile(aside.string() + "-wal"), "stale wal") << "its WAL moved along, as found";
    for (auto& m : moved) {
        std::string n = m.string();
        EXPECT_TRUE(n == aside.string() || n == aside.string() + "-wal" ||
                    n == aside.string() + "-shm")
            << n;
    }
    EXPECT_EQ(aside.filename().string().rfind("progress.db.corrupt-", 0), 0u);
    // What follows the prefix is the time of the move in seconds since the epoch. It must consist
    // of digits alone and lie within 60 seconds of the current time.
    const std::string stamp = aside.filename().string().substr(std::strlen("progress.db.corrupt-"));
    EXPECT_FALSE(stamp.empty());
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
    auto now = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
    EXPECT_LE(std::llabs(std::stoll(stamp) - now), 60);

    // Moving the database and its companions must give one log line in total, not one per file.
    EXPECT_EQ(countContaining(cap, "corrupt"), 1u);
    bool named = false;
    for (auto& l : cap.lines())
        named = named || (l.find(file.string()) != std::string::npos &&
                          l.find(aside.string()) != std::string::npos);
    EXPECT_TRUE(named) << "one line names the file and where it went";

    // The fresh store persisted and is not moved aside again.
    cap.clear();
    PlayerStore s = PlayerStore::open(file);
    EXPECT_EQ(s.getInt("Level", 0), 2);
    // The count has not changed, so the second opening accepted the fresh file and moved nothing.
    EXPECT_EQ(corruptFiles(dir.path()).size(), moved.size());
    EXPECT_TRUE(cap.lines().empty());
}

TEST(PlayerStore, TruncatedDatabaseIsMovedAside) {
    TempDir dir;
    const fs::path good = dir / "good.db";
    {
        PlayerStore s = PlayerStore::open(good);
        // 400 texts of 200 bytes are 80,000 bytes, more than the 65,536 required below, so the
        // database has enough pages for the different cuts.
        for (int i = 0; i < 400; ++i)
            s.setString("key" + std::to_string(i),
                        std::string(200, static_cast<char>('a' + i % 26)));
    }
    const std::string full = readFile(good);
    ASSERT_GT(full.size(), 16u * 4096u);
    // A WAL left here could hold pages that are not in the main file yet, and the copies cut from
    // it would then not start from a complete database.
    ASSERT_FALSE(fs::exists(dir / "good.db-wal")) << "closing checkpoints the WAL";

    // The cuts fall at different places: 50 inside SQLite's 100-byte header, 1000 inside the first
    // 4096 bytes, 4096 right after them, 5296 inside the next 4096, then half the file, and
    // finally all but the last 4096 bytes.
    for (size_t size : {size_t{50}, size_t{1000}, size_t{4096}, size_t{4096 + 1200},
                        full.size() / 2, full.size() - 4096}) {
        SCOPED_TRACE("truncated to " + std::to_string(size));
        // Each size gets its own folder, so exactly one moved main file is expected no matter how
        // many cases ran before.
        TempDir d;
        const fs::path file = d / "progress.db";
        writeFile(file, full.substr(0, size));
        hp::log::Capture cap;
        PlayerStore s = PlayerStore::open(file);
        ASSERT_FALSE(s.inMemory());
        auto moved = corruptMains(d.path());
        ASSERT_EQ(moved.size(), 1u);
        // The moved file still has the truncated length, so it was put aside as found, without
        // repair or padding.
        EXPECT_EQ(fs::file_size(moved[0]), size);
        EXPECT_TRUE(cap.contains("corrupt"));
        EXPECT_TRUE(cap.contains(moved[0].string()));
        EXPECT_FALSE(s.hasKey("key1"));
        s.setInt("fresh", 1);
        EXPECT_EQ(s.getInt("fresh", 0), 1);
    }
}

TEST(PlayerStore, WrongSchemaCountsAsCorrupt) {
    // Each case is a valid SQLite file, so an integrity check alone would accept it. The view
    // offers the right column names without being a table, and the last case has the right table
    // but another program's application_id.
    struct Case {
        const char* name;
        const char* sql;
    } cases[] = {
        {"other columns", "CREATE TABLE progress(key TEXT PRIMARY KEY, value BLOB);"},
        {"missing column", "CREATE TABLE progress(key TEXT PRIMARY KEY, int_value INTEGER);"},
        {"no primary key", "CREATE TABLE progress(key TEXT, int_value INTEGER, text_value TEXT);"},
        {"another app's file", "CREATE TABLE users(id INTEGER PRIMARY KEY, name TEXT);"},
        {"a view",
         "CREATE TABLE t(key, int_value, text_value);"
         "CREATE VIEW progress AS SELECT * FROM t;"},
        {"foreign application id",
         "CREATE TABLE progress(key TEXT PRIMARY KEY, int_value INTEGER, text_value TEXT);"
         "PRAGMA application_id = 1234;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const fs::path file = d / "progress.db";
        rawExec(file, c.sql);
        hp::log::Capture cap;
        PlayerStore s = PlayerStore::open(file);
        EXPECT_FALSE(s.inMemory());
        EXPECT_EQ(corruptMains(d.path()).size(), 1u);
        EXPECT_TRUE(cap.contains("corrupt"));
        // After the move the store must work on a new file with the proper table, so a write has
        // to succeed and read back.
        s.setString("k", "v");
        EXPECT_EQ(s.getString("k"), "v");
    }
}

TEST(PlayerStore, EmptyFileOrHandMadeTableIsAccepted) {
    TempDir d;
    const fs::path empty = d / "empty.db";
    writeFile(empty, "");
    const fs::path hand = d / "hand.db";
    // This table has the expected columns but no application_id was set, so the store has to
    // accept the unset id while it rejects a foreign one such as 1234.
    rawExec(hand,
            "CREATE TABLE progress(key TEXT PRIMARY KEY, int_value INTEGER, text_value TEXT);"
            "INSERT INTO progress VALUES('Level', 9, NULL), ('Name', NULL, 'x');");
    hp::log::Capture cap;
    PlayerStore a = PlayerStore::open(empty);
    EXPECT_FALSE(a.inMemory());
    a.setInt("k", 1);
    EXPECT_EQ(a.getInt("k", 0), 1);
    PlayerStore b = PlayerStore::open(hand);
    EXPECT_EQ(b.getInt("Level", 0), 9);
    EXPECT_EQ(b.getString("Name"), "x");
    EXPECT_TRUE(corruptFiles(d.path()).empty());
    EXPECT_TRUE(cap.lines().empty());
}

// ---- tampered values ----------------------------------------------------------------------

TEST(PlayerStore, TamperedValuesReadAsDefaultWithOneLogLine) {
    TempDir d;
    const fs::path file = d / "progress.db";
    {
        PlayerStore s = PlayerStore::open(file);
        s.setInt("ok", 5);
    }
    // SQLite column types are affinities, not checks: the INTEGER column keeps 'abc', 1.5 and a
    // blob as they are. That is how rows the store would not write itself can get into a valid
    // table.
    rawExec(file,
            "INSERT INTO progress VALUES"
            "('big', 1099511627776, NULL),"  // 2^40
            "('small', -8589934592, NULL),"  // -2^33
            "('edge', 2147483648, NULL),"    // INT32_MAX + 1
            "('word', 'abc', NULL),"         // text in the int column
            "('real', 1.5, NULL),"
            "('blob', x'0102', NULL),"
            "('textblob', NULL, x'00ff'),"  // blob in the text column
            "('textreal', NULL, 2.5),"      // TEXT affinity stores '2.5'
            "('both', 4, 'four');");
    hp::log::Capture cap;
    PlayerStore s = PlayerStore::open(file);
    ASSERT_FALSE(s.inMemory());
    EXPECT_TRUE(corruptFiles(d.path()).empty()) << "odd values are not a corrupt file";
    EXPECT_EQ(s.getInt("ok", 0), 5);
    // The key counts as present although its value can't be used, and both reads give the default.
    // The key is searched with its quotes, so that "blob" does not also match "textblob".
    for (const char* key : {"big", "small", "edge", "word", "real", "blob"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(s.hasKey(key));
        EXPECT_EQ(s.getInt(key, -7), -7);
        EXPECT_EQ(s.getInt(key, -7), -7);
        EXPECT_EQ(countContaining(cap, std::string("\"") + key + "\""), 1u)
            << "one line per key, not one per read";
    }
    EXPECT_TRUE(cap.contains("1099511627776"));
    EXPECT_EQ(s.getString("textblob", "dflt"), "dflt");
    EXPECT_EQ(countContaining(cap, "\"textblob\""), 1u);
    EXPECT_EQ(s.getString("textreal"), "2.5");
    // Reads look at the column of the kind they were asked for, so a row with both columns filled
    // answers both calls.
    EXPECT_EQ(s.getInt("both", 0), 4);
    EXPECT_EQ(s.getString("both"), "four");

    // Writing a clean value repairs the key.
    s.setInt("big", 12);
    EXPECT_EQ(s.getInt("big", 0), 12);
    // setInt has to replace the whole row here too. The bad 2^40 value is gone and no text has
    // appeared beside the new int.
    EXPECT_EQ(s.getString("big", "none"), "none");
}

// ---- unusable paths and failing writes ----------------------------------------------------

TEST(PlayerStore, UnopenablePathsFallBackToMemory) {
    TempDir d;
    writeFile(d / "file", "i am a file");
    fs::create_directories(d / "folder.db");
    writeFile(d / "folder.db" / "keep", "x");
    // Three different obstacles: a regular file where a parent folder would have to be, a folder
    // where the database file should be, and a default-constructed path.
    const fs::path paths[] = {d / "file" / "sub" / "progress.db", d / "folder.db", fs::path()};
    for (const fs::path& p : paths) {
        SCOPED_TRACE(p.string());
        hp::log::Capture cap;
        PlayerStore s = PlayerStore::open(p);
        EXPECT_TRUE(s.inMemory());
        EXPECT_TRUE(s.path().empty());
        // The fallback must give one line in total, not one for each failed step on the way to it.
        EXPECT_EQ(cap.lines().size(), 1u);
        EXPECT_TRUE(cap.contains("in-memory"));
        s.setInt("Level", 3);
        EXPECT_EQ(s.getInt("Level", 0), 3);
    }
    // The fallback must leave what it found alone: the file keeps its text, and the folder keeps
    // its place and its content.
    EXPECT_EQ(readFile(d / "file"), "i am a file");
    EXPECT_TRUE(fs::is_directory(d / "folder.db")) << "a folder is not moved aside";
    EXPECT_TRUE(fs::exists(d / "folder.db" / "keep"));
    EXPECT_TRUE(corruptFiles(d.path()).empty());
}

// The file and its folder are not writable for the process (root drops to nobody for this).
// The store keeps the player's values in memory, the file is untouched and nothing crashes.
TEST(PlayerStore, ReadOnlyFileFallsBackToAnInMemoryCopy) {
    TempDir d;
    // A child that has dropped to another user still has to enter and list this folder, so others
    // get read and execute but no write permission.
    fs::permissions(d.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    const fs::path file = d / "progress.db";
    {
        PlayerStore s = PlayerStore::open(file);
        s.setInt("Level", 6);
        s.setString("Name", "Ana");
    }
    // With no WAL left, the main file holds both values by itself, so the bytes read next are a
    // complete record to compare with afterwards.
    ASSERT_FALSE(fs::exists(d / "progress.db-wal"));
    const std::string before = readFile(file);

    // The user change can't be undone by the process that makes it, so it happens in a child and
    // ends with it.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (geteuid() == 0) {
            // Root ignores permission bits, so the child has to give up root. The group goes first
            // because the process may no longer change it once setuid has succeeded.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(50);
        } else {
            fs::permissions(file,
                            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            // Without write permission on the folder, the -wal and -shm files can't be created
            // there either.
            fs::permissions(d.path(), fs::perms::owner_read | fs::perms::owner_exec);
        }
        if (::access(file.c_str(), W_OK) == 0) _exit(51);  // the setup did not work
        // Each failed check sets its own bit, so one exit code can report several at once: 6 means
        // that neither Level nor Name was copied.
        int bad = 0;
        hp::log::Capture cap;
        {
            PlayerStore s = PlayerStore::open(file);
            if (!s.inMemory()) bad |= 1;
            if (s.getInt("Level", 0) != 6) bad |= 2;
            if (s.getString("Name") != "Ana") bad |= 4;
            // The copy must accept writes for the rest of the session, even though they end with
            // the process.
            s.setInt("Level", 7);
            if (s.getInt("Level", 0) != 7) bad |= 8;
            if (!cap.contains("not be saved")) bad |= 16;
            if (!corruptFiles(d.path()).empty()) bad |= 32;
        }
        for (auto& l : cap.lines()) std::fprintf(stderr, "child log: %s\n", l.c_str());
        _exit(bad);
    }
    EXPECT_EQ(waitChild(pid), 0)
        << "bits: 1 not in memory, 2/4 values not copied, 8 not writable, 16 no log line, "
           "32 moved aside, 50/51 setup";
    // A non-root child's permission changes stay on disk after it exits. The folder gets its write
    // permission back, without which its entries could not be removed.
    if (geteuid() != 0) fs::permissions(d.path(), fs::perms::owner_all);
    EXPECT_EQ(readFile(file), before) << "the file is untouched";
    PlayerStore s = PlayerStore::open(file);
    // The child set Level to 7 in its copy. Reading 6 here shows that this change stayed in
    // memory.
    EXPECT_EQ(s.getInt("Level", 0), 6);
}

// On a full disk (here: a file size limit of 0, so the -shm file cannot be sized) a valid file
// still gives its values, in an in-memory copy, as a read-only one does.
TEST(PlayerStore, FullDiskOpensAnInMemoryCopyOfTheFile) {
    TempDir d;
    const fs::path file = d / "progress.db";
    {
        PlayerStore s = PlayerStore::open(file);
        s.setInt("Level", 6);
        s.setString("Name", "Ana");
    }
    // No -shm file may be left from the first store, so that the child has to create one and runs
    // into the limit.
    ASSERT_FALSE(fs::exists(d / "progress.db-shm"));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Writing past the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write call fails with an error that the store can handle.
        signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are 0, so no regular file can grow. The limit belongs
        // to the child and doesn't affect later tests.
        rlimit lim{0, 0};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(61);
        int bad = 0;
        hp::log::Capture cap;
        {
            PlayerStore s = PlayerStore::open(file);
            if (!s.inMemory()) bad |= 1;
            if (s.getInt("Level", 0) != 6) bad |= 2;
            if (s.getString("Name") != "Ana") bad |= 4;
            if (!cap.contains("not be saved")) bad |= 8;
            if (!corruptFiles(d.path()).empty()) bad |= 16;
        }
        for (auto& l : cap.lines()) std::fprintf(stderr, "child log: %s\n", l.c_str());
        _exit(bad);
    }
    EXPECT_EQ(waitChild(pid), 0) << "bits: 1 not in memory, 2/4 values not copied, 8 no log "
                                    "line, 16 moved aside, 61 setup";
    PlayerStore s = PlayerStore::open(file);
    EXPECT_EQ(s.getInt("Level", 0), 6);
}

// A write that fails (here: the file size limit, as a full disk would) is logged with its key
// and dropped; the store and the file stay usable.
TEST(PlayerStore, FailingWritesAreLoggedNotThrown) {
    TempDir d;
    const fs::path file = d / "progress.db";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int bad = 0;
        hp::log::Capture cap;
        {
            // The store is opened and the first value saved before the limit is set, so this
            // covers a working file store whose later writes fail, unlike the previous test, where
            // opening itself meets the limit.
            PlayerStore s = PlayerStore::open(file);
            if (s.inMemory()) _exit(60);
            s.setInt("before", 1);
            signal(SIGXFSZ, SIG_IGN);
            // The limit is 262,144 bytes per file. The loop below offers 400 texts of 4000 bytes,
            // 1,600,000 in all, so one of them has to fail before it ends.
            rlimit lim{256 * 1024, 256 * 1024};
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(61);
            int failedAt = -1;
            for (int i = 0; i < 400 && failedAt < 0; ++i) {
                // The test detects a failed write by a new log line. failedAt then holds the index
                // of the first text that was not saved and ends the loop.
                size_t lines = cap.lines().size();
                s.setString("big" + std::to_string(i), std::string(4000, 'z'));
                if (cap.lines().size() > lines) failedAt = i;
            }
            if (failedAt < 0) bad |= 1;
            const std::string key = "big" + std::to_string(failedAt);
            if (!cap.contains("\"" + key + "\"")) bad |= 2;
            if (!cap.contains("could not save")) bad |= 2;
            // The failed text must not be readable either, or the game would see a value that is
            // gone at the next start.
            if (s.hasKey(key)) bad |= 4;
            if (s.getInt("before", 0) != 1) bad |= 8;
            // If the very first text was the one that failed, big0 was never saved, so its size is
            // checked for later failures alone.
            if (failedAt > 0 && s.getString("big0").size() != 4000) bad |= 8;
            s.setInt("small", 5);  // may or may not fit; must not crash
            for (auto& l : cap.lines()) std::fprintf(stderr, "child log: %s\n", l.c_str());
        }
        _exit(bad);
    }
    EXPECT_EQ(waitChild(pid), 0) << "bits: 1 no failure, 2 no log line with the key, "
                                    "4 failed write visible, 8 earlier values lost";
    hp::log::Capture cap;
    // The parent has no size limit, so this opening shows what the child left in the file: a valid
    // database with the values saved before the failure.
    PlayerStore s = PlayerStore::open(file);
    EXPECT_FALSE(s.inMemory());
    EXPECT_TRUE(corruptFiles(d.path()).empty());
    EXPECT_EQ(s.getInt("before", 0), 1);
    EXPECT_EQ(s.getString("big0").size(), 4000u);
    EXPECT_EQ(rawQuery(file, "PRAGMA quick_check"), "ok");
}

TEST(PlayerStore, DefaultPathFollowsXdg) {
    // The value is copied into a string because the pointer from getenv may become invalid once
    // setenv changes the same variable.
    auto saved = [](const char* n) -> std::optional<std::string> {
        const char* v = std::getenv(n);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    setenv("HOME", "/home/ana", 1);
    EXPECT_EQ(PlayerStore::defaultPath(), fs::path("/data/xdg/haulpark/progress.db"));
    // A relative XDG_DATA_HOME counts as not set, so the path is built from HOME, exactly as it is
    // after the unsetenv below.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(PlayerStore::defaultPath(), fs::path("/home/ana/.local/share/haulpark/progress.db"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(PlayerStore::defaultPath(), fs::path("/home/ana/.local/share/haulpark/progress.db"));
    unsetenv("HOME");
    // With both variables gone, the test fixes the file name alone and leaves the folder open.
    EXPECT_EQ(PlayerStore::defaultPath().filename(), "progress.db");
    // Both variables are unset at this point, so one that was absent before the test stays absent
    // and needs no extra step.
    if (xdg) setenv("XDG_DATA_HOME", xdg->c_str(), 1);
    if (home) setenv("HOME", home->c_str(), 1);
}

// ---- counters, busy files, held writes ----------------------------------------------------

namespace {

// Commits in the WAL since it was last reset: frames whose header carries the database size
// after a commit, with the WAL's current salts.
int walCommits(const fs::path& file) {
    const std::string wal = readFile(file.string() + "-wal");
    // A WAL starts with a 32-byte header. A shorter or absent file holds no frame, so it has no
    // commits.
    if (wal.size() < 32) return 0;
    // WAL header fields are big-endian. Each byte goes through uint8_t first, because a negative
    // char would be sign-extended and spoil the upper bits. The bytes 00 00 10 00 give 4096.
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(wal[at])) << 24) | (uint32_t(uint8_t(wal[at + 1])) << 16) |
               (uint32_t(uint8_t(wal[at + 2])) << 8) | uint32_t(uint8_t(wal[at + 3]));
    };
    // Offset 8 of the header holds the page size, and each frame is a 24-byte header plus one
    // page. With 4096-byte pages a frame takes 4120 bytes, so frames start at 32, 4152 and so on.
    // An incomplete last frame is left out.
    const size_t frame = 24 + be32(8);
    int commits = 0;
    for (size_t at = 32; at + frame <= wal.size(); at += frame) {
        // After a reset, SQLite writes from the start of the WAL again with new salts, and older
        // frames can remain behind the new ones. The first frame whose salts differ from the
        // header's marks the end of the current ones.
        if (be32(at + 8) != be32(16) || be32(at + 12) != be32(20)) break;
        // A transaction that changes three pages writes three frames, and just the last one has a
        // size other than zero here, so it counts as one commit.
        if (be32(at + 4) != 0) ++commits;
    }
    return commits;
}

}  // namespace

TEST(PlayerStore, AddIntStartsFromTheDefaultAndSaturates) {
    struct Case {
        const char* name;
        std::optional<int64_t> stored;  // nullopt: no key
        const char* storedText;
        int32_t delta, def, expected;
    };
    // A missing key, a text key and an out-of-range value all count as having no int, so the sum
    // starts from the default: 4 + 1 = 5 twice, and 2 + 1 = 3 for 2^40. At the limits the result
    // stays where it is instead of wrapping around.
    const Case cases[] = {
        {"no key", std::nullopt, nullptr, 1, 4, 5},
        {"an int", 7, nullptr, 1, 4, 8},
        {"a text key", std::nullopt, "x", 1, 4, 5},
        {"at the top", INT32_MAX, nullptr, 1, 0, INT32_MAX},
        {"at the bottom", INT32_MIN, nullptr, -1, 0, INT32_MIN},
        {"tampered, out of range", int64_t(1) << 40, nullptr, 1, 2, 3},
    };
    TempDir d;
    const fs::path file = d / "progress.db";
    { PlayerStore s = PlayerStore::open(file); }
    // The store opened and closed above has created the progress table, which the raw INSERT
    // statements need. The case name serves as the key, so all cases can share the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = c.name;
        if (c.stored)
            rawExec(file,
                    fmt::format("INSERT INTO progress VALUES('{}', {}, NULL)", key, *c.stored));
        if (c.storedText)
            rawExec(file, fmt::format("INSERT INTO progress VALUES('{}', NULL, 'x')", key));
        hp::log::Capture cap;
        PlayerStore s = PlayerStore::open(file);
        EXPECT_EQ(s.addInt(key, c.delta, c.def), c.expected);
        EXPECT_EQ(s.getInt(key, -99), c.expected);
        // The third check bypasses the store and shows that the new sum is in the file, not just
        // in the store's memory.
        EXPECT_EQ(rawQuery(file, "SELECT int_value FROM progress WHERE key = '" + key + "'"),
                  std::to_string(c.expected));
    }
}

// Several game processes raise one counter at once: every increment lands.
TEST(PlayerStore, CountersAddExactlyWithSeveralProcessesAtOnce) {
    TempDir dir;
    const fs::path file = dir / "progress.db";
    { PlayerStore s = PlayerStore::open(file); }
    constexpr int kProcesses = 4, kAdds = 150;
    std::vector<pid_t> pids;
    for (int c = 0; c < kProcesses; ++c) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            hp::log::setLevel(hp::LogLevel::off);
            {
                PlayerStore s = PlayerStore::open(file);
                if (s.inMemory()) _exit(2);
                for (int i = 0; i < kAdds; ++i) {
                    // All children raise the same key. If reading and writing were separate steps,
                    // two of them could both read 10 and both write 11, and one increment would be
                    // lost.
                    s.addInt("UnlockedLevelsParking", 1, 0);
                    s.setInt("SelectedLevel" + std::to_string(c), i);  // other writes between
                }
            }  // closing saves what a busy file kept back
            // _exit runs no destructors, so the store has to be closed by the inner block first.
            // Otherwise writes held back by a busy file would be lost and the total would come out
            // short.
            _exit(0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) EXPECT_EQ(waitChild(pid), 0);
    PlayerStore s = PlayerStore::open(file);
    // Four processes with 150 increments each, starting from 0, must give exactly 600.
    EXPECT_EQ(s.getInt("UnlockedLevelsParking", -1), kProcesses * kAdds);
}

// Another process holds the file's write lock: a write returns at once, is read back from
// memory, and reaches the file when the lock goes (or when the store closes).
TEST(PlayerStore, ABusyFileKeepsWritesAndTriesThemAgain) {
    TempDir d;
    const fs::path file = d / "progress.db";
    // Declared outside the block because this second connection has to outlive the store: it
    // releases its lock while the store is closing, and is closed itself afterwards.
    sqlite3* other = nullptr;
    {
        PlayerStore s = PlayerStore::open(file);
        ASSERT_FALSE(s.inMemory());
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once without changing anything. In WAL mode,
        // readers can go on while it is held.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        hp::log::Capture cap;
        const auto start = std::chrono::steady_clock::now();
        s.setInt("Level", 4);
        s.addInt("Unlocked", 1, 3);
        s.setString("Name", "Ana");
        // Catches the old 8 s wait; not a speed figure.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        // Each of the three writes waits in memory. Unlocked has no stored value, so its sum is 3
        // + 1 = 4, and the reads below must already include it.
        EXPECT_EQ(s.pendingWrites(), 3u);
        EXPECT_EQ(s.getInt("Level", 0), 4);
        EXPECT_EQ(s.getInt("Unlocked", 0), 4);
        EXPECT_EQ(s.getString("Name"), "Ana");
        EXPECT_FALSE(cap.contains("could not save"));
        // While the lock is held, flush reports false and keeps the writes. The same call succeeds
        // after the COMMIT and brings the pending count to 0.
        EXPECT_FALSE(s.flush());
        ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_TRUE(s.flush());
        EXPECT_EQ(s.pendingWrites(), 0u);
        EXPECT_EQ(rawQuery(file, "SELECT int_value FROM progress WHERE key = 'Unlocked'"), "4");

        // Still busy when the game ends: the last flush waits for the lock.
        ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        s.setInt("Level", 5);
        EXPECT_EQ(s.pendingWrites(), 1u);
        // The lock is released from a second thread after 300 ms, because this thread will by then
        // be busy closing the store.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        });
        // The assignment comes before the join on purpose. Joined first, the thread would have
        // released the lock already, and closing would have nothing to wait for.
        s = PlayerStore::memory();  // closes the file store
        release.join();
    }
    sqlite3_close(other);
    EXPECT_EQ(rawQuery(file, "SELECT int_value FROM progress WHERE key = 'Level'"), "5");
}

TEST(PlayerStore, HeldWritesReachTheFileInOneCommit) {
    TempDir d;
    const fs::path file = d / "progress.db";
    PlayerStore s = PlayerStore::open(file);
    // This first write makes sure that the WAL exists and has content before the commits are
    // counted.
    s.setInt("warm", 1);
    const int before = walCommits(file);
    s.setInt("a", 1);
    s.setInt("b", 2);
    s.addInt("c", 1, 0);
    EXPECT_EQ(walCommits(file), before + 3);  // one each, not held
    // From here to releaseWrites the three changes stay in memory. The commit count must not move,
    // while reads and entries() already show them.
    s.holdWrites();
    s.addInt("UnlockedLevels", 1, 2);
    s.setInt("BestTime", 1234);
    s.setInt("SelectedLevel", 3);
    EXPECT_EQ(walCommits(file), before + 3);
    EXPECT_EQ(s.getInt("UnlockedLevels", 0), 3);
    // What the store holds includes the held writes (a run's record of the store reads this).
    bool listed = false;
    // UnlockedLevels was missing, so addInt gives 2 + 1 = 3. The entry has to carry that sum and
    // be marked as an int.
    for (const PlayerStore::Entry& e : s.entries())
        if (e.key == "UnlockedLevels") listed = !e.isText && e.value == 3;
    EXPECT_TRUE(listed);
    s.releaseWrites();
    // Three held writes add one commit to the earlier count, so they reach the file together or
    // not at all.
    EXPECT_EQ(walCommits(file), before + 4);
    EXPECT_EQ(rawQuery(file, "SELECT int_value FROM progress WHERE key = 'BestTime'"), "1234");
}
