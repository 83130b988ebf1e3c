#pragma once
// Reading the files the game is given (scenes, pictures, sounds, settings, scripts): only a
// regular file, only up to a size limit, and never blocking on a FIFO or a device. Names of
// files that data gives (a material's texture, a sound's file) stay inside their folder.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hp {

struct FileRead {
    std::string bytes;
    std::string error;  // empty when read; else why not ("not a regular file", "larger than")
    bool ok() const { return error.empty(); }
};

// Size limits of the kinds of file the game reads.
namespace fileLimit {
constexpr size_t scene = 64u << 20;
constexpr size_t picture = 16u << 20;
constexpr size_t sound = 32u << 20;
constexpr size_t settings = 1u << 20;
constexpr size_t script = 4u << 20;
}  // namespace fileLimit

// The whole file if `path` (after symlinks) is a regular file of at most maxBytes.
FileRead readRegularFile(const std::filesystem::path& path, size_t maxBytes);

// What is wrong with a file name that data gives, to be found inside an asset folder: empty
// when it is a plain relative name; else the reason (absolute, "..", empty part, NUL).
std::string assetNameProblem(std::string_view name);

// file:// location of an absolute path, every byte but unreserved ones and '/' percent-encoded.
std::string fileUrl(const std::filesystem::path& absolutePath);
// The path a file:// location names (percent-decoded; "file://localhost/" too); nullopt when
// it is not a local file location.
std::optional<std::filesystem::path> pathOfFileUrl(std::string_view url);

}  // namespace hp
