#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "PackageWriter.h"

namespace tools {

// Every regular file under `directory`, named relative to it ("/" separators), sorted by name. The
// folder is the operator's, but what it links to need not be: a symbolic link is followed only while its
// target lies inside `directory` (so a package or a CDN tree never takes in, say, /etc), and a directory
// link that leads back to a directory being walked is a loop. Both are refused: answers false with
// `error` naming the link. Broken links and anything that is neither a file nor a directory (a FIFO
// would block the reader) are left out, each with a line in `skipped`. Names are built from the entries
// read, so none has an empty, "." or ".." component.
bool ListFolderFiles(const std::string& directory, std::vector<PackageFile>& files, std::string& error,
                     std::vector<std::string>& skipped);

// True when `inner` is `outer` or lies below it, compared component by component; both are canonical.
bool IsPathInside(const std::filesystem::path& outer, const std::filesystem::path& inner);

}  // namespace tools
