// Feeds arbitrary bytes to the frame parser and reads every frame body with the packet reader, the way
// the file service reads its commands. Any read outside the buffer is caught by AddressSanitizer. What
// the parser reports must account for the bytes exactly: each skip and each frame follows the one
// before, every frame is the magic, its length and that many bytes of the buffer, the answer is where
// the last of them ended, and what is left holds no whole frame. The frames written out again read back
// the same, with nothing skipped.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/inet/socket/FrameParser.h"
#include "base/inet/socket/PacketReader.h"

namespace {

using namespace kolib::inet::socket;

constexpr uint32_t kLimit = 1 << 16;

uint32_t Read32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void Append32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

struct Frame {
    bool empty;
    uint8_t command;
    std::vector<uint8_t> payload;
};

// Follows the parser through the buffer, checking each report against the bytes at its cursor.
class CAccountingSink : public IFrameSink {
public:
    CAccountingSink(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    void OnFrame(uint8_t command, const uint8_t* payload, size_t length) override {
        const size_t at = TakeHeader(length + 1);
        Check(command == m_data[at + kFrameHeaderSize] && payload == m_data + at + kFrameHeaderSize + 1);
        frames.push_back({false, command, std::vector<uint8_t>(payload, payload + length)});
        ReadBody(command, payload, length);
    }
    void OnEmptyFrame() override {
        TakeHeader(0);
        frames.push_back({true, 0, {}});
    }
    void OnResync(size_t skipped) override {
        Check(!m_skippedLast && skipped > 0 && cursor + skipped + 4 <= m_size);
        Check(Read32(m_data + cursor) != kFrameMagic);
        for (size_t i = cursor + 1; i < cursor + skipped; ++i) {
            Check(Read32(m_data + i) != kFrameMagic);  // stops at the first magic
        }
        Check(Read32(m_data + cursor + skipped) == kFrameMagic);
        cursor += skipped;
        m_skippedLast = true;
        ++resyncs;
    }
    void OnNoHeader() override { noHeader = true; }
    void OnOversized(uint32_t length) override {
        Check(cursor + kFrameHeaderSize <= m_size && Read32(m_data + cursor) == kFrameMagic &&
              Read32(m_data + cursor + 4) == length && length > kLimit);
        oversized = true;
    }

    size_t cursor = 0;
    size_t resyncs = 0;
    bool noHeader = false;
    bool oversized = false;
    std::vector<Frame> frames;

private:
    // The frame header at the cursor announces `length` bytes, all of them in the buffer.
    size_t TakeHeader(size_t length) {
        const size_t at = cursor;
        Check(at + kFrameHeaderSize + length <= m_size);
        Check(Read32(m_data + at) == kFrameMagic && Read32(m_data + at + 4) == length);
        cursor = at + kFrameHeaderSize + length;
        m_skippedLast = false;
        return at;
    }

    static void ReadBody(uint8_t command, const uint8_t* payload, size_t length) {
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

    const uint8_t* m_data;
    size_t m_size;
    bool m_skippedLast = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // An exact-size copy, so reading one byte too far is an error the sanitizer sees.
    std::vector<uint8_t> buffer(data, data + size);
    CAccountingSink sink(buffer.data(), buffer.size());
    const size_t position = ParseFrames(buffer.data(), buffer.size(), 0, kLimit, sink);
    Check(position <= size);
    if (sink.noHeader) {
        // No magic from the cursor on: all but the last byte are dropped.
        Check(position == size - 1 && !sink.oversized);
        for (size_t i = sink.cursor; i + 4 <= size; ++i) {
            Check(Read32(buffer.data() + i) != kFrameMagic);
        }
    } else {
        Check(position == sink.cursor);
        // Stopped at a frame over the limit, or nothing whole is left.
        Check(sink.oversized == HasFrameWork(buffer.data() + position, size - position, kLimit));
    }

    // The frames written out again read back as they were, with nothing skipped.
    std::vector<uint8_t> written;
    for (const Frame& frame : sink.frames) {
        Append32(written, kFrameMagic);
        Append32(written, frame.empty ? 0 : static_cast<uint32_t>(frame.payload.size() + 1));
        if (!frame.empty) {
            written.push_back(frame.command);
            written.insert(written.end(), frame.payload.begin(), frame.payload.end());
        }
    }
    if (!written.empty()) {
        CAccountingSink again(written.data(), written.size());
        Check(ParseFrames(written.data(), written.size(), 0, kLimit, again) == written.size());
        Check(again.resyncs == 0 && !again.noHeader && !again.oversized);
        Check(again.frames.size() == sink.frames.size());
        for (size_t i = 0; i < again.frames.size(); ++i) {
            Check(again.frames[i].empty == sink.frames[i].empty &&
                  again.frames[i].command == sink.frames[i].command &&
                  again.frames[i].payload == sink.frames[i].payload);
        }
    }
    return 0;
}
