/*
 * Encodes numbers as LEB128, seven bits to a byte with the lowest first, and the high bit set
 * while more bytes follow.
 */
#include "platform/flash/WasmCode.h"

namespace platform::flash {

void AppendUnsignedLeb(std::vector<uint8_t>& out, uint64_t value) {
    // The body runs before the test so that 0 still yields one byte; 300 becomes 0xac 0x02.
    do {
        uint8_t byte = value & 0x7f;
        value >>= 7;
        if (value != 0) {
            byte |= 0x80;
        }
        out.push_back(byte);
    } while (value != 0);
}

void AppendSignedLeb(std::vector<uint8_t>& out, int64_t value) {
    bool more = true;
    while (more) {
        uint8_t byte = value & 0x7f;
        value >>= 7;  // arithmetic: the sign stays
        const bool signBit = (byte & 0x40) != 0;
        // The reader extends the sign from bit 6 of the last byte, so 64 needs a second byte (0xc0
        // 0x00) while -64 fits in one (0x40).
        more = !((value == 0 && !signBit) || (value == -1 && signBit));
        if (more) {
            byte |= 0x80;
        }
        out.push_back(byte);
    }
}

WasmCode& WasmCode::Unsigned(uint64_t value) {
    AppendUnsignedLeb(m_bytes, value);
    return *this;
}

WasmCode& WasmCode::Signed(int64_t value) {
    AppendSignedLeb(m_bytes, value);
    return *this;
}

}  // namespace platform::flash
