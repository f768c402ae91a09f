/*
 * Opens, reads and replaces files below a fixed directory descriptor without following links
 * inside it. Reading first asks the kernel to resolve the whole name through OpenBeneath and, when
 * that answers ENOSYS, walks the components with OpenParent. Replacing a file and checking for
 * links walk the components in any case. The choice of kernel resolution is one flag shared by
 * every instance. Callers learn the reason for a failure from errno, so several clean-up steps
 * save and restore it.
 */
#include "base/file/BeneathDirectory.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace kolib::file {

namespace {

// O_PATH with O_NOFOLLOW alone would open a link as the link itself; O_DIRECTORY makes that case
// fail.
constexpr int kDirectoryFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Splits "a/b/c" into its components; false when one is empty, "." or "..".
bool SplitRelative(const std::string& relative, std::vector<std::string>& parts) {
    size_t start = 0;
    for (;;) {
        const size_t end = relative.find('/', start);
        std::string part = relative.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A leading, trailing or doubled slash gives an empty part, so absolute names are refused
        // too. An embedded null would end the name early in c_str(), and the name opened would not
        // be the one checked.
        if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string::npos) {
            return false;
        }
        parts.push_back(std::move(part));
        if (end == std::string::npos) {
            return true;
        }
        start = end + 1;
    }
}

bool WriteAll(int fd, const uint8_t* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t put = write(fd, bytes + done, size - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too, so a descriptor that takes nothing cannot keep the loop
        // spinning.
        if (put <= 0) {
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

CBeneathDirectory::CBeneathDirectory(const std::string& path)
    : m_fd(open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

CBeneathDirectory::~CBeneathDirectory() {
    if (m_fd >= 0) {
        close(m_fd);
    }
}

int CBeneathDirectory::OpenParent(const std::string& relative, std::string& leaf, bool create) const {
    std::vector<std::string> parts;
    if (m_fd < 0 || !SplitRelative(relative, parts)) {
        errno = EINVAL;
        return -1;
    }
    // A duplicate, because the loop closes each directory as it moves on and m_fd must stay open.
    int current = fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    // Stops before the last part: for "a/b/c" it opens a, then b within a, and leaves c to the
    // caller.
    for (size_t i = 0; current >= 0 && i + 1 < parts.size(); ++i) {
        int next = openat(current, parts[i].c_str(), kDirectoryFlags);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST means someone else made the entry in the meantime; the second open still
            // refuses it if it is a link.
            if (mkdirat(current, parts[i].c_str(), 0755) == 0 || errno == EEXIST) {
                next = openat(current, parts[i].c_str(), kDirectoryFlags);
            }
        }
        const int saved = errno;
        close(current);
        errno = saved;
        current = next;
    }
    // SplitRelative stores at least one part before it answers true, so back() is valid here.
    leaf = parts.back();
    return current;
}

namespace {

// Cleared for good when the kernel or a sandbox refuses openat2.
std::atomic<bool> g_kernelResolution{true};

}  // namespace

void CBeneathDirectory::SetKernelResolution(bool enabled) {
    g_kernelResolution = enabled;
}

int CBeneathDirectory::OpenBeneath(const std::string& relative, int flags) const {
    if (!g_kernelResolution.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = syscall(SYS_openat2, m_fd, relative.c_str(), &how, sizeof how);
    // All three become ENOSYS, the one value on which OpenRegularFile falls back to walking. Other
    // errors, such as a missing file or a link, are final answers and leave the flag alone.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM || errno == E2BIG)) {
        g_kernelResolution = false;
        errno = ENOSYS;
    }
    return static_cast<int>(fd);
}

int CBeneathDirectory::OpenRegularFile(const std::string& relative, size_t& size) const {
    std::vector<std::string> parts;
    // Checked even when the kernel resolves the name, since it would accept "a//b" or "a/../b" as
    // long as they stay below; both ways must refuse the same names.
    if (m_fd < 0 || !SplitRelative(relative, parts)) {
        errno = EINVAL;
        return -1;
    }
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    int fd = OpenBeneath(relative, kFlags);
    if (fd < 0 && errno == ENOSYS) {
        std::string leaf;
        const int parent = OpenParent(relative, leaf, false);
        if (parent < 0) {
            return -1;
        }
        fd = openat(parent, leaf.c_str(), kFlags);
        const int saved = errno;
        close(parent);
        errno = saved;
    }
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    // Tests the open descriptor rather than the name, so the file checked is the one that will be
    // read.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        errno = EINVAL;
        return -1;
    }
    size = static_cast<size_t>(status.st_size);
    return fd;
}

bool CBeneathDirectory::ReadRegularFile(const std::string& relative, std::vector<uint8_t>& bytes) const {
    size_t size = 0;
    const int fd = OpenRegularFile(relative, size);
    if (fd < 0) {
        return false;
    }
    bytes.resize(size);
    const bool ok = ReadWhole(fd, bytes.data(), size);
    close(fd);
    if (!ok) {
        // A failed read empties the vector, while a failed open above leaves its old content in
        // place.
        bytes.clear();
    }
    return ok;
}

bool CBeneathDirectory::ReplaceFile(const std::string& relative, const uint8_t* bytes, size_t size,
                                    mode_t mode) const {
    std::string leaf;
    const int parent = OpenParent(relative, leaf, true);
    if (parent < 0) {
        return false;
    }
    // Being in the same directory keeps the rename within one file system, where it swaps the file
    // in one step: readers see the old content or the new, not a mixture.
    const std::string temporary = leaf + ".partial";
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(parent, temporary.c_str(), flags, mode);
    if (fd < 0 && errno == EEXIST) {
        // Left by an earlier run, or planted: removing a link removes the link, not what it points to.
        unlinkat(parent, temporary.c_str(), 0);
        fd = openat(parent, temporary.c_str(), flags, mode);
    }
    bool ok = fd >= 0 && WriteAll(fd, bytes, size);
    if (fd >= 0) {
        // close can report a delayed write error, so its result counts before the rename. It
        // stands first in the condition so that it runs even when writing failed.
        ok = close(fd) == 0 && ok;
    }
    // Renaming over a link replaces the link itself.
    ok = ok && renameat(parent, temporary.c_str(), parent, leaf.c_str()) == 0;
    const int saved = errno;
    // The descriptor is already closed; its value only tells that this call made the temporary
    // file and so has to remove it.
    if (!ok && fd >= 0) {
        unlinkat(parent, temporary.c_str(), 0);
    }
    close(parent);
    errno = saved;
    return ok;
}

bool CBeneathDirectory::HasNoLinks(const std::string& relative) const {
    if (relative.empty()) {
        return m_fd >= 0;
    }
    std::string leaf;
    // The added "/x" makes OpenParent open the last directory of `relative` as well: "a/b" becomes
    // "a/b/x", a and b are opened, and x itself is not looked up.
    const int parent = OpenParent(relative + "/x", leaf, false);
    if (parent >= 0) {
        close(parent);
        return true;
    }
    // A directory that is not there yet will be made below when it is first written to.
    return errno == ENOENT;
}

bool ReadWhole(int fd, uint8_t* into, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, into + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<size_t>(got);
    }
    // With size 0 the loop above is skipped and this one-byte read alone decides whether the file
    // is empty.
    uint8_t extra;
    ssize_t more;
    do {
        more = read(fd, &extra, 1);
    } while (more < 0 && errno == EINTR);
    return more == 0;
}

}  // namespace kolib::file
