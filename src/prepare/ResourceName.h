#pragma once

#include <string>

namespace prepare {

// True when a requested name stays inside the cache directory: not empty, relative, "/" separated
// components that are neither empty, "." nor "..", and no backslash or NUL anywhere.
bool IsSafeResourceName(const std::string& name);

// True when `path` is `root` or lies below it. Both are absolute; "." components are ignored, a ".."
// component refuses the path, and where they exist symbolic links are resolved first.
bool IsInsideDirectory(const std::string& path, const std::string& root);

// The same test; when it holds, `relative` is where `path` lies below `root` once both are resolved ("" for
// the root itself, otherwise "/" separated without a trailing "/"). Of a path that does not exist yet,
// the longest part that exists is resolved, so a link on the way is followed to where it really leads.
bool DirectoryBelow(const std::string& path, const std::string& root, std::string& relative);

}  // namespace prepare
