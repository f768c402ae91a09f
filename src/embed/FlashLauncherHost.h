#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/Settings.h"

namespace embed {

// What the Flash launcher dialog needs of the application that runs it.
class IFlashLauncherHost {
public:
    virtual ~IFlashLauncherHost() = default;
    virtual const config::Settings& GetSettings() const = 0;
    // Reads an entry of the configuration package into memory; a missing one has been told to the user.
    virtual bool ReadPackageEntry(const std::string& name, std::vector<uint8_t>& out) = 0;
    // Runs the skinned launcher window modally (made on first use); answers its result.
    virtual int ShowLauncher() = 0;
};

}  // namespace embed
