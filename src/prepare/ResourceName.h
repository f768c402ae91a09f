#pragma once

#include <optional>
#include <string>

namespace prepare {

// A name the game asked for, as the file service uses it.
struct ResourceName {
    // The file: "/" separated components, without the query. The cache file and the dictionary entry
    // are named by it.
    std::string path;
    // What follows the resource base in the download address: the path with each byte that is not
    // plain URL text percent-encoded (an escape the name already carries is kept as it is), then the
    // query as the game wrote it, again with only the bytes a URL cannot carry encoded.
    std::string urlSuffix;
};

// Reads a requested name "path[?query]". The path must stay inside the cache directory and below the
// resource base: relative, no ".." component, no backslash or NUL, no escape that stands for "/", "\"
// or NUL, and no component that is "." or ".." once its escapes are read; it must name a file (not
// empty, no trailing "/"). Empty and "." components are dropped ("a//b" and "./a" are "a/b" and "a").
// Nothing when the name is refused.
std::optional<ResourceName> ParseResourceName(const std::string& name);

// Whether the file service takes the name at all (ParseResourceName gives a result).
bool IsSafeResourceName(const std::string& name);

// True when `path` is `root` or lies below it. Both are absolute; "." components are ignored, a ".."
// component refuses the path, and where they exist symbolic links are resolved first.
bool IsInsideDirectory(const std::string& path, const std::string& root);

// The same test; when it holds, `relative` is where `path` lies below `root` once both are resolved ("" for
// the root itself, otherwise "/" separated without a trailing "/"). Of a path that does not exist yet,
// the longest part that exists is resolved, so a link on the way is followed to where it really leads.
bool DirectoryBelow(const std::string& path, const std::string& root, std::string& relative);

}  // namespace prepare
