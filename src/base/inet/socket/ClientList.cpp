/*
 * Holds a server's connections and drives their passes. Added connections wait until a Flush on
 * the data thread lists them; a pass then runs each one and hands the finished ones to the destroy
 * function given at construction.
 */
#include "base/inet/socket/ClientList.h"

#include <utility>

#include "base/sync/BaseLock.h"

namespace kolib::inet::socket {

using sync::lock::CLockGuard;

ClientList::ClientList(DestroyFunction destroy) : m_clients(&m_lock), m_destroy(std::move(destroy)) {}

ClientList::~ClientList() {
    m_clients.Drain([](CCustomServerClientSocket* client) { delete client; });
}

void ClientList::Add(CCustomServerClientSocket* client) {
    m_clients.Append(client);
}

void ClientList::TakeAdded() {
    m_clients.Flush();
}

void ClientList::RunPasses(const FinishedFunction& finished) {
    m_clients.Flush();
    // Going backwards, RemoveAt(i) shifts only entries that have already had their pass.
    for (int i = m_clients.Count() - 1; i >= 0; --i) {
        CCustomServerClientSocket* client = m_clients[i];
        client->RunCycle();
        if (finished(*client)) {
            {
                CLockGuard guard(m_lock);
                m_clients.RemoveAt(i);
            }
            // Runs after the lock is released, on a connection no longer listed.
            m_destroy(client);
        }
    }
}

void ClientList::CloseAll() {
    CLockGuard guard(m_lock);
    m_clients.Flush();
    for (int i = 0; i < m_clients.Count(); ++i) {
        m_clients[i]->Close();
        m_destroy(m_clients[i]);
    }
    m_clients.Trunc();
}

}  // namespace kolib::inet::socket
