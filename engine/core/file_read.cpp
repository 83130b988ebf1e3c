/*
 * Reads bounded files and checks or converts the names that lead to them. Failures come back as
 * values: an error text beside empty bytes, a reason string, or nullopt. The functions share no
 * state; the two URL functions are inverses for absolute paths, one escaping bytes and the other
 * decoding them.
 */
#include "engine/core/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace hp {
namespace {

// Closes the descriptor on every return path of the reader.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

FileRead readRegularFile(const std::filesystem::path& path, size_t maxBytes) {
    FileRead r;
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer.
    Fd f{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (f.fd < 0) {
        r.error = std::strerror(errno);
        return r;
    }
    // Checks the open descriptor, not the path, so the file tested is the one read even if the
    // path is replaced meanwhile.
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        r.error = std::strerror(errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = "not a regular file";
        return r;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        r.error = fmt::format("larger than {} bytes", maxBytes);
        return r;
    }
    r.bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // The file may grow while read: never past the limit, and one byte more tells it grew.
    while (true) {
        // A full buffer doesn't prove end of file, so room is added until read returns 0. With
        // maxBytes 10 and a 10-byte file, the buffer grows to 11: a read of 0 accepts the file, an
        // eleventh byte rejects it.
        if (got == r.bytes.size()) {
            if (r.bytes.size() > maxBytes) break;
            r.bytes.resize(std::min(maxBytes + 1, r.bytes.size() + 4096));
        }
        const ssize_t n = ::read(f.fd, r.bytes.data() + got, r.bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.error = std::strerror(errno);
            r.bytes.clear();
            return r;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got > maxBytes) {
        r.error = fmt::format("larger than {} bytes", maxBytes);
        r.bytes.clear();
        return r;
    }
    // Drops the unused tail, also when the file shrank after fstat.
    r.bytes.resize(got);
    return r;
}

std::string assetNameProblem(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return "holds a NUL byte";
    if (!name.empty() && (name.front() == '/' || name.front() == '\\'))
        return "is an absolute path";
    // Compares whole parts, split at either slash: "a/../b" is refused, "a..b" passes.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return "leads out of its folder (\"..\")";
        start = end + 1;
    }
    return {};
}

std::string fileUrl(const std::filesystem::path& absolutePath) {
    std::string url = "file://";
    for (unsigned char c : absolutePath.string()) {
        if (std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '~')
            url += static_cast<char>(c);
        else
            url += fmt::format("%{:02X}", c);
    }
    return url;
}

std::optional<std::filesystem::path> pathOfFileUrl(std::string_view url) {
    constexpr std::string_view scheme = "file://";
    if (url.size() < scheme.size()) return std::nullopt;
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return std::nullopt;
    std::string_view rest = url.substr(scheme.size());
    // Removes 9 characters, not 10, to keep the slash that starts the path.
    if (rest.rfind("localhost/", 0) == 0) rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') return std::nullopt;  // another host
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '?' || rest[i] == '#') break;
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // The bounds test covers both digits, so a cut-off escape such as "%2" gives nullopt.
        // "%2F" gives 2 * 16 + 15 = 47, a slash.
        const int hi = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int lo = hi >= 0 ? hexValue(rest[i + 2]) : -1;
        if (lo < 0) return std::nullopt;
        const char c = static_cast<char>(hi * 16 + lo);
        // A NUL would end the path early in calls that take a C string.
        if (c == '\0') return std::nullopt;
        path += c;
        i += 2;
    }
    return std::filesystem::path(path);
}

}  // namespace hp
