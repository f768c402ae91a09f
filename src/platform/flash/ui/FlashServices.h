#pragma once

#include "platform/flash/ui/FlashEngine.h"
#include "platform/flash/ui/ReachGate.h"
#include "platform/flash/ui/SocketGate.h"
#include "platform/flash/ui/SocketRelay.h"

namespace platform::flash {

// What every Flash control of the program shares: the engine that serves the controls' page, player and
// movies, the relay that carries the movies' sockets, and the gates that keep the movies' HTTP and
// sockets within their reach. The application owns one and hands it to each control it makes; a test
// builds its own. Every control made with it must be gone before it is: a control's view is registered
// with the engine, its sockets' ports with the relay and its HTTP bridge asks the gate. The engine and
// the relay ask the socket gate, which asks the reach gate: those are made first and go last.
class FlashServices {
public:
    FlashServices() {
        m_relay.SetSocketGate(&m_sockets);
        m_engine.SetSocketGate(&m_sockets);
    }
    FlashServices(const FlashServices&) = delete;
    FlashServices& operator=(const FlashServices&) = delete;

    CReachGate& Gate() { return m_gate; }
    CSocketRelay& Relay() { return m_relay; }
    CFlashEngine& Engine() { return m_engine; }

private:
    CReachGate m_gate;
    CSocketGate m_sockets{m_gate};
    CSocketRelay m_relay;
    CFlashEngine m_engine;
};

}  // namespace platform::flash
