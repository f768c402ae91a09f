/*
 * Takes the configured name as it stands or derives one from the path: "/opt/game/client.bin"
 * gives "client", and a file called ".bin" gives an empty name.
 */
#include "config/ProgramName.h"

namespace config {

std::string ProgramName(const std::string& initname, const std::string& executablePath) {
    if (!initname.empty()) {
        return initname;
    }
    const size_t slash = executablePath.rfind('/');
    std::string name = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    return name;
}

}  // namespace config
