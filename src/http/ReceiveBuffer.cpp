/*
 * Turns the system's receive buffer ceiling into one choice for the whole process and applies it
 * to sockets.
 */
#include "http/ReceiveBuffer.h"

#include <sys/socket.h>

#include <fstream>

namespace http {

int ReceiveBuffer::Choose(long systemMaxBytes) {
    return systemMaxBytes >= kWantedBytes ? kWantedBytes : 0;
}

int ReceiveBuffer::ForThisSystem() {
    static const int chosen = [] {
        // Stays -1 when the file cannot be opened, which makes Choose answer 0.
        long systemMax = -1;
        std::ifstream("/proc/sys/net/core/rmem_max") >> systemMax;
        return Choose(systemMax);
    }();
    return chosen;
}

bool ReceiveBuffer::Apply(int fd, int bytes) {
    return bytes == 0 || setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes) == 0;
}

}  // namespace http
