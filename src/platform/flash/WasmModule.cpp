/*
 * Reads the outline of a WebAssembly module in two passes: the first records where each section
 * lies, the second reads the type, import and function sections for what the queries need. The
 * readers share one cursor convention: `at` moves forward through `data` and must stay at or below
 * `end`, and a false result makes Read give up the whole module. Offsets are counted from the
 * start of the build, so they can be used on it directly.
 */
#include "platform/flash/WasmModule.h"

#include <cstring>

namespace platform::flash {

bool ReadUnsignedLeb(const uint8_t* data, size_t end, size_t* at, uint32_t* value) {
    uint64_t result = 0;
    // Five bytes carry 35 bits, enough for any 32-bit number; a fifth byte that still asks for
    // more is refused. The sum is kept in 64 bits so that the excess can be seen: ff ff ff ff 0f
    // is the largest value taken, and a last byte of 10 makes 2^32 and fails. On failure *value is
    // untouched, but *at may have moved.
    for (unsigned shift = 0; shift < 35; shift += 7) {
        if (*at >= end) {
            return false;
        }
        const uint8_t byte = data[(*at)++];
        result |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0) {
            if (result > UINT32_MAX) {
                return false;
            }
            *value = static_cast<uint32_t>(result);
            return true;
        }
    }
    return false;
}

namespace {

bool Skip(size_t end, size_t* at, size_t count) {
    // Comparing with the room left, rather than adding count to *at, cannot wrap around. It relies
    // on *at being no greater than end.
    if (count > end - *at) {
        return false;
    }
    *at += count;
    return true;
}

// A name: its length, then its bytes.
bool SkipName(const uint8_t* data, size_t end, size_t* at) {
    uint32_t length = 0;
    return ReadUnsignedLeb(data, end, at, &length) && Skip(end, at, length);
}

// The limits of a table or memory: flags, a minimum and, with flag 1, a maximum.
bool SkipLimits(const uint8_t* data, size_t end, size_t* at) {
    uint32_t flags = 0, number = 0;
    if (!ReadUnsignedLeb(data, end, at, &flags) || !ReadUnsignedLeb(data, end, at, &number)) {
        return false;
    }
    // The maximum is read only to move past it; the numbers themselves are not kept.
    return (flags & 1) == 0 || ReadUnsignedLeb(data, end, at, &number);
}

}  // namespace

std::optional<WasmModule> WasmModule::Read(const uint8_t* data, size_t size) {
    static const uint8_t kHeader[8] = {0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00};
    if (data == nullptr || size < sizeof kHeader || std::memcmp(data, kHeader, sizeof kHeader) != 0) {
        return std::nullopt;
    }
    WasmModule module;
    size_t at = sizeof kHeader;
    while (at < size) {
        Section section;
        section.start = at;
        section.id = data[at++];
        uint32_t length = 0;
        // After the size is read, `at` is at most `size`, so the subtraction cannot go below zero.
        // This check is what lets the later readers trust End() as lying within the data.
        if (!ReadUnsignedLeb(data, size, &at, &length) || length > size - at) {
            return std::nullopt;
        }
        section.content = at;
        section.size = length;
        at += length;
        module.m_sections.push_back(section);
    }
    // Sections with other ids are kept in the list with their contents unread, so they cannot make
    // the module fail here.
    for (const Section& section : module.m_sections) {
        const bool read = section.id == kType       ? module.ReadTypes(data, section)
                          : section.id == kImport   ? module.ReadImports(data, section)
                          : section.id == kFunction ? module.ReadFunctionCount(data, section)
                                                    : true;
        if (!read) {
            return std::nullopt;
        }
    }
    return module;
}

const WasmModule::Section* WasmModule::Find(uint8_t id) const {
    for (const Section& section : m_sections) {
        if (section.id == id) {
            return &section;
        }
    }
    return nullptr;
}

std::optional<uint32_t> WasmModule::FindType(const std::vector<uint8_t>& params,
                                             const std::vector<uint8_t>& results) const {
    // Types are stored in the order the module lists them, so the position is the index that the
    // module's own code uses. When two are equal, the first is returned.
    for (size_t i = 0; i < m_types.size(); ++i) {
        if (m_types[i].params == params && m_types[i].results == results) {
            return static_cast<uint32_t>(i);
        }
    }
    return std::nullopt;
}

bool WasmModule::ReadTypes(const uint8_t* data, const Section& section) {
    size_t at = section.content;
    const size_t end = section.End();
    uint32_t count = 0;
    if (!ReadUnsignedLeb(data, end, &at, &count)) {
        return false;
    }
    // The count comes from the data and is not used to reserve memory; a count that is too large
    // ends at the bounds checks instead.
    for (uint32_t i = 0; i < count; ++i) {
        if (at >= end || data[at++] != 0x60) {
            return false;  // only plain function types are read: a module with others is left alone
        }
        FunctionType type;
        // Parameters and results have the same form, a length and then one byte for each value
        // type, so (i32, i32) -> i32 reads as 02 7f 7f 01 7f.
        for (std::vector<uint8_t>* list : {&type.params, &type.results}) {
            uint32_t length = 0;
            if (!ReadUnsignedLeb(data, end, &at, &length) || length > end - at) {
                return false;
            }
            list->assign(data + at, data + at + length);
            at += length;
        }
        m_types.push_back(std::move(type));
    }
    return true;
}

bool WasmModule::ReadImports(const uint8_t* data, const Section& section) {
    size_t at = section.content;
    const size_t end = section.End();
    uint32_t count = 0;
    if (!ReadUnsignedLeb(data, end, &at, &count)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // An import starts with two names, its module and its field, neither of which is needed.
        // The last test makes sure the kind byte is there to read.
        if (!SkipName(data, end, &at) || !SkipName(data, end, &at) || at >= end) {
            return false;
        }
        const uint8_t kind = data[at++];
        uint32_t number = 0;
        bool read = false;
        switch (kind) {
            case 0x00:  // a function: its type
                read = ReadUnsignedLeb(data, end, &at, &number);
                // Imported functions take the first function indices, before the defined ones:
                // with 3 imported and 10 defined, an added function gets index 13.
                ++m_importedFunctions;
                break;
            case 0x01:  // a table: its element type and limits
                read = Skip(end, &at, 1) && SkipLimits(data, end, &at);
                break;
            case 0x02:  // a memory: its limits
                read = SkipLimits(data, end, &at);
                break;
            case 0x03:  // a global: its value type and mutability
                read = Skip(end, &at, 2);
                break;
            case 0x04:  // a tag: its attribute and type
                read = Skip(end, &at, 1) && ReadUnsignedLeb(data, end, &at, &number);
                break;
            default:
                // The length of an unknown kind is not known, so the next import cannot be found,
                // and `read` stays false.
                break;
        }
        if (!read) {
            return false;
        }
    }
    return true;
}

bool WasmModule::ReadFunctionCount(const uint8_t* data, const Section& section) {
    size_t at = section.content;
    // Only the count at the front is taken; the type indices after it are left unread.
    return ReadUnsignedLeb(data, section.End(), &at, &m_definedFunctions);
}

}  // namespace platform::flash
