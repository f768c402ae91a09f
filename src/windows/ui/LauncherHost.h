#pragma once

#include <memory>
#include <string>

#include "config/Settings.h"
#include "platform/ui/Image.h"

namespace windows {

// What the launcher window needs of the application that runs it.
class ILauncherHost {
public:
    virtual ~ILauncherHost() = default;
    virtual const config::Settings& GetSettings() const = 0;
    // A picture of the package; null when it is missing (the reader has told the user) or unreadable.
    virtual std::unique_ptr<platform::ui::CImage> LoadPackageImage(const std::string& name) = 0;
    virtual bool IsStartHidden() const = 0;
    virtual void SetStartHidden(bool hidden) = 0;
    virtual void SetGameAddress(const std::string& address) = 0;
    virtual int RunGameFlow() = 0;
    virtual std::string GetExecutablePath() const = 0;
};

}  // namespace windows
