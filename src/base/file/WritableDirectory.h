#pragma once

#include <string>

namespace kolib::file {

// Whether the program can keep files in a directory. Permission bits alone do not say it: a read-only
// mount, an immutable folder or a security module refuses what the bits allow, and root passes every
// bit. So a probe file is created in the directory and removed again; nothing else is left behind.

// Proves that a file can be created in the existing directory `path`. Answers 0 when it can, otherwise
// the errno of the step that failed.
int ProbeWritableDirectory(const std::string& path);

// Creates what is missing of `path` (CreateDirectoryTree) and then probes it. 0 or the errno.
int PrepareWritableDirectory(const std::string& path);

}  // namespace kolib::file
