#pragma once

#include <functional>

#include "base/container/QueueList.h"
#include "base/inet/socket/CustomServerClientSocket.h"
#include "base/sync/CSLock.h"

namespace kolib::inet::socket {

// The connections of one server, owned by this list from the moment they are added until it destroys
// them. Two threads use it under one rule: any thread (the server's accept thread) adds connections;
// only the data thread reads the list, runs the passes and removes connections. What is added waits
// aside until the data thread takes it in, so the data thread walks the list without the lock.
class ClientList {
public:
    // How a connection leaves the list for good (the server's DestroyClient hook).
    using DestroyFunction = std::function<void(CCustomServerClientSocket*)>;
    // Decides after a pass whether a connection is done with and goes.
    using FinishedFunction = std::function<bool(const CCustomServerClientSocket&)>;

    explicit ClientList(DestroyFunction destroy);
    // Deletes what is still listed. The owner normally empties the list with CloseAll first, so that
    // its own destroy hook runs.
    ~ClientList();
    ClientList(const ClientList&) = delete;
    ClientList& operator=(const ClientList&) = delete;

    // Hands a new connection to the list; it is taken in by the data thread's next TakeAdded. Any thread.
    void Add(CCustomServerClientSocket* client);
    // Takes in the connections added since the last call, after those already listed. Data thread.
    void TakeAdded();
    // Takes in the added connections, runs one pass of every connection from the newest to the oldest and
    // removes (under the lock) and destroys each that `finished` then answers true for. Data thread.
    void RunPasses(const FinishedFunction& finished);
    // Takes in the added connections, closes every connection (its disconnection is noticed), destroys
    // it and empties the list, all under the lock. The data thread, or any thread once it has ended.
    void CloseAll();

    // The connections taken in, oldest first. Data thread.
    int Count() const { return m_clients.Count(); }
    CCustomServerClientSocket* At(int index) const { return m_clients[index]; }
    // The lock that guards adding and removing; re-entrant.
    sync::lock::CCSLock& Lock() { return m_lock; }

private:
    sync::lock::CCSLock m_lock;
    container::CQueueList<CCustomServerClientSocket*> m_clients;
    DestroyFunction m_destroy;
};

}  // namespace kolib::inet::socket
