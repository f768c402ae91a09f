#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::flash {

// Writes WebAssembly instructions and the numbers in them, for the changes the Flash control makes to
// Ruffle's build as it serves it. Only what those changes use is here; memory operations take the
// natural alignment of their width.
class WasmCode {
public:
    WasmCode& Op(uint8_t op) {
        m_bytes.push_back(op);
        return *this;
    }
    WasmCode& Get(uint32_t local) { return Op(0x20).Unsigned(local); }
    WasmCode& Set(uint32_t local) { return Op(0x21).Unsigned(local); }
    WasmCode& Tee(uint32_t local) { return Op(0x22).Unsigned(local); }
    WasmCode& Const(int32_t value) { return Op(0x41).Signed(value); }
    WasmCode& Load(uint32_t offset) { return Op(0x28).Unsigned(2).Unsigned(offset); }
    WasmCode& Load8(uint32_t offset) { return Op(0x2d).Unsigned(0).Unsigned(offset); }
    WasmCode& Load16(uint32_t offset) { return Op(0x2f).Unsigned(1).Unsigned(offset); }
    WasmCode& Store(uint32_t offset) { return Op(0x36).Unsigned(2).Unsigned(offset); }
    WasmCode& Store8(uint32_t offset) { return Op(0x3a).Unsigned(0).Unsigned(offset); }
    WasmCode& Call(uint32_t function) { return Op(0x10).Unsigned(function); }
    // Blocks, loops and ifs without a value.
    WasmCode& Block() { return Op(0x02).Op(0x40); }
    WasmCode& Loop() { return Op(0x03).Op(0x40); }
    WasmCode& If() { return Op(0x04).Op(0x40); }
    WasmCode& End() { return Op(0x0b); }
    WasmCode& Br(uint32_t depth) { return Op(0x0c).Unsigned(depth); }
    WasmCode& BrIf(uint32_t depth) { return Op(0x0d).Unsigned(depth); }
    WasmCode& Return() { return Op(0x0f); }
    WasmCode& MemoryCopy() { return Op(0xfc).Unsigned(10).Unsigned(0).Unsigned(0); }

    WasmCode& Unsigned(uint64_t value);
    WasmCode& Signed(int64_t value);

    size_t Size() const { return m_bytes.size(); }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// Numbers as WebAssembly writes them (LEB128).
void AppendUnsignedLeb(std::vector<uint8_t>& out, uint64_t value);
void AppendSignedLeb(std::vector<uint8_t>& out, int64_t value);

}  // namespace platform::flash
