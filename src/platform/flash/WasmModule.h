#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::flash {

// The outline of a WebAssembly module: where its sections lie, how many functions it imports and
// defines, and its function types. Enough to add a function to a build without taking it apart; the
// code itself is not read.
class WasmModule {
public:
    enum SectionId : uint8_t { kType = 1, kImport = 2, kFunction = 3, kCode = 10 };
    struct Section {
        uint8_t id = 0;
        size_t start = 0;    // of the id byte
        size_t content = 0;  // of the first byte after the size
        size_t size = 0;     // of the content
        size_t End() const { return content + size; }
    };

    // None when the bytes are no module, or a section runs past the end or cannot be read.
    static std::optional<WasmModule> Read(const uint8_t* data, size_t size);

    // The first section with that id (the standard ones occur at most once); null when there is none.
    const Section* Find(uint8_t id) const;
    uint32_t ImportedFunctions() const { return m_importedFunctions; }
    uint32_t DefinedFunctions() const { return m_definedFunctions; }
    // The index of a function type with these parameters and results (value type bytes: 0x7f is i32).
    std::optional<uint32_t> FindType(const std::vector<uint8_t>& params,
                                     const std::vector<uint8_t>& results) const;

private:
    struct FunctionType {
        std::vector<uint8_t> params;
        std::vector<uint8_t> results;
    };
    bool ReadTypes(const uint8_t* data, const Section& section);
    bool ReadImports(const uint8_t* data, const Section& section);
    bool ReadFunctionCount(const uint8_t* data, const Section& section);

    std::vector<Section> m_sections;
    std::vector<FunctionType> m_types;
    uint32_t m_importedFunctions = 0;
    uint32_t m_definedFunctions = 0;
};

// Reads an unsigned LEB128 number at `*at`, moving `*at` past it; false when it runs past `end` or
// holds more than 32 bits.
bool ReadUnsignedLeb(const uint8_t* data, size_t end, size_t* at, uint32_t* value);

}  // namespace platform::flash
