#include "prepare/ResourceName.h"

#include <limits.h>
#include <stdlib.h>

#include <vector>

namespace prepare {

namespace {

std::vector<std::string> Components(const std::string& path, bool& hasDotDot) {
    std::vector<std::string> parts;
    hasDotDot = false;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = path.find('/', start);
        const std::string part =
            path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") {
            hasDotDot = true;
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return parts;
}

// Resolves the longest leading part of `path` that exists and appends the rest as written: a directory
// that is not there yet below a link lies where the link leads, not where its name suggests.
std::string Resolved(const std::string& path) {
    char resolved[PATH_MAX];
    std::string head = path;
    std::string tail;
    while (!head.empty()) {
        if (realpath(head.c_str(), resolved) != nullptr) {
            return std::string(resolved) + tail;
        }
        const size_t slash = head.find_last_of('/');
        if (slash == std::string::npos) {
            break;
        }
        tail = head.substr(slash) + tail;
        head.resize(slash);
    }
    return path;
}

}  // namespace

bool IsSafeResourceName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return false;
    }
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('/', start);
        const std::string part =
            name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (end == std::string::npos) {
            return true;
        }
        start = end + 1;
    }
}

bool IsInsideDirectory(const std::string& path, const std::string& root) {
    std::string relative;
    return DirectoryBelow(path, root, relative);
}

bool DirectoryBelow(const std::string& path, const std::string& root, std::string& relative) {
    relative.clear();
    if (path.empty() || root.empty() || path[0] != '/' || root[0] != '/') {
        return false;
    }
    bool pathDotDot = false;
    bool rootDotDot = false;
    const std::vector<std::string> pathParts = Components(Resolved(path), pathDotDot);
    const std::vector<std::string> rootParts = Components(Resolved(root), rootDotDot);
    if (pathDotDot || rootDotDot || pathParts.size() < rootParts.size()) {
        return false;
    }
    for (size_t i = 0; i < rootParts.size(); ++i) {
        if (pathParts[i] != rootParts[i]) {
            return false;
        }
    }
    for (size_t i = rootParts.size(); i < pathParts.size(); ++i) {
        relative += (relative.empty() ? "" : "/") + pathParts[i];
    }
    return true;
}

}  // namespace prepare
