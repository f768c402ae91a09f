#pragma once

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

// A fresh directory under $TMPDIR (or /tmp), removed with its contents at destruction.
using CScratchDir = testing_support::CTempDir;

}  // namespace bench
