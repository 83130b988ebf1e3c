// Progress store: a tampered file. The first byte picks the form of the input:
//   even: the bytes are the whole database file;
//   odd:  the bytes are rows (key, int_value, text_value) of any SQLite type, written into an
//         otherwise valid store file.
// Opening, reading every key both ways and writing must never crash; ints read back in range.
#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/store/store.hpp"

namespace fs = std::filesystem;

namespace {

struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    std::string bytes(size_t len) {
        len = std::min(len, n);
        std::string s(reinterpret_cast<const char*>(p), len);
        p += len;
        n -= len;
        return s;
    }
    int64_t i64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v = v << 8 | byte();
        return static_cast<int64_t>(v);
    }
};

// Binds one value of the type the input picks.
void bindAny(sqlite3_stmt* st, int col, Reader& r) {
    switch (r.byte() % 5) {
        case 0:
            sqlite3_bind_null(st, col);
            break;
        case 1:
            sqlite3_bind_int64(st, col, r.i64());
            break;
        case 2: {
            int64_t bits = r.i64();
            double d;
            static_assert(sizeof d == sizeof bits);
            std::memcpy(&d, &bits, sizeof d);
            sqlite3_bind_double(st, col, d);
            break;
        }
        case 3: {
            std::string s = r.bytes(r.byte());
            sqlite3_bind_text(st, col, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            std::string s = r.bytes(r.byte());
            sqlite3_bind_blob(st, col, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            break;
        }
    }
}

// Keys the rows used, to read back; plus a few the game uses.
std::vector<std::string> writeRows(const fs::path& file, Reader& r) {
    std::vector<std::string> keys = {"SelectedLevel", "Cash", ""};
    { hp::PlayerStore::open(file); }  // a valid empty store
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return keys;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO progress VALUES(?1, ?2, ?3)", -1, &st, nullptr);
    while (st && r.n > 0 && keys.size() < 64) {
        std::string key = r.bytes(r.byte() % 16);
        keys.push_back(key);
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        bindAny(st, 2, r);
        bindAny(st, 3, r);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return keys;
}

// The store files live in a folder of this process's own, gone at exit.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        hp::log::setLevel(hp::LogLevel::off);
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path = base / ("hp-store-fuzz-" + std::to_string(getpid()));
        fs::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchDir scratch;
    const fs::path& dir = scratch.path;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) fs::remove(e.path(), ec);
    const fs::path file = dir / "progress.db";

    Reader r{data, size};
    std::vector<std::string> keys = {"SelectedLevel", "Cash", "a", ""};
    if (r.byte() % 2 == 0) {
        std::ofstream(file, std::ios::binary) << r.bytes(r.n);
    } else {
        keys = writeRows(file, r);
    }
    hp::PlayerStore store = hp::PlayerStore::open(file);
    for (const std::string& k : keys) {
        (void)store.getInt(k, -7);
        (void)store.getString(k, "def");
        (void)store.hasKey(k);
    }
    // A counter over a tampered value: what it reads before, plus one (saturating), or the
    // default plus one when there was no clean int.
    for (const std::string& k : keys) {
        const int32_t before = store.getInt(k, -7);
        const int32_t after = store.addInt(k, 1, -7);
        const int32_t expected = before == INT32_MAX ? before : before + 1;
        if (after != expected || store.getInt(k, 0) != after) std::abort();
    }
    store.setInt("fuzz.written", 42);
    if (store.getInt("fuzz.written", 0) != 42) std::abort();  // a write must be visible at once
    store.setString("fuzz.text", "x");
    return 0;
}
