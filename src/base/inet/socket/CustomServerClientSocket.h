#pragma once

#include "base/inet/socket/CustomWorkSocket.h"

namespace kolib::inet::socket {

// One accepted connection of a server, with an idle hook.
class CCustomServerClientSocket : public CCustomWorkSocket {
public:
    static constexpr uint64_t kIdleAfterMs = 30000;

    // Called at the end of a pass when the connection is connected, the idle check is on and nothing has
    // moved for the idle time (kIdleAfterMs unless the server sets another). The server's data thread.
    virtual void OnIdle() {}
    // One pass of the connection, then the idle check. The server's data thread.
    void RunCycle() override;

    void SetIdleCheck(bool enabled) { m_idleCheck = enabled; }
    void SetIdleAfter(uint64_t ms) { m_idleAfterMs = ms; }
    // Nothing has moved on the connection for the idle time.
    bool IsIdle() const;

private:
    bool m_idleCheck = true;
    uint64_t m_idleAfterMs = kIdleAfterMs;
};

}  // namespace kolib::inet::socket
