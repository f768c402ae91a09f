/*
 * Tests a directory by making and removing a uniquely named file, after creating the path's
 * missing parts when asked.
 */
#include "base/file/WritableDirectory.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

#include "base/file/FileHelpers.h"

namespace kolib::file {

int ProbeWritableDirectory(const std::string& path) {
    // Appending "/" to an empty path would probe the root directory instead of the current one.
    std::string probe = path.empty() ? std::string("./") : path;
    if (probe.back() != '/') {
        probe += '/';
    }
    probe += ".write-probe-XXXXXX";
    const int fd = mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        return errno != 0 ? errno : EACCES;
    }
    close(fd);
    unlink(probe.c_str());
    return 0;
}

int PrepareWritableDirectory(const std::string& path) {
    // Cleared so that an errno left by earlier code is not returned as this failure's reason.
    errno = 0;
    if (!CreateDirectoryTree(path)) {
        return errno != 0 ? errno : EACCES;
    }
    return ProbeWritableDirectory(path);
}

}  // namespace kolib::file
