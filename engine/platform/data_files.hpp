#pragma once
// Small files the game keeps for the player beside the progress store (recorded runs), read
// and written whole by name. The desktop keeps them in a folder; without one (tests, scripts,
// bots) they live in memory for the process. Another back end (the browser's storage) keeps
// the same names.
//
// A name is letters, digits, '-', '_' and '.', at most 120 characters, not starting with '.':
// no name reaches outside the folder.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/world.hpp"

namespace hp {

class DataFiles : public System {
  public:
    explicit DataFiles(World&) {}
    static DataFiles& of(World& world) { return world.system<DataFiles>(); }

    void setFolder(std::filesystem::path dir) { folder_ = std::move(dir); }
    const std::filesystem::path& folder() const { return folder_; }

    static bool validName(std::string_view name);
    // The file's bytes; nothing when it is missing, unreadable, larger than maxBytes or the
    // name is not valid.
    std::optional<std::string> read(std::string_view name, size_t maxBytes) const;
    // The whole file at once: a crash leaves the old one or the new one, never half. False
    // (logged) when it could not be written.
    bool write(std::string_view name, std::string_view bytes);

  private:
    std::filesystem::path folder_;
    std::map<std::string, std::string, std::less<>> memory_;
};

// Reads a whole file of at most maxBytes; nothing when it cannot (error says why).
std::optional<std::string> readWholeFile(const std::filesystem::path& file, size_t maxBytes,
                                         std::string& error);

}  // namespace hp
