// A writing process is killed with SIGKILL again and again at seeded moments; after every
// kill the store must open cleanly (not moved aside), pass SQLite's integrity check, hold
// every write that returned, and hold nothing that was never written. The one write in flight
// at the kill may have landed or not.
//
// HP_CRASH_ROUNDS overrides the number of kills (default a few hundred, for CI).
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <variant>

#include "engine/core/log.hpp"
#include "engine/store/store.hpp"

namespace fs = std::filesystem;
using hp::PlayerStore;

namespace {

using StoredValue = std::variant<int32_t, std::string>;
using Model = std::map<std::string, StoredValue>;

// One write of the game's kinds: a level number, a counter, a text (some longer than a page),
// a key changing from int to text and back.
struct Op {
    std::string key;
    StoredValue value;
};

Op nextOp(std::mt19937& rng) {
    int k = std::uniform_int_distribution<int>(0, 399)(rng);
    int kind = std::uniform_int_distribution<int>(0, 9)(rng);
    Op op;
    op.key = kind == 0 ? "counter" : "key" + std::to_string(k);
    if (kind < 6) {
        op.value = static_cast<int32_t>(rng());
    } else {
        size_t len = std::uniform_int_distribution<size_t>(0, kind == 9 ? 9000 : 40)(rng);
        op.value = std::string(len, static_cast<char>('a' + k % 26));
    }
    return op;
}

void apply(PlayerStore& s, const Op& op) {
    if (auto* i = std::get_if<int32_t>(&op.value))
        s.setInt(op.key, *i);
    else
        s.setString(op.key, std::get<std::string>(op.value));
}

// What the store holds for a key, in the model's terms (nullopt: no key).
std::optional<StoredValue> read(const PlayerStore& s, const std::string& key) {
    if (!s.hasKey(key)) return std::nullopt;
    constexpr int32_t kNone = INT32_MIN + 7;
    int32_t i = s.getInt(key, kNone);
    if (i != kNone || s.getInt(key, kNone + 1) != kNone + 1) return i;
    return s.getString(key, "");
}

int64_t rowCount(const fs::path& file) {
    sqlite3* db = nullptr;
    int64_t n = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM progress", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

std::string quickCheck(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

int waitChild(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The writing process: opens the store (recovering the killed one's journal), then applies
// the round's writes in order, reporting the number of each write that returned.
[[noreturn]] void writer(const fs::path& file, uint32_t seed, int reportFd) {
    hp::log::setLevel(hp::LogLevel::off);
    PlayerStore s = PlayerStore::open(file);
    if (s.inMemory()) _exit(3);
    std::mt19937 rng(seed);
    for (int32_t i = 0;; ++i) {
        apply(s, nextOp(rng));
        if (::write(reportFd, &i, sizeof i) != sizeof i) _exit(4);
    }
}

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "hp-crash-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

}  // namespace

TEST(StoreCrash, EveryReturnedWriteSurvivesRepeatedSigkill) {
    const char* env = std::getenv("HP_CRASH_ROUNDS");
    const int rounds = env ? std::max(1, std::atoi(env)) : 300;
    TempDir dir;
    const fs::path file = dir.path() / "progress.db";
    std::mt19937 plan(7351);  // kill moments: after how many reported writes, then how long
    Model model;
    long long totalReported = 0;
    int killedInOpen = 0;

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const uint32_t seed = 1000003u * static_cast<uint32_t>(round) + 17u;
        const int killAfter = std::uniform_int_distribution<int>(0, 40)(plan);
        const int extraMicros = std::uniform_int_distribution<int>(0, 3000)(plan);

        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            writer(file, seed, fds[1]);
        }
        close(fds[1]);
        std::string bytes;
        char buf[4096];
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (bytes.size() / sizeof(int32_t) < static_cast<size_t>(killAfter) &&
               std::chrono::steady_clock::now() < giveUp) {
            pollfd p{fds[0], POLLIN, 10};
            if (poll(&p, 1, 10) > 0) {
                ssize_t n = read(fds[0], buf, sizeof buf);
                if (n <= 0) break;
                bytes.append(buf, static_cast<size_t>(n));
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(extraMicros));
        kill(pid, SIGKILL);
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) bytes.append(buf, static_cast<size_t>(n));
        close(fds[0]);
        ASSERT_EQ(waitChild(pid), 128 + SIGKILL) << "the writer stopped by itself";

        const size_t reported = bytes.size() / sizeof(int32_t);
        totalReported += static_cast<long long>(reported);
        if (reported == 0) ++killedInOpen;

        // Every write that returned, in order; then the one in flight, which may or may not
        // have landed.
        std::mt19937 rng(seed);
        for (size_t i = 0; i < reported; ++i) {
            Op op = nextOp(rng);
            model[op.key] = op.value;
        }
        const Op inFlight = nextOp(rng);

        hp::log::Capture cap;
        {
            PlayerStore s = PlayerStore::open(file);
            ASSERT_FALSE(s.inMemory());
            ASSERT_FALSE(cap.contains("corrupt")) << "the killed store was moved aside";
            int wrong = 0;
            for (auto& [key, value] : model) {
                if (key == inFlight.key) continue;
                if (read(s, key) != std::optional<StoredValue>(value)) ++wrong;
            }
            EXPECT_EQ(wrong, 0) << "of " << model.size() << " keys";
            auto landed = read(s, inFlight.key);
            auto before = model.count(inFlight.key)
                              ? std::optional<StoredValue>(model[inFlight.key])
                              : std::nullopt;
            ASSERT_TRUE(landed == before || landed == std::optional<StoredValue>(inFlight.value))
                << "key " << inFlight.key << " holds neither its old nor its new value";
            if (landed) model[inFlight.key] = *landed;
        }
        ASSERT_EQ(rowCount(file), static_cast<int64_t>(model.size()))
            << "keys that were never written";
        ASSERT_EQ(quickCheck(file), "ok");
    }
    // Kills land both in the middle of writing and while a writer was still opening the store.
    EXPECT_GT(totalReported, 5LL * rounds / 2) << "the writers hardly wrote anything";
    RecordProperty("reported_writes", std::to_string(totalReported));
    RecordProperty("killed_before_first_write", killedInOpen);
}
