#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::flash {

// A file compiled into the program; the bytes live as long as the program.
struct EmbeddedFile {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Finds one of the Flash control's files by its path below the control's address: "player.html",
// "host.js", "ruffle/ruffle.js", "ruffle/<chunk>.js", "ruffle/<build>.wasm".
bool FindEmbeddedFile(std::string_view name, EmbeddedFile& file);

}  // namespace platform::flash
