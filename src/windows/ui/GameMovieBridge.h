#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "config/Settings.h"
#include "embed/MovieCommand.h"
#include "embed/ui/ShockwaveFlash.h"

namespace embed {
class COutsideAddressLookup;
}

namespace windows {

// The game window's conversation with its movie: calls into the movie (the start parameters, key and
// right-click reports), the movie's commands read from its calls and logged, and the machine-information
// report, whose public address is fetched off the user-interface thread. What a command does to the
// window is the window's business.
class GameMovieBridge {
public:
    // `flash` is the window's control; it may be empty (no player) or replaced while the bridge lives.
    GameMovieBridge(const config::Settings& settings, const std::unique_ptr<embed::CShockwaveFlash>& flash);
    ~GameMovieBridge();
    GameMovieBridge(const GameMovieBridge&) = delete;
    GameMovieBridge& operator=(const GameMovieBridge&) = delete;

    // Calls a function of the movie; the movie's answer is not used.
    void Call(const std::string& request) const;
    // The command in a call of the movie (invoke XML), decided for the window's `state`; nothing for a
    // call that is not a command.
    std::optional<embed::MovieCommandDecision> ReadCommand(const std::string& request,
                                                           const embed::MovieWindowState& state) const;
    // Reports the first adapter's hardware address and the public address (the `ipUrl` page, at most
    // three seconds) to the movie once the page has answered.
    void SendMachineInfo();

private:
    const config::Settings& m_settings;
    const std::unique_ptr<embed::CShockwaveFlash>& m_flash;
    std::unique_ptr<embed::COutsideAddressLookup> m_outsideAddress;  // made at the first report
};

}  // namespace windows
