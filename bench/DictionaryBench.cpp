// ResourceDictionary::Load of 100 000 records (file read and parse into the dictionary) against filling a
// reserved std::unordered_map with the same names and values straight from memory.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "prepare/ResourceDictionary.h"
#include "tools/FileBytes.h"

int main() {
    constexpr size_t kRecords = 100000;
    bench::CScratchDir scratch;
    std::vector<std::string> names;
    std::vector<uint8_t> file;
    for (size_t i = 0; i < kRecords; ++i) {
        // The index keeps every name distinct, which the size check below relies on; record 100 is
        // assets/map3/tile_100.png.
        names.push_back("assets/map" + std::to_string(i % 97) + "/tile_" + std::to_string(i) + ".png");
        // The cast keeps the low 32 bits, so values spread over the signed range: record 1 gets
        // -1640531535.
        prepare::AppendDictionaryRecord(file, names.back(), static_cast<int32_t>(i * 2654435761u));
    }
    const std::string path = scratch.Path() + "/hashdict.txt";
    std::string error;
    if (!tools::WriteFileBytes(path, file.data(), file.size(), error)) {
        std::fprintf(stderr, "bench_dictionary: %s\n", error.c_str());
        return 1;
    }
    prepare::ResourceDictionary dictionary;
    const double ours = bench::BestSeconds(7, [&] {
        // Clearing the previous round's records is part of our measured time.
        dictionary.Clear();
        dictionary.Load(path);
    });
    // Checks what the last round left; a wrong count ends the bench before any figure is printed.
    if (dictionary.Size() != kRecords) {
        std::fprintf(stderr, "bench_dictionary: %zu records loaded\n", dictionary.Size());
        return 1;
    }
    volatile size_t sink = 0;
    const double peer = bench::BestSeconds(7, [&] {
        // Local to the round, so reserving and destroying the map are timed along with the fill.
        std::unordered_map<std::string, int32_t> map;
        map.reserve(kRecords);
        for (size_t i = 0; i < kRecords; ++i) {
            map.emplace(names[i], static_cast<int32_t>(i));
        }
        // The volatile store makes the result observable, so the fill is not optimised away as
        // unused.
        sink = map.size();
    });
    bench::Report("LoadDictionary 100000 records", "ours", ours, "unordered_map fill", peer);
    return sink == 0 ? 1 : 0;
}
