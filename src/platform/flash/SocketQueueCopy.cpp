#include "platform/flash/SocketQueueCopy.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

namespace platform::flash {

namespace {

// WebAssembly instructions used below.
constexpr uint8_t kIf = 0x04, kEnd = 0x0b, kNop = 0x01, kLocalGet = 0x20, kLocalSet = 0x21, kLocalTee = 0x22,
                  kLoad = 0x28, kStore = 0x36, kConst = 0x41, kGeU = 0x4f, kLtU = 0x49, kAdd = 0x6a,
                  kSub = 0x6b, kSelect = 0x1b, kEmptyBlock = 0x40, kAlign4 = 0x02;
constexpr std::array<uint8_t, 4> kMemoryCopy = {0xfc, 0x0a, 0x00, 0x00};

// The loop inside `Vec<u8>::from_iter(vec_deque::Drain<u8>)`, after the first byte has been taken. Its
// locals: 1 the count of bytes in the vector (set to 1 here), 2 the queue (capacity at 0, buffer at 4,
// head at 8), 4 the vector's buffer, 5 the vector (its length at 12), 6 the bytes left to take, 9 the
// drain's first index. The vector was made with room for all of them, so the growth call in the loop is
// never taken.
constexpr std::array<uint8_t, 117> kByteLoop = {
    0x41, 0x01, 0x21, 0x01, 0x03, 0x40, 0x20, 0x01, 0x20, 0x09, 0x6a, 0x22, 0x08, 0x20, 0x02, 0x28, 0x02,
    0x04, 0x20, 0x02, 0x28, 0x02, 0x08, 0x22, 0x0a, 0x20, 0x02, 0x28, 0x02, 0x00, 0x22, 0x0b, 0x41, 0x00,
    0x20, 0x08, 0x20, 0x0a, 0x6a, 0x20, 0x0b, 0x4f, 0x1b, 0x6b, 0x6a, 0x6a, 0x2d, 0x00, 0x00, 0x21, 0x08,
    0x20, 0x05, 0x28, 0x02, 0x04, 0x20, 0x01, 0x46, 0x04, 0x40, 0x20, 0x05, 0x41, 0x04, 0x6a, 0x20, 0x01,
    0x20, 0x06, 0x41, 0x01, 0x41, 0x01, 0x10, 0xfe, 0x38, 0x20, 0x05, 0x28, 0x02, 0x08, 0x21, 0x04, 0x0b,
    0x20, 0x01, 0x20, 0x04, 0x6a, 0x20, 0x08, 0x3a, 0x00, 0x00, 0x20, 0x05, 0x20, 0x01, 0x41, 0x01, 0x6a,
    0x22, 0x01, 0x36, 0x02, 0x0c, 0x20, 0x06, 0x41, 0x01, 0x6b, 0x22, 0x06, 0x0d, 0x00, 0x0b,
};

// The feature the replacement needs, as the build's target_features section names it.
constexpr std::string_view kBulkMemory =
    "+\x0b"
    "bulk-memory";

class CCode {
public:
    CCode& Get(uint8_t local) { return Op(kLocalGet, local); }
    CCode& Set(uint8_t local) { return Op(kLocalSet, local); }
    CCode& Tee(uint8_t local) { return Op(kLocalTee, local); }
    CCode& Const(uint8_t small) { return Op(kConst, small); }  // 0..63: one byte of signed LEB128
    CCode& Load(uint8_t offset) { return Op(kLoad, kAlign4, offset); }
    CCode& Store(uint8_t offset) { return Op(kStore, kAlign4, offset); }
    CCode& Op(uint8_t op) {
        m_bytes.push_back(op);
        return *this;
    }
    CCode& Op(uint8_t op, uint8_t a) { return Op(op).Op(a); }
    CCode& Op(uint8_t op, uint8_t a, uint8_t b) { return Op(op).Op(a).Op(b); }
    CCode& MemoryCopy() {
        m_bytes.insert(m_bytes.end(), kMemoryCopy.begin(), kMemoryCopy.end());
        return *this;
    }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// The same work in two block copies. With n = local 6 bytes left, the first taken from the queue's
// logical index local 9 + 1:
//   start = head + index + 1, less the capacity when it passes the ring's end       (local 8)
//   first = min(capacity - start, n)                                                 (local 10)
//   copy first bytes from buffer + start to vector + 1, then n - first from buffer to vector + 1 + first
//   the vector's length and local 1 become n + 1, local 6 becomes 0, as the loop leaves them.
// Locals 8, 10 and 11 are scratch in the loop and read by nothing after it.
std::vector<uint8_t> BlockCopies() {
    CCode code;
    code.Get(2).Load(8).Get(9).Op(kAdd).Const(1).Op(kAdd).Tee(8);
    code.Get(2).Load(0).Tee(11).Op(kGeU).Op(kIf, kEmptyBlock);
    code.Get(8).Get(11).Op(kSub).Set(8).Op(kEnd);
    code.Get(11).Get(8).Op(kSub).Tee(10).Get(6).Get(10).Get(6).Op(kLtU).Op(kSelect).Set(10);
    code.Get(4).Const(1).Op(kAdd).Get(2).Load(4).Get(8).Op(kAdd).Get(10).MemoryCopy();
    code.Get(4).Const(1).Op(kAdd).Get(10).Op(kAdd).Get(2).Load(4).Get(6).Get(10).Op(kSub).MemoryCopy();
    code.Get(5).Get(6).Const(1).Op(kAdd).Tee(1).Store(12);
    code.Const(0).Set(6);
    std::vector<uint8_t> bytes = code.Take();
    bytes.resize(kByteLoop.size(), kNop);  // the function keeps its length: nothing else in the build moves
    return bytes;
}

}  // namespace

std::optional<SocketQueueCopy::Patch> SocketQueueCopy::Find(const uint8_t* build, size_t size) {
    const uint8_t* end = build + size;
    const std::boyer_moore_horspool_searcher loop(kByteLoop.begin(), kByteLoop.end());
    const uint8_t* found = std::search(build, end, loop);
    if (found == end || std::search(found + 1, end, loop) != end) {
        return std::nullopt;
    }
    const std::boyer_moore_horspool_searcher feature(kBulkMemory.begin(), kBulkMemory.end());
    if (std::search(build, end, feature) == end) {
        return std::nullopt;
    }
    Patch patch;
    patch.offset = static_cast<size_t>(found - build);
    patch.bytes = BlockCopies();
    return patch;
}

}  // namespace platform::flash
