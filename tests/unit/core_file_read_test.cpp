// Reading files the game is given: only regular files within a limit, never blocking on a
// FIFO or a device; names from data stay inside their folder; file locations round-trip.
#include "engine/core/file_read.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

using Dir = hp::test::TempDir;

// The FIFO here has no writer, so a reader that opened it in the ordinary blocking way would hang;
// that the test ends at all is part of what it checks.
TEST(FileRead, OnlyRegularFilesWithinTheLimitAreRead) {
    Dir d;
    { std::ofstream(d.path() / "ok.json") << "{}"; }
    { std::ofstream(d.path() / "big.json") << std::string(101, 'x'); }
    ASSERT_EQ(mkfifo((d.path() / "fifo").c_str(), 0600), 0);
    // Links are judged by what they lead to: those to the device and the FIFO are refused, while
    // to_ok.json is read and gives its target's two bytes.
    fs::create_symlink("/dev/zero", d.path() / "zero.json");
    fs::create_symlink(d.path() / "fifo", d.path() / "to_fifo.json");
    fs::create_symlink(d.path() / "ok.json", d.path() / "to_ok.json");
    fs::create_directory(d.path() / "folder");
    struct Case {
        fs::path path;
        const char* error;  // a part of the error; nullptr: read
    };
    // big.json holds 101 bytes, one more than the limit of 100 passed below.
    const Case cases[] = {
        {d.path() / "ok.json", nullptr},
        {d.path() / "to_ok.json", nullptr},
        {d.path() / "big.json", "larger than 100 bytes"},
        {d.path() / "fifo", "not a regular file"},
        {d.path() / "to_fifo.json", "not a regular file"},
        {d.path() / "zero.json", "not a regular file"},
        {"/dev/urandom", "not a regular file"},
        {d.path() / "folder", "not a regular file"},
        {d.path() / "absent", "No such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        const hp::FileRead r = hp::readRegularFile(c.path, 100);
        if (!c.error) {
            EXPECT_TRUE(r.ok()) << r.error;
            EXPECT_EQ(r.bytes, "{}");
        } else {
            // Only a part of the message is matched, so the rest of its wording may change freely.
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
            EXPECT_TRUE(r.bytes.empty());
        }
    }
}

TEST(FileRead, NamesFromDataMustStayInTheirFolder) {
    struct Case {
        const char* name;
        bool fine;
    };
    // Dots count only as a whole path part: "a..b.png" passes, yet "pics/.." is refused although
    // it leads no further than the folder itself. Backslash forms are refused on every platform,
    // and an empty name is accepted.
    const Case cases[] = {
        {"consent.jpg", true},
        {"sub/dir/a.wav", true},
        {"a..b.png", true},
        {"", true},
        {"/etc/passwd", false},
        {"../../../../etc/passwd", false},
        {"pics/../../x.png", false},
        {"pics/..", false},
        {"..\\windows\\x.png", false},
        {"\\\\server\\share", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hp::assetNameProblem(c.name).empty(), c.fine) << hp::assetNameProblem(c.name);
    }
    // The length of 3 keeps the zero byte in the string; built from the literal alone, it would
    // end at "a".
    EXPECT_FALSE(hp::assetNameProblem(std::string("a\0b", 3)).empty());
}

TEST(FileRead, FileLocationsAreEncodedAndDecodedBack) {
    // A bare space, # or ? would break the location, and a % left as it is would be taken for an
    // escape on the way back.
    for (const char* path :
         {"/opt/haul park/pic.jpg", "/a#b/c?d/e%f/g.jpg", "/x/\xc3\xa9t\xc3\xa9"}) {
        SCOPED_TRACE(path);
        const std::string url = hp::fileUrl(path);
        EXPECT_EQ(url.rfind("file:///", 0), 0u);
        EXPECT_EQ(url.find_first_of(" #?"), std::string::npos);
        EXPECT_EQ(hp::pathOfFileUrl(url), fs::path(path));
    }
    // The scheme is matched in either case, and localhost is the one named host shown to be
    // accepted. Malformed escapes and an encoded zero byte give no path at all.
    EXPECT_EQ(hp::pathOfFileUrl("FILE://localhost/etc/x"), fs::path("/etc/x"));
    EXPECT_EQ(hp::pathOfFileUrl("file://elsewhere/etc/x"), std::nullopt);
    EXPECT_EQ(hp::pathOfFileUrl("file:///bad%zz"), std::nullopt);
    EXPECT_EQ(hp::pathOfFileUrl("file:///nul%00"), std::nullopt);
    EXPECT_EQ(hp::pathOfFileUrl("http://x/"), std::nullopt);
}

}  // namespace
