// Reads arbitrary bytes as the outside-address page (the `ipUrl` setting's answer) the way the
// machine-information report does, and checks what it takes from them: text of one line between its
// brackets, or the fallback address.
#include <cstddef>
#include <cstdint>
#include <string>

#include "embed/MachineInfo.h"
#include "embed/MovieCallProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    std::string address = "untouched";
    const int result = embed::ParseOutsideAddressPage(page, address);
    if (result == embed::kOutsideAddressFound) {
        // Empty when the line's "]" comes before its "[".
        if (address.find('\n') != std::string::npos || address.find(']') != std::string::npos ||
            (!address.empty() && page.find("[" + address + "]") == std::string::npos)) {
            __builtin_trap();
        }
    } else if (result != embed::kOutsideAddressMissing || address != "untouched") {
        __builtin_trap();
    }
    const std::string reported = embed::PublicAddressFromPage(page);
    if (result != embed::kOutsideAddressFound && reported != embed::kFallbackPublicAddress) {
        __builtin_trap();
    }
    embed::BuildMachineInfoReport("00-11-22-33-44-55", reported, "tag");
    return 0;
}
