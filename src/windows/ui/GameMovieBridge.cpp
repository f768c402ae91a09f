/*
 * Carries requests to the movie's control and turns the movie's own requests into decisions for
 * the window. SendMachineInfo sends its report through Call as well; ReadCommand parses, logs and
 * dispatches, and leaves acting on the decision to its caller. The machine report is the
 * asynchronous path: its callback sends the report once the lookup has an address.
 */
#include "windows/ui/GameMovieBridge.h"

#include "base/Log.h"
#include "embed/MachineInfo.h"
#include "embed/MovieCallProtocol.h"
#include "embed/OutsideAddressLookup.h"
#include "http/PageFetch.h"
#include "platform/sys/NetworkAdapter.h"
#include "platform/ui/UiThread.h"

namespace windows {

namespace {

// The machine-information report waits this long at most for the outside-address page.
constexpr long kOutsideAddressTimeoutMs = 3000;

}  // namespace

GameMovieBridge::GameMovieBridge(const config::Settings& settings,
                                 const std::unique_ptr<embed::CShockwaveFlash>& flash)
    : m_settings(settings), m_flash(flash) {}

// Defined here because the header just forward-declares COutsideAddressLookup, and the unique_ptr
// needs the complete type to delete it.
GameMovieBridge::~GameMovieBridge() = default;

void GameMovieBridge::Call(const std::string& request) const {
    // m_flash refers to the window's own pointer, so this test sees a control replaced or dropped
    // since the last call.
    if (m_flash) {
        m_flash->CallFunction(request);
    }
}

std::optional<embed::MovieCommandDecision> GameMovieBridge::ReadCommand(
    const std::string& request, const embed::MovieWindowState& state) const {
    const auto arguments = embed::ParseMovieRequest(request);
    if (!arguments) {
        return std::nullopt;
    }
    std::string said;
    for (const std::string& argument : *arguments) {
        said += (said.empty() ? "" : " | ") + argument;
    }
    kolib::Log(kolib::kLogInfo, "game window: movie command %s", said.c_str());
    return embed::DispatchMovieCommand(*arguments, state, m_settings.title);
}

void GameMovieBridge::SendMachineInfo() {
    // The callback below captures this by value, since the local is gone when the address arrives.
    const std::string adapter = embed::FormatHardwareAddress(platform::sys::GetFirstAdapterAddress());
    if (!m_outsideAddress) {
        m_outsideAddress = std::make_unique<embed::COutsideAddressLookup>(
            [](const std::string& url) { return http::FetchPage(url, kOutsideAddressTimeoutMs); },
            platform::ui::PostToUiThread);
    }
    // The page is fetched off this thread: the window keeps painting and answering meanwhile, and the
    // report goes when the answer or the time-out comes.
    m_outsideAddress->Start(m_settings.ipUrl, [this, adapter](const std::string& address) {
        kolib::Log(kolib::kLogInfo, "game window: machine %s, public address %s", adapter.c_str(),
                   address.c_str());
        Call(embed::BuildMachineInfoReport(adapter, address, m_settings.from));
    });
}

}  // namespace windows
