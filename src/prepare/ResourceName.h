#pragma once

#include <string>

namespace prepare {

// True when a requested name stays inside the cache directory: not empty, relative, "/" separated
// components that are neither empty, "." nor "..", and no backslash or NUL anywhere.
bool IsSafeResourceName(const std::string& name);

// True when `path` is `root` or lies below it. Both are absolute; "." components are ignored, a ".."
// component refuses the path, and where they exist symbolic links are resolved first.
bool IsInsideDirectory(const std::string& path, const std::string& root);

}  // namespace prepare
