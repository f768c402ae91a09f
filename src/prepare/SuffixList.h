#pragma once

#include <string>
#include <utility>

namespace prepare {

// The list of file suffixes that decides how a file's version is identified (see FileChecksum): by
// CRC-32 when the file's extension occurs anywhere in the list text, by size otherwise. The program's
// comes from the settings at start-up, before any reader exists; launcher-tool's from its options.
class SuffixList {
public:
    SuffixList() = default;
    explicit SuffixList(std::string text) : m_text(std::move(text)) {}

    void Set(std::string text) { m_text = std::move(text); }
    const std::string& Text() const { return m_text; }
    // Whether `extension` occurs anywhere in the list text (a plain, case-sensitive substring search).
    bool Lists(const std::string& extension) const { return m_text.find(extension) != std::string::npos; }

private:
    std::string m_text;
};

}  // namespace prepare
