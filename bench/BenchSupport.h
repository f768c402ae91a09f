#pragma once

#include <sched.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "support/TestSupport.h"

namespace bench {

// Runs `work` `rounds` times and answers the fastest run in seconds: the best run is the one least
// disturbed by the rest of a shared machine.
inline double BestSeconds(int rounds, const std::function<void()>& work) {
    double best = 1e30;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) {
            best = seconds;
        }
    }
    return best;
}

// One result line: our figure, the peer's, and our time as a multiple of the peer's (below 1: faster).
inline void Report(const std::string& what, const std::string& ours, double ourSeconds,
                   const std::string& peer, double peerSeconds) {
    std::printf("%-34s %s %8.2f ms | %s %8.2f ms | ratio %.2f\n", what.c_str(), ours.c_str(),
                ourSeconds * 1e3, peer.c_str(), peerSeconds * 1e3, ourSeconds / peerSeconds);
    std::fflush(stdout);
}

// The machine's processors split for a client/server comparison: the last one for the servers, the others
// for the clients. Two clients compared against one server (or one client against two servers) then run
// under the same conditions: left to the scheduler, whichever side happened to share a processor with the
// other's work ran at half speed for the whole run (on two cores the HTTP client and its libcurl peer
// traded factors of two from one run to the next). Threads and processes started afterwards inherit the
// placement of their starter. On a machine with one processor nothing changes.
class CProcessorSplit {
public:
    CProcessorSplit() {
        cpu_set_t all;
        if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < 2) {
            return;
        }
        int last = -1;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &all)) {
                last = cpu;
            }
        }
        CPU_ZERO(&m_server);
        CPU_SET(last, &m_server);
        m_clients = all;
        CPU_CLR(last, &m_clients);
        m_possible = true;
    }
    // The process `pid` (a server of its own, such as nginx) to the servers' processor.
    void ServerProcess(pid_t pid) const {
        if (m_possible && pid > 0) {
            sched_setaffinity(pid, sizeof m_server, &m_server);
        }
    }
    // The calling thread, and what it starts from now on, to the servers' processor or the clients'.
    void ThisThreadServes() const { Place(m_server); }
    void ThisThreadIsClient() const { Place(m_clients); }

private:
    void Place(const cpu_set_t& set) const {
        if (m_possible) {
            sched_setaffinity(0, sizeof set, &set);
        }
    }

    bool m_possible = false;
    cpu_set_t m_server{};
    cpu_set_t m_clients{};
};

// A fresh directory under $TMPDIR (or /tmp), removed with its contents at destruction.
using CScratchDir = testing_support::CTempDir;

}  // namespace bench
