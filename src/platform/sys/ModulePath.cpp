/*
 * Finds the running executable through the /proc/self/exe link and derives its directory from that
 * path.
 */
#include "platform/sys/ModulePath.h"

#include <limits.h>
#include <unistd.h>

namespace platform::sys {

std::string GetModulePath() {
    char buffer[PATH_MAX];
    // readlink adds no terminator, so the returned length alone bounds the string.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return {};
    }
    return std::string(buffer, static_cast<size_t>(length));
}

std::string GetModuleDirectory() {
    const std::string path = GetModulePath();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // For "/app" the slash is the root itself and must stay.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace platform::sys
