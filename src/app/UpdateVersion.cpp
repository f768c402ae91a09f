/*
 * Builds update addresses and compares two-part versions as integers, major first, with minor
 * deciding only between equal majors.
 */
#include "app/UpdateVersion.h"

#include <strings.h>

#include "config/SettingsReader.h"

namespace app {

std::string BuildUpdateUrl(const std::string& server, int port, const std::string& path) {
    if (server.empty()) {
        return {};
    }
    const bool hasScheme = server.size() >= 7 && strncasecmp(server.c_str(), "http://", 7) == 0;
    // `path` is joined unchanged, so it must bring its own leading "/".
    return (hasScheme ? "" : "http://") + server + ":" + std::to_string(port) + path;
}

Version ParseVersion(const std::string& text) {
    Version version;
    const size_t dot = text.find('.');
    version.major = config::CSettingsReader::ParseInt(text.substr(0, dot).c_str());
    if (dot != std::string::npos) {
        // The minor part ends at the next dot: "2.10.3" gives major 2 and minor 10, and the 3 is
        // ignored.
        const std::string rest = text.substr(dot + 1);
        version.minor = config::CSettingsReader::ParseInt(rest.substr(0, rest.find('.')).c_str());
    }
    return version;
}

bool IsNewerVersion(const Version& candidate, const Version& current) {
    return candidate.major > current.major ||
           (candidate.major == current.major && candidate.minor > current.minor);
}

}  // namespace app
