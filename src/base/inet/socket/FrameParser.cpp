/*
 * Splits buffered bytes into frames and reports them to a sink, without copying or keeping state
 * between calls. ParseFrames answers how far it got; the bytes from there on must be offered again
 * with more data behind them. HasFrameWork tells beforehand, from the header alone, whether such a
 * call would get anywhere.
 */
#include "base/inet/socket/FrameParser.h"

namespace kolib::inet::socket {

namespace {

uint32_t ReadLittleEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

}  // namespace

size_t ParseFrames(const uint8_t* data, size_t size, size_t position, uint32_t maxFrameLength,
                   IFrameSink& sink) {
    while (size - position >= kFrameHeaderSize && !sink.Paused()) {
        if (ReadLittleEndian32(data + position) != kFrameMagic) {
            size_t next = position + 1;
            while (next + 4 <= size && ReadLittleEndian32(data + next) != kFrameMagic) {
                ++next;
            }
            if (next + 4 > size) {
                sink.OnNoHeader();
                return size - 1;
            }
            sink.OnResync(next - position);
            position = next;
            // The skip may leave fewer than 8 bytes, too few to read a length from; the returned
            // position then stands at the magic.
            if (size - position < kFrameHeaderSize) {
                break;
            }
        }
        const uint32_t length = ReadLittleEndian32(data + position + 4);
        if (length > maxFrameLength) {
            sink.OnOversized(length);
            return position;
        }
        // Subtracting cannot wrap, as at least 8 bytes remain here, whereas adding a large
        // `length` to the position could where size_t has 32 bits.
        if (length > size - position - kFrameHeaderSize) {
            break;  // wait for the rest of the frame
        }
        const uint8_t* body = data + position + kFrameHeaderSize;
        position += kFrameHeaderSize + length;
        if (length == 0) {
            sink.OnEmptyFrame();
        } else {
            sink.OnFrame(body[0], body + 1, length - 1);
        }
    }
    return position;
}

bool HasFrameWork(const uint8_t* data, size_t size, uint32_t maxFrameLength) {
    if (size < kFrameHeaderSize) {
        return false;
    }
    if (ReadLittleEndian32(data) != kFrameMagic) {
        return true;
    }
    const uint32_t length = ReadLittleEndian32(data + 4);
    // A length of 5 needs 13 bytes: with 12, 5 <= 4 fails and the answer is false.
    return length > maxFrameLength || length <= size - kFrameHeaderSize;
}

}  // namespace kolib::inet::socket
