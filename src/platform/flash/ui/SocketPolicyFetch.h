#pragma once

#include <cstddef>
#include <functional>
#include <string>

typedef struct _GInetSocketAddress GInetSocketAddress;
typedef struct _GCancellable GCancellable;

namespace platform::flash {

// Asks one address and port for its socket policy as the Flash player asked: it connects, sends
// "<policy-file-request/>" and a zero byte, and reads the answer up to a zero byte or the end of the
// connection. The answer comes once, on the main loop: the document (without its zero byte), or
// `answered` false when the connection failed, the time ran out, the answer passed `maxBytes` or
// `cancel` was cancelled.
class CSocketPolicyFetch {
public:
    using Done = std::function<void(bool answered, const std::string& document)>;
    static void Start(GInetSocketAddress* address, int port, unsigned timeLimitMs, size_t maxBytes,
                      GCancellable* cancel, Done done);
};

}  // namespace platform::flash
