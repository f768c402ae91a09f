#pragma once

#include "base/file/IniDocument.h"

#include <string>

#include "config/Settings.h"

namespace config {

// Fills a Settings record from the INI document of "config/cg.txt", applying the file's value rules:
// integers are read the C way in decimal (a trailing remark is ignored, "0x10" gives 0), a flag is on
// at 1 or more, an absent key gives the default while a present empty key gives "" or 0, and texts
// longer than their field are cut at a character boundary below the field's width.
class CSettingsReader {
public:
    enum class Result { kOk, kBadAesKeyLength, kNoLinks, kCountTooLarge };

    // The most records a count key (linkCount, menuCount, picCount, gameButtonCount) may ask for. A
    // counted section that is absent still makes a record, so the count alone decides how much is
    // allocated: far above what any window can show, far below what would exhaust memory.
    static constexpr int kMaxRecordCount = 10000;

    explicit CSettingsReader(const CSimpleIniA& document) : m_document(document) {}

    // Reads every key in the order the file is specified in. On kBadAesKeyLength the record holds what
    // was read up to the key; on kNoLinks and kCountTooLarge everything but the lists, and Problem()
    // names the count for kCountTooLarge.
    Result Read(Settings& settings);
    const std::string& Problem() const { return m_problem; }

    // The value as stored, or `fallback` when the section or key is absent.
    const char* GetString(const char* section, const char* key, const char* fallback) const;
    // Absent: `fallback`; present: the value read as a decimal integer the C way.
    int GetInt(const char* section, const char* key, int fallback) const;

    // The C-style conversion used for every integer value.
    static int ParseInt(const char* value);

private:
    std::string Text(const char* section, const char* key, const char* fallback, size_t width) const;
    bool Flag(const char* section, const char* key) const;

    // The first count key above kMaxRecordCount, as a sentence; empty when every count is acceptable.
    std::string OversizedCount() const;

    const CSimpleIniA& m_document;
    std::string m_problem;
};

}  // namespace config
