/*
 * Stores small named blobs whole, as files in one folder or, while no folder is set, in a map that
 * lives as long as the object. Both routes put the name through the same check first, so a name
 * accepted in memory is accepted on disk too. A disk write goes to a neighbouring .part file that
 * is then renamed over the target. Setting a folder later moves nothing from the map to the disk.
 */
#include "engine/platform/data_files.hpp"

#include <fstream>

#include "engine/core/log.hpp"

namespace hp {

namespace fs = std::filesystem;

bool DataFiles::validName(std::string_view name) {
    // Refusing a leading dot also rules out "." and "..", and the loop below admits no slash, so a
    // name is one path component.
    if (name.empty() || name.size() > 120 || name.front() == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> readWholeFile(const fs::path& file, size_t maxBytes,
                                         std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be opened";
        return std::nullopt;
    }
    std::string bytes;
    char chunk[16384];
    while (in) {
        in.read(chunk, sizeof chunk);
        const auto got = static_cast<size_t>(in.gcount());
        // Tested before appending, so bytes never grows past the limit: with maxBytes 10, a file
        // of 10 bytes is returned and one of 11 is refused.
        if (bytes.size() + got > maxBytes) {
            error = fmt::format("is larger than {} bytes", maxBytes);
            return std::nullopt;
        }
        bytes.append(chunk, got);
    }
    // Reaching the end sets eof and fail but not bad, so an ordinary end of file does not land
    // here.
    if (in.bad()) {
        error = "cannot be read";
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> DataFiles::read(std::string_view name, size_t maxBytes) const {
    if (!validName(name)) return std::nullopt;
    if (folder_.empty()) {
        auto it = memory_.find(name);
        if (it == memory_.end() || it->second.size() > maxBytes) return std::nullopt;
        return it->second;
    }
    std::string error;
    const fs::path file = folder_ / std::string(name);
    std::error_code ec;
    // A missing file is a normal answer and is not logged, unlike one that exists but cannot be
    // read.
    if (!fs::exists(file, ec)) return std::nullopt;
    auto bytes = readWholeFile(file, maxBytes, error);
    if (!bytes) log::warn("data file {} {}", file.string(), error);
    return bytes;
}

bool DataFiles::write(std::string_view name, std::string_view bytes) {
    if (!validName(name)) {
        log::error("data file: refusing the name {:?}", name);
        return false;
    }
    if (folder_.empty()) {
        memory_[std::string(name)] = std::string(bytes);
        return true;
    }
    std::error_code ec;
    fs::create_directories(folder_, ec);
    const fs::path file = folder_ / std::string(name);
    const fs::path part = folder_ / (std::string(name) + ".part");
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        // One test covers a failed open, write or flush, since each leaves the stream failed.
        if (!out) {
            log::error("data file {}: cannot be written", part.string());
            fs::remove(part, ec);
            return false;
        }
    }
    fs::rename(part, file, ec);
    if (ec) {
        log::error("data file {}: cannot be put in place ({})", file.string(), ec.message());
        fs::remove(part, ec);
        return false;
    }
    return true;
}

}  // namespace hp
