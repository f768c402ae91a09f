#pragma once

#include <cstddef>
#include <cstdint>

namespace kolib::inet::socket {

// The frame magic: the 32-bit value 0xCCEECCFF, little-endian on the wire (bytes FF CC EE CC).
inline constexpr uint32_t kFrameMagic = 0xCCEECCFFu;
inline constexpr size_t kFrameHeaderSize = 8;

// What the parser tells its owner while it walks the buffered bytes.
class IFrameSink {
public:
    virtual ~IFrameSink() = default;
    // A whole frame: command byte and the payload after it.
    virtual void OnFrame(uint8_t command, const uint8_t* payload, size_t length) = 0;
    // A frame with L = 0.
    virtual void OnEmptyFrame() = 0;
    // Bytes that did not start with the magic were skipped up to the next magic.
    virtual void OnResync(size_t skipped) = 0;
    // No magic in the buffered bytes: all but the last were dropped.
    virtual void OnNoHeader() = 0;
    // A frame announced more than the limit allows; parsing stops and the connection must close.
    virtual void OnOversized(uint32_t length) = 0;
    // Asked before each frame: true stops the walk there, leaving the rest for a later call.
    virtual bool Paused() const { return false; }
};

// Walks frames (magic, L, L bytes of body) from `data` + `position` to `data` + `size`. Answers the new
// read position: after the last whole frame, at the start of an incomplete one, or at the last byte when
// no magic was found. A frame longer than `maxFrameLength` stops the walk with OnOversized; a sink that
// is Paused stops it before the next frame.
size_t ParseFrames(const uint8_t* data, size_t size, size_t position, uint32_t maxFrameLength,
                   IFrameSink& sink);

// True when ParseFrames would act on these bytes now: a whole frame (or one over the limit) waits at the
// start, or the start is no frame header and must be skipped. False for nothing or only part of a frame.
bool HasFrameWork(const uint8_t* data, size_t size, uint32_t maxFrameLength);

}  // namespace kolib::inet::socket
