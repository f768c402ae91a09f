#pragma once

#include <memory>
#include <string>

#include "config/Settings.h"
#include "embed/ui/ShockwaveFlash.h"
#include "platform/ui/Image.h"

namespace windows {

// What the game window needs of the application that runs it.
class IGameHost {
public:
    virtual ~IGameHost() = default;
    virtual const config::Settings& GetSettings() const = 0;
    // A picture of the package; null when it is missing (the reader has told the user) or unreadable.
    virtual std::unique_ptr<platform::ui::CImage> LoadPackageImage(const std::string& name) = 0;
    // The data directory, ending with "/": the game frame file lies there.
    virtual std::string GetDataDirectory() const = 0;
    // The flash variables of the game parameters, for the movie.
    virtual std::string GetGameParams() const = 0;
    virtual std::string GetExecutablePath() const = 0;
    // A Flash control started ahead of the window (null when there is none); the window takes it over.
    virtual std::unique_ptr<embed::CShockwaveFlash> TakeWarmFlash() { return nullptr; }
    // The port of the file service that the movie connects to.
    virtual int GetFileServicePort() const { return 0; }
    // A connection to the file service made inside the process, for the movie's socket to that port: the
    // caller owns the descriptor; -1 when none can be made (then the socket goes to the port itself).
    virtual int OpenFileServiceConnection() { return -1; }
};

}  // namespace windows
