/*
 * Collects the addresses found in the settings into one list, builds one for the update server,
 * and filters the list at the end.
 */
#include "embed/OperatorAddresses.h"

#include "platform/flash/WebOrigin.h"

namespace embed {

std::vector<std::string> OperatorAddressesOf(const config::Settings& settings) {
    std::vector<std::string> addresses{settings.firstUrl, settings.gameheader, settings.ipUrl};
    for (const config::LinkRecord& link : settings.links) {
        addresses.push_back(link.url);
    }
    for (const config::GameButtonRecord& button : settings.gameButtons) {
        addresses.push_back(button.url);
    }
    if (!settings.server.empty()) {
        const bool hasScheme = settings.server.find("://") != std::string::npos;
        addresses.push_back((hasScheme ? "" : "http://") + settings.server + ":" +
                            std::to_string(settings.port) + "/");
    }
    // Filtering last covers every source above, empty settings included; duplicates stay in the
    // list.
    std::erase_if(addresses, [](const std::string& a) { return !platform::flash::ParseWebOrigin(a); });
    return addresses;
}

}  // namespace embed
