/*
 * Names the running program once and reuses the name: on Linux it is the build id in hex, read
 * from the ELF notes already mapped in memory, and without one, or on another platform, it is the
 * compile date and time.
 */
#include "engine/scenario/build_identity.hpp"

#include <fmt/format.h>

#if defined(__linux__)
#include <elf.h>
#include <link.h>
#endif

#include <cstring>

namespace hp {
namespace {

#if defined(__linux__)
// The GNU build id note of the main program, as hex; empty when it has none.
std::string linkerBuildId() {
    std::string id;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) -> int {
            // The first object listed is the program itself.
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                if (ph.p_type != PT_NOTE) continue;
                const auto* p =
                    reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
                const unsigned char* end = p + ph.p_memsz;
                while (p + sizeof(ElfW(Nhdr)) <= end) {
                    ElfW(Nhdr) n;
                    std::memcpy(&n, p, sizeof n);
                    const unsigned char* name = p + sizeof n;
                    // Name and descriptor are padded to 4 bytes, so a size of 5 takes up 8, and
                    // the next note starts after the padding.
                    const unsigned char* desc = name + ((n.n_namesz + 3) & ~3u);
                    const unsigned char* next = desc + ((n.n_descsz + 3) & ~3u);
                    // Sizes that reach past the segment end the walk before the name or descriptor
                    // is read.
                    if (next > end) break;
                    if (n.n_type == NT_GNU_BUILD_ID && n.n_namesz == 4 &&
                        std::memcmp(name, "GNU", 4) == 0) {
                        auto& s = *static_cast<std::string*>(out);
                        for (unsigned k = 0; k < n.n_descsz; ++k)
                            s += fmt::format("{:02x}", desc[k]);
                        return 1;
                    }
                    p = next;
                }
            }
            // A non-zero return stops the iteration, so the shared libraries listed after the
            // program are not searched.
            return 1;
        },
        &id);
    return id;
}
#endif

}  // namespace

std::string buildIdentity() {
    static const std::string identity = [] {
#if defined(__linux__)
        if (std::string id = linkerBuildId(); !id.empty()) return id;
#endif
        return std::string("built " __DATE__ " " __TIME__);
    }();
    return identity;
}

}  // namespace hp
