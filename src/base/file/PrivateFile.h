#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace kolib::file {

// Whether a folder described by `info` lets a user other than `user` (or root) put files into it or
// take them away: another owner, or a group or world write bit. The self-update writes a build and a
// script there and moves them after the program has ended; in such a folder another user could swap
// them in between.
bool OthersMayWriteFolder(const struct stat& info, uid_t user);

// The same for the folder at `path` and this process's user; true (with the errno in `error`) when it
// cannot be looked at.
bool OthersMayWriteFolder(const std::string& path, int& error);

// Creates `path` afresh for writing, never through a link: whatever lies at that name already (a stale
// file, or a link planted to lead the write elsewhere) is removed first, and the new file is made
// exclusively. Answers the open descriptor (the caller closes it), or -1 with errno set.
int CreateFreshFile(const std::string& path, mode_t mode);

}  // namespace kolib::file
