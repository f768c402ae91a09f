#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

// Whether `build` is a module the WebAssembly validator (wabt's wasm-validate) accepts.
inline bool IsValidWasmModule(const std::vector<uint8_t>& build, const std::filesystem::path& scratchFolder) {
    const std::filesystem::path file = scratchFolder / "checked.wasm";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(build.data()), static_cast<std::streamsize>(build.size()));
    const std::string validate = "wasm-validate '" + file.string() + "' 2>&1";
    return std::system(validate.c_str()) == 0;
}

}  // namespace testing_support
