// Hands arbitrary bytes to the game-parameter answer handler as the game server's XML, with a host
// that checks what it is handed. The CDN address it stores must be normalised (ending in "/", within its
// length).
#include <cstddef>
#include <cstdint>
#include <string>

#include "prepare/GameParams.h"

namespace {

class CCheckingHost : public prepare::IPrepareHost {
public:
    void SetGameParams(const std::string&) override {}
    void SetCdnAddress(const std::string& address) override {
        if (address.size() < 2 || address.size() > prepare::kMaxCdnAddressLength + 1 ||
            address.back() != '/') {
            __builtin_trap();
        }
    }
    void SubmitRequest(int, const std::string&) override {}
    void SetDictionaryReady() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CCheckingHost host;
    prepare::ApplyGameParams(host, data, size, "hashkey.txt");
    return 0;
}
