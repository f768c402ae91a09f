#pragma once

#include <cstddef>
#include <string>

namespace kolib::file {

// True when `path` names an existing file or directory.
bool FileExists(const std::string& path);

// Copies the part of `path` before its last "/" into `buffer` (at most capacity - 1 bytes, then a
// terminator) and answers the length of that part; 0 when there is no "/" after the first character.
size_t GetDirectoryPart(const char* path, char* buffer, size_t capacity);
std::string GetDirectoryPart(const std::string& path);

// Creates every missing directory along `path` (components separated by one or more "/"). Answers false
// when a component exists as something other than a directory, when one cannot be created, or when the
// path is longer than PATH_MAX (errno then says which: ENOTDIR, the mkdir error, ENAMETOOLONG); nothing
// is created below a failing component.
bool CreateDirectoryTree(const std::string& path);

}  // namespace kolib::file
