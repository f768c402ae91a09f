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

// Gives the server process `server` a processor of its own and the calling thread the others; threads
// and processes the caller starts afterwards inherit that. Two clients compared against one server then
// run under the same conditions: left to the scheduler, whichever of them happened to share the server's
// processor ran at half speed for the whole run (on two cores the client and the peer traded factors of
// two from one run to the next). Nothing changes on a machine with one processor.
inline void KeepApartFrom(pid_t server) {
    cpu_set_t all;
    if (server <= 0 || sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < 2) {
        return;
    }
    int last = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            last = cpu;
        }
    }
    cpu_set_t serverSet;
    CPU_ZERO(&serverSet);
    CPU_SET(last, &serverSet);
    cpu_set_t ours = all;
    CPU_CLR(last, &ours);
    if (sched_setaffinity(server, sizeof serverSet, &serverSet) == 0) {
        sched_setaffinity(0, sizeof ours, &ours);
    }
}

// A fresh directory under $TMPDIR (or /tmp), removed with its contents at destruction.
using CScratchDir = testing_support::CTempDir;

}  // namespace bench
