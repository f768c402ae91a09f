/*
 * Adds an idle check to a connection's pass.
 */
#include "base/inet/socket/CustomServerClientSocket.h"

#include "base/Tick.h"

namespace kolib::inet::socket {

bool CCustomServerClientSocket::IsIdle() const {
    return GetTickMs() - LastActivity() >= m_idleAfterMs;
}

void CCustomServerClientSocket::RunCycle() {
    CCustomWorkSocket::RunCycle();
    // Asked after the pass, because the pass itself may end the connection.
    if (IsConnected() && m_idleCheck && IsIdle()) {
        OnIdle();
    }
}

}  // namespace kolib::inet::socket
