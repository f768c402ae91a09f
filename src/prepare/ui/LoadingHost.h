#pragma once

#include <memory>
#include <string>

#include "config/Settings.h"
#include "platform/ui/Image.h"
#include "prepare/IPrepareHost.h"

namespace prepare {

// What the loading window needs of the application that runs it, besides the preparation's own needs.
class ILoadingHost : public IPrepareHost {
public:
    virtual const config::Settings& GetSettings() const = 0;
    // A picture of the package; null when it is missing (the reader has told the user) or unreadable.
    virtual std::unique_ptr<platform::ui::CImage> LoadPackageImage(const std::string& name) = 0;
    // Ends with "/".
    virtual std::string GetDataDirectory() const = 0;
    virtual std::string GetCdnAddress() const = 0;
    virtual std::string GetExecutablePath() const = 0;
    // Preparation finished: the game window may open once the loading window has closed.
    virtual void SetStartGame() = 0;
    // The port the file service listens on.
    virtual void SetFileServicePort(int port) = 0;
};

}  // namespace prepare
