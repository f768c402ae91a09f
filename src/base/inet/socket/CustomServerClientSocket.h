#pragma once

#include "base/inet/socket/CustomWorkSocket.h"

namespace kolib::inet::socket {

// One accepted connection of a server, with an idle hook.
class CCustomServerClientSocket : public CCustomWorkSocket {
public:
    static constexpr uint64_t kIdleAfterMs = 30000;

    // Called at the end of a pass when the connection is connected, the idle check is on and nothing has
    // moved for kIdleAfterMs.
    virtual void OnIdle() {}
    void RunCycle() override;

    void SetIdleCheck(bool enabled) { m_idleCheck = enabled; }

private:
    bool m_idleCheck = true;
};

}  // namespace kolib::inet::socket
