/*
 * Path helpers that test for existence, cut a path down to its directory and make a directory with
 * its missing parents. The directory part is found in the text alone, while the other two ask the
 * system through stat and so follow symbolic links.
 */
#include "base/file/FileHelpers.h"

#include <limits.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace kolib::file {

bool FileExists(const std::string& path) {
    struct stat info {};
    // Directories count as existing too; a link whose target is gone does not.
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

size_t GetDirectoryPart(const char* path, char* buffer, size_t capacity) {
    const char* last = std::strrchr(path, '/');
    if (last == nullptr || last == path) {
        if (capacity > 0) {
            buffer[0] = '\0';
        }
        return 0;
    }
    const size_t length = static_cast<size_t>(last - path);
    if (capacity > 0) {
        const size_t copied = length < capacity - 1 ? length : capacity - 1;
        std::memcpy(buffer, path, copied);
        buffer[copied] = '\0';
    }
    // The full length, even when the buffer got less: "/opt/app/x" with capacity 5 stores "/opt"
    // and answers 8, so a result of at least the capacity means the text was cut.
    return length;
}

std::string GetDirectoryPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return {};
    }
    return path.substr(0, slash);
}

bool CreateDirectoryTree(const std::string& path) {
    if (path.size() >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::string prefix = path.size() > 0 && path[0] == '/' ? "/" : "";
    size_t position = 0;
    while (position < path.size()) {
        // Skips runs of slashes: "a//b/" yields the prefixes "a" and "a/b".
        while (position < path.size() && path[position] == '/') {
            ++position;
        }
        if (position >= path.size()) {
            break;
        }
        const size_t end = path.find('/', position);
        const std::string component =
            path.substr(position, end == std::string::npos ? std::string::npos : end - position);
        position = end == std::string::npos ? path.size() : end;
        if (!prefix.empty() && prefix.back() != '/') {
            prefix += '/';
        }
        prefix += component;

        struct stat info {};
        if (stat(prefix.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                errno = ENOTDIR;
                return false;
            }
            continue;
        }
        // EEXIST is accepted because another process may create the directory between the stat and
        // this call.
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

}  // namespace kolib::file
