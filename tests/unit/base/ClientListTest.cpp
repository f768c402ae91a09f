// The connections a server owns: added by one thread, served, removed and destroyed by another.
#include <gtest/gtest.h>

#include <sys/eventfd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/inet/socket/ClientList.h"

using namespace kolib::inet::socket;

namespace {

// What the connections of one test report.
struct Tally {
    std::atomic<int> passes{0};
    std::atomic<int> disconnects{0};
    std::atomic<int> destroyed{0};
    std::vector<std::string> order;  // names in the order of their passes; data thread only
};

// A connection on a real descriptor that never receives anything; it counts its passes and may close
// itself after a number of them.
class CCountedClient : public CCustomServerClientSocket {
public:
    CCountedClient(Tally& tally, std::string name, int closeAfterPasses = 0)
        : m_tally(tally), m_name(std::move(name)), m_closeAfter(closeAfterPasses) {
        Attach(eventfd(0, EFD_CLOEXEC));
    }
    SocketResult Recv(void*, size_t, int) override { return SocketResult::WouldBlock(); }
    void OnPeriodic() override {
        ++m_tally.passes;
        m_tally.order.push_back(m_name);
        if (++m_passes == m_closeAfter) {
            Close();
        }
    }
    void OnDisconnected() override { ++m_tally.disconnects; }

private:
    Tally& m_tally;
    std::string m_name;
    int m_closeAfter;
    int m_passes = 0;
};

bool Closed(const CCustomServerClientSocket& client) {
    return !client.IsConnected();
}

ClientList::DestroyFunction Destroyer(Tally& tally) {
    return [&tally](CCustomServerClientSocket* client) {
        ++tally.destroyed;
        delete client;
    };
}

}  // namespace

// An added connection is served from the next pass on, newest first; one that closed leaves the list
// after its pass and is destroyed through the hook, once; the others stay.
TEST(ClientList, AddedConnectionsAreServedAndClosedOnesDestroyed) {
    Tally tally;
    ClientList list(Destroyer(tally));
    list.Add(new CCountedClient(tally, "first", 2));
    list.Add(new CCountedClient(tally, "second"));
    EXPECT_EQ(list.Count(), 0);  // waiting aside until the data thread takes it in

    list.RunPasses(Closed);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(tally.order, (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(tally.destroyed.load(), 0);

    list.Add(new CCountedClient(tally, "third"));
    list.RunPasses(Closed);  // "first" closes in this pass
    EXPECT_EQ(tally.disconnects.load(), 1);
    EXPECT_EQ(tally.destroyed.load(), 1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(list.At(0)->IsConnected());
    EXPECT_TRUE(list.At(1)->IsConnected());

    // A rule that keeps closed connections keeps them listed.
    list.At(0)->Close();
    list.RunPasses([](const CCustomServerClientSocket&) { return false; });
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(tally.destroyed.load(), 1);
    list.CloseAll();
    EXPECT_EQ(tally.destroyed.load(), 3);
}

// CloseAll closes and destroys every connection, also those added and not yet taken in, each
// disconnection noticed once; the list is empty and usable afterwards.
TEST(ClientList, CloseAllTakesEveryConnectionWithIt) {
    Tally tally;
    ClientList list(Destroyer(tally));
    list.Add(new CCountedClient(tally, "served"));
    list.RunPasses(Closed);
    list.Add(new CCountedClient(tally, "waiting"));
    list.CloseAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(tally.disconnects.load(), 2);
    EXPECT_EQ(tally.destroyed.load(), 2);

    list.Add(new CCountedClient(tally, "later"));
    list.RunPasses(Closed);
    EXPECT_EQ(list.Count(), 1);
    list.CloseAll();
    EXPECT_EQ(tally.destroyed.load(), 3);
}

// The accept thread's side and the data thread's side at once: nothing added is lost, served twice over
// or destroyed twice.
TEST(ClientList, AddingWhileTheDataThreadServesLosesNothing) {
    constexpr int kClients = 200;
    constexpr int kPassesEach = 3;
    Tally tally;
    ClientList list(Destroyer(tally));
    std::atomic<bool> allAdded{false};
    std::thread accepting([&] {
        for (int i = 0; i < kClients; ++i) {
            list.Add(new CCountedClient(tally, "c", kPassesEach));
            if (i % 16 == 0) {
                std::this_thread::yield();
            }
        }
        allAdded = true;
    });
    std::thread serving([&] {
        while (!allAdded.load() || tally.destroyed.load() < kClients) {
            list.RunPasses(Closed);
        }
    });
    accepting.join();
    serving.join();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(tally.destroyed.load(), kClients);
    EXPECT_EQ(tally.disconnects.load(), kClients);
    EXPECT_EQ(tally.passes.load(), kClients * kPassesEach);
    list.CloseAll();
    EXPECT_EQ(tally.destroyed.load(), kClients);
}
