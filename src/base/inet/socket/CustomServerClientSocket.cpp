#include "base/inet/socket/CustomServerClientSocket.h"

#include "base/Tick.h"

namespace kolib::inet::socket {

void CCustomServerClientSocket::RunCycle() {
    CCustomWorkSocket::RunCycle();
    if (IsConnected() && m_idleCheck && GetTickMs() - LastActivity() >= kIdleAfterMs) {
        OnIdle();
    }
}

}  // namespace kolib::inet::socket
