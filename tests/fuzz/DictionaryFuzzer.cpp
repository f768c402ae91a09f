// Parses arbitrary bytes as the resource dictionary file and looks up what it read. Every record the
// parser accepts must be found again under its name; nothing may be read beyond the bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "prepare/ResourceDictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    prepare::ResourceDictionary dictionary;
    const size_t records = dictionary.Parse(bytes.data(), bytes.size());
    if (dictionary.Size() > records) {
        __builtin_trap();  // the dictionary starts empty for every input
    }
    // The first record, when accepted, is found again with its checksum (a name seen first keeps it).
    if (records > 0) {
        const size_t length = bytes[0];
        const std::string name(reinterpret_cast<const char*>(bytes.data() + 1), length);
        int32_t checksum = 0;
        for (size_t i = 0; i < 4; ++i) {
            checksum |= static_cast<int32_t>(static_cast<uint32_t>(bytes[1 + length + i]) << (8 * i));
        }
        if (dictionary.Lookup(name) != checksum) {
            __builtin_trap();
        }
    }
    return 0;
}
