// Feeds arbitrary bytes to the frame parser and reads every frame body with the packet reader, the way
// the file service reads its commands. Any read outside the buffer is caught by AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/inet/socket/FrameParser.h"
#include "base/inet/socket/PacketReader.h"

namespace {

using namespace kolib::inet::socket;

class CReadingSink : public IFrameSink {
public:
    void OnFrame(uint8_t command, const uint8_t* payload, size_t length) override {
        CPacketReader reader(payload, payload + length);
        char text[520];
        // Alternate the reads by command so both readers meet every shape of body.
        for (int i = 0; i < 4 && reader.Remaining() > 0; ++i) {
            if ((command >> i) & 1) {
                reader.ReadString(text, sizeof text);
            } else {
                reader.ReadUInt32();
            }
        }
        char tiny[2];
        reader.ReadString(tiny, sizeof tiny);
    }
    void OnEmptyFrame() override {}
    void OnResync(size_t) override {}
    void OnNoHeader() override {}
    void OnOversized(uint32_t) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so reading one byte too far is an error the sanitizer sees.
    std::vector<uint8_t> buffer(data, data + size);
    CReadingSink sink;
    size_t position = 0;
    if (size > 0) {
        position = ParseFrames(buffer.data(), buffer.size(), 0, 1 << 16, sink);
        if (position > size) {
            __builtin_trap();
        }
    }
    return 0;
}
