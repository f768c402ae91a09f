#pragma once

#include <string>

namespace app {

// The address of a file on the update server: "http://" (unless `server` already starts with it, in
// any letter case), the server, ":", the port (always written) and the path. Empty for an empty server.
std::string BuildUpdateUrl(const std::string& server, int port, const std::string& path);

// A version is "major.minor"; each part is read as a decimal integer the C way and a missing part is 0,
// so 1.09 equals 1.9 and 1.10 is newer than 1.9.
struct Version {
    int major = 0;
    int minor = 0;
};

Version ParseVersion(const std::string& text);
bool IsNewerVersion(const Version& candidate, const Version& current);

}  // namespace app
