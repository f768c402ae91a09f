#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/flash/BuildEdit.h"

namespace platform::flash {

// Ruffle's web build carries a movie's Socket or XMLSocket through a WebSocket whose address it looks up,
// by host and port, in the list of proxies the page gave it when the movie loaded; a socket to any other
// destination fails at once. Online games pick their server at run time (from their parameters or a
// server list), so no list made in advance can hold it, and the Flash player let a movie connect wherever
// a socket policy allowed it.
//
// The Flash control therefore serves the build with the lookup's test replaced by a call to a function
// added at the end of the build. That function matches an entry exactly as before, or else takes an entry
// with an empty host and port 0, the catch-all, which must then lie last in the list: into the end of the
// catch-all's address (its "mailbox", kMailboxLength characters the page fills with "0") it writes the
// port in four hex digits, the host's length in bytes in two, and the host's bytes in hex, so the page
// that opens the WebSocket learns where the movie wants to go; the host decides there whether it may.
// A host longer than kMaxHostBytes matches nothing, as before.
//
// The lookup is matched byte for byte as the compiler laid it out in the build the program embeds; a
// build that does not hold it exactly once is served as it is.
class SocketCatchAll {
public:
    static constexpr size_t kMaxHostBytes = 255;
    static constexpr size_t kMailboxLength = 4 + 2 + 2 * kMaxHostBytes;

    // The edits, by offset: the lookup's test, and the new function's type and body at the ends of the
    // function and code sections with their headers.
    static std::optional<std::vector<BuildEdit>> Find(const uint8_t* build, size_t size);
};

// Where a movie's socket asks to go, as the page passes it on from the mailbox.
struct SocketTarget {
    std::string host;
    int port = 0;
};

// Reads "<port>/<host in hex>" (a decimal port 1..65535, the host's bytes as pairs of hex digits). None
// for anything else, and for a host that is empty or holds a control character, a space, "/" or "\".
std::optional<SocketTarget> ParseSocketTarget(const std::string& text);

}  // namespace platform::flash
