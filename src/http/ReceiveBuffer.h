#pragma once

namespace http {

// The receive buffer the HTTP client asks for on each transfer's socket, before it connects.
//
// Left to the kernel's autotuning, the client's loopback and LAN transfers of 1 MB resources ran at one of
// two speeds for a whole run (25-35 ms or 55-75 ms for 100 MB on ten connections, whichever state the
// windows had grown into); with a fixed buffer that holds a whole resource they ran at the fast one run
// after run. A fixed buffer also caps a connection at buffer / round trip (2 MB in 100 ms: 20 MB/s, ten
// connections at once), ample for a game's resources. The kernel halves what it grants beyond
// net.core.rmem_max, and a fixed buffer smaller than what autotuning would reach is slower on every
// link, so the buffer is only set where the system allows all of it; elsewhere autotuning stays.
class ReceiveBuffer {
public:
    static constexpr int kWantedBytes = 2 * 1024 * 1024;

    // What to ask for on a system whose largest receive buffer (net.core.rmem_max) is `systemMaxBytes`
    // (negative: unknown): kWantedBytes, or 0 to leave the kernel's autotuning.
    static int Choose(long systemMaxBytes);
    // The choice for this system, read once from /proc/sys/net/core/rmem_max.
    static int ForThisSystem();
    // Asks for `bytes` on the socket `fd` (nothing for 0); false when the system refused.
    static bool Apply(int fd, int bytes);
};

}  // namespace http
