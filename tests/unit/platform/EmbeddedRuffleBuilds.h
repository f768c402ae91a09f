#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testing_support {

// One of the Ruffle WebAssembly builds the program embeds, read whole.
struct EmbeddedRuffleBuild {
    std::filesystem::path path;
    std::vector<uint8_t> bytes;
};

// Every build in RUFFLE_DIR (the Ruffle package that `make deps` installs; tests.cmake names it).
inline std::vector<EmbeddedRuffleBuild> ReadEmbeddedRuffleBuilds() {
    std::vector<EmbeddedRuffleBuild> builds;
    for (const auto& entry : std::filesystem::directory_iterator(RUFFLE_DIR)) {
        if (entry.path().extension() == ".wasm") {
            std::ifstream in(entry.path(), std::ios::binary);
            builds.push_back(
                {entry.path(), {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
        }
    }
    return builds;
}

}  // namespace testing_support
