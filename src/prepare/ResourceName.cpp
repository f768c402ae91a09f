/*
 * Turns a requested name into a relative file path plus a URL suffix, and tests whether one
 * absolute path lies at or below another. The name check works on the text alone, part by part,
 * and looks at each part both as written and with its escapes decoded. The directory check asks
 * the file system first, through Resolved, and then compares whole components. Nothing here keeps
 * state between calls.
 */
#include "prepare/ResourceName.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace prepare {

namespace {

// Splits at "/", so "/a//./b/" gives "a" and "b". A ".." is reported through `hasDotDot` and left
// out of the result, so the parts mean something only while that flag is false.
std::vector<std::string> Components(const std::string& path, bool& hasDotDot) {
    std::vector<std::string> parts;
    hasDotDot = false;
    size_t start = 0;
    // After a trailing "/" `start` equals the size; substr still accepts that and yields an empty
    // part, which is dropped.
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
        // With "/c/link" leading to "/d", "/c/link/new/x" first moves "/x" and then "/new" into
        // `tail`, and the result is "/d/new/x".
        tail = head.substr(slash) + tail;
        head.resize(slash);
    }
    // Reached for "/new" when it does not exist: `head` is empty after one cut, and the path is
    // returned unchanged.
    return path;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// `i` must be a valid index. The length test comes before the reads, so a cut "%4" at the end is
// no escape.
bool IsEscapeAt(const std::string& text, size_t i) {
    return text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0;
}

// The bytes the "%XX" escapes of `text` stand for; anything else as it is.
std::string DecodeEscapes(const std::string& text) {
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsEscapeAt(text, i)) {
            // "%2F" gives 2 * 16 + 15 = 47, the "/". Decoding is done once: "%252F" becomes "%2F".
            plain += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// `text` with every byte that is not plain URL text percent-encoded; escapes already there are kept. In a
// query the separators of its fields ("&", "=" and the like) stay as they are too.
std::string EncodeForUrl(const std::string& text, bool query) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (size_t i = 0; i < text.size(); ++i) {
        // Unsigned, because a negative char would index outside kHex below; byte 0xE4 becomes
        // "%E4".
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~';
        // "#" is not in the list: left bare it would begin a fragment and cut the query short.
        const bool querySeparator =
            query &&
            std::string_view("!$&'()*+,;=:@/?").find(static_cast<char>(byte)) != std::string_view::npos;
        // For an escape only its "%" needs this test, as the two digits are plain by themselves.
        // "%41" stays, while "100%" becomes "100%25".
        if (plain || querySeparator || IsEscapeAt(text, i)) {
            encoded += text[i];
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

}  // namespace

std::optional<ResourceName> ParseResourceName(const std::string& name) {
    const size_t question = name.find('?');
    const std::string path = name.substr(0, question);
    // Tested before empty parts are dropped, or "/a" and "a/" would both pass as "a".
    if (path.empty() || path[0] == '/' || path.back() == '/' || path.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    ResourceName parsed;
    size_t start = 0;
    while (start <= path.size()) {
        // Without a further "/" the end is the size, so `start` moves past it and the loop stops.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        const std::string plain = DecodeEscapes(part);
        // The length 3 is needed: without it the set of characters would end before its NUL.
        if (part == ".." || plain == "." || plain == ".." ||
            plain.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
            return std::nullopt;
        }
        if (!parsed.path.empty()) {
            parsed.path += '/';
            parsed.urlSuffix += '/';
        }
        // The decoded text serves the checks only; "a%20b" is stored with its escape.
        parsed.path += part;
        parsed.urlSuffix += EncodeForUrl(part, false);
    }
    // A name such as "." or "./." has no part left.
    if (parsed.path.empty()) {
        return std::nullopt;
    }
    if (question != std::string::npos) {
        parsed.urlSuffix += '?' + EncodeForUrl(name.substr(question + 1), true);
    }
    return parsed;
}

bool IsSafeResourceName(const std::string& name) {
    return ParseResourceName(name).has_value();
}

bool IsInsideDirectory(const std::string& path, const std::string& root) {
    std::string relative;
    return DirectoryBelow(path, root, relative);
}

bool DirectoryBelow(const std::string& path, const std::string& root, std::string& relative) {
    // Cleared first, so a refused path leaves `relative` empty.
    relative.clear();
    if (path.empty() || root.empty() || path[0] != '/' || root[0] != '/') {
        return false;
    }
    bool pathDotDot = false;
    bool rootDotDot = false;
    const std::vector<std::string> pathParts = Components(Resolved(path), pathDotDot);
    const std::vector<std::string> rootParts = Components(Resolved(root), rootDotDot);
    // The size test also keeps the index into `pathParts` below in range.
    if (pathDotDot || rootDotDot || pathParts.size() < rootParts.size()) {
        return false;
    }
    // Comparing components, not characters, keeps "/data/cache2" from counting as below
    // "/data/cache".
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
