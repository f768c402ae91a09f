#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kolib::file {

// A directory that files are read, created and replaced below, never through a symbolic link and never
// outside it: every component of a relative name is opened on its own with O_NOFOLLOW, so a link planted
// anywhere below fails the operation instead of leading elsewhere. The directory itself is opened as
// given (a link to it is followed: whoever names it is trusted). Relative names are "/" separated; an
// empty, "." or ".." component is refused.
class CBeneathDirectory {
public:
    explicit CBeneathDirectory(const std::string& path);
    ~CBeneathDirectory();
    CBeneathDirectory(const CBeneathDirectory&) = delete;
    CBeneathDirectory& operator=(const CBeneathDirectory&) = delete;

    bool IsOpen() const { return m_fd >= 0; }

    // Names are resolved by the kernel in one call where it can (openat2), otherwise component by
    // component. Off makes every instance walk the components, so both ways can be tested on one machine.
    static void SetKernelResolution(bool enabled);

    // Opens a regular file below for reading and answers its descriptor (the caller closes it) and its
    // size; -1 (errno set) for whatever ReadRegularFile refuses.
    int OpenRegularFile(const std::string& relative, size_t& size) const;
    // Reads a regular file whole. False (errno set) when any component is a link or missing, or the file
    // is anything but a regular file: a FIFO or device is never waited on.
    bool ReadRegularFile(const std::string& relative, std::vector<uint8_t>& bytes) const;
    // Writes `bytes` into a temporary file beside `relative`, made exclusively with `mode` (less the
    // umask; a stale one or a link in its place is removed first, never written through), and renames it
    // over `relative`. Missing directories on the way are made.
    bool ReplaceFile(const std::string& relative, const uint8_t* bytes, size_t size,
                     mode_t mode = 0644) const;
    // True when every existing directory of `relative` is a real directory below this one; the missing
    // rest may be made later.
    bool HasNoLinks(const std::string& relative) const;

private:
    // The kernel resolves the whole name in one call, refusing links and escapes itself; -1 with errno
    // ENOSYS when it cannot (an older kernel, or a sandbox that forbids the call).
    int OpenBeneath(const std::string& relative, int flags) const;
    // Opens the directory that holds the last component and answers its descriptor (the caller closes
    // it) and the last component; -1 when a component is refused, a link, or missing and not `create`d.
    int OpenParent(const std::string& relative, std::string& leaf, bool create) const;

    int m_fd = -1;
};

// Reads exactly `size` bytes from `fd` into `into` and makes sure nothing follows: a file that shrank or
// grew while it was read is not whole.
bool ReadWhole(int fd, uint8_t* into, size_t size);

}  // namespace kolib::file
