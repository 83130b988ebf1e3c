// Recorded runs: a damaged or hand-made file. The first byte picks the form of the input:
//   even: the bytes are the whole file;
//   odd:  the bytes are a file body given its right checksum, so the reader's own checks are
//         what stand between the bytes and the game.
// Decoding and reading every frame must never crash, hang or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/scenario/run_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        const uint64_t sum = hp::fnv1a64(bytes);
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(sum >> (8 * i)));
    }
    std::string error;
    auto run = hp::decodeRun(bytes, error);
    if (!run) return 0;
    hp::RunFrameReader frames(run->frames);
    hp::RunFrame f;
    uint64_t n = 0;
    while (frames.next(f) && n < hp::kMaxRunFrames) ++n;
    return 0;
}
