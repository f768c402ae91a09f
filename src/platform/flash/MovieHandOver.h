#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::flash {

// How a movie's bytes reach the control's page. The page could fetch every movie from the control's
// address scheme, but that request is answered on the user-interface thread, which is busy laying out and
// drawing the game window just when its movie is loaded: an 8 KB movie then waited 40-250 ms. A movie up
// to kInlineMovieLimit travels inside the load command instead (base64), with no answer to wait for;
// a larger one is still fetched, so that the host never holds a script of many megabytes.
struct MovieHandOver {
    static constexpr size_t kInlineMovieLimit = 4 * 1024 * 1024;

    std::string script;  // the page's load command
    bool fetched;        // the page fetches the movie with this serial (the host keeps the bytes until then)
};

MovieHandOver HandOverMovie(uint64_t serial, const std::vector<uint8_t>& movie);

// Standard base64 (RFC 4648, with padding).
std::string Base64(const uint8_t* data, size_t size);

}  // namespace platform::flash
