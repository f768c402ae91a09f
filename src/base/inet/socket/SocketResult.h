#pragma once

#include <cstddef>

namespace kolib::inet::socket {

// What one socket operation came to: how it ended and, for a transfer, how many bytes moved before it
// ended. Every socket operation that can fail answers one (see CustomSocket.h for the whole convention).
class SocketResult {
public:
    enum class Outcome {
        kDone,  // the operation did what was asked (a transfer moved Bytes() > 0, maybe fewer than asked)
        kWouldBlock,  // a non-blocking socket had nothing to give or no room to take; try in a later pass
        kClosed,      // the peer closed the connection; the socket has been closed
        kFailed,      // a system error, its code (errno) in Error()
    };

    static SocketResult Done(size_t bytes = 0) { return SocketResult(Outcome::kDone, bytes, 0); }
    static SocketResult WouldBlock(size_t bytes = 0) { return SocketResult(Outcome::kWouldBlock, bytes, 0); }
    static SocketResult Closed(size_t bytes = 0) { return SocketResult(Outcome::kClosed, bytes, 0); }
    static SocketResult Failed(int error, size_t bytes = 0) {
        return SocketResult(Outcome::kFailed, bytes, error);
    }
    // Done for 0, Failed with the code otherwise: for calls that report an errno-style code.
    static SocketResult FromError(int error) { return error == 0 ? Done() : Failed(error); }
    // The same outcome (and error) with `bytes` moved: for an operation made of several transfers.
    SocketResult Carrying(size_t bytes) const { return SocketResult(m_outcome, bytes, m_error); }

    Outcome What() const { return m_outcome; }
    bool IsDone() const { return m_outcome == Outcome::kDone; }
    bool IsWouldBlock() const { return m_outcome == Outcome::kWouldBlock; }
    bool IsClosed() const { return m_outcome == Outcome::kClosed; }
    bool IsFailed() const { return m_outcome == Outcome::kFailed; }
    explicit operator bool() const { return IsDone(); }
    // The bytes moved before the operation ended, whatever its outcome.
    size_t Bytes() const { return m_bytes; }
    // The system error code of a failed operation; 0 for every other outcome.
    int Error() const { return m_error; }

private:
    SocketResult(Outcome outcome, size_t bytes, int error)
        : m_outcome(outcome), m_bytes(bytes), m_error(error) {}

    Outcome m_outcome;
    size_t m_bytes;
    int m_error;
};

}  // namespace kolib::inet::socket
