/*
 * Keeps one process-wide text, created on first use and unguarded: no thread may set or release it
 * while another reads.
 */
#include "prepare/SuffixList.h"

namespace prepare {

namespace {

std::string& SuffixListStorage() {
    static std::string list;
    return list;
}

}  // namespace

void SetSuffixList(const std::string& text) {
    SuffixListStorage() = text;
}

const std::string& GetSuffixList() {
    return SuffixListStorage();
}

void ReleaseSuffixList() {
    SuffixListStorage().clear();
    SuffixListStorage().shrink_to_fit();
}

}  // namespace prepare
