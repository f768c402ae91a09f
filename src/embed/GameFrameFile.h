#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace embed {

// Receives the deciphered game frame; the bytes live only for the call. Answers whether the movie was
// taken (the Flash control loaded it).
using GameFrameSink = std::function<bool(const uint8_t* movie, size_t length)>;

// Reads the enciphered game frame at `path`, deciphers it with `key` and hands the movie to `sink`.
// A missing, empty or short file answers false without a message; a failed deciphering shows
// "load game main engineer error" and answers false. Otherwise answers what the sink answers. The
// deciphered movie never touches the disk.
bool ReadGameFrame(const std::string& path, const char* key, const GameFrameSink& sink);

}  // namespace embed
