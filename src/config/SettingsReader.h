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
    enum class Result { kOk, kBadAesKeyLength, kNoLinks };

    explicit CSettingsReader(const CSimpleIniA& document) : m_document(document) {}

    // Reads every key in the order the file is specified in. On kBadAesKeyLength the record holds what
    // was read up to the key; on kNoLinks everything but the lists.
    Result Read(Settings& settings) const;

    // The value as stored, or `fallback` when the section or key is absent.
    const char* GetString(const char* section, const char* key, const char* fallback) const;
    // Absent: `fallback`; present: the value read as a decimal integer the C way.
    int GetInt(const char* section, const char* key, int fallback) const;

    // The C-style conversion used for every integer value.
    static int ParseInt(const char* value);

private:
    std::string Text(const char* section, const char* key, const char* fallback, size_t width) const;
    bool Flag(const char* section, const char* key) const;

    const CSimpleIniA& m_document;
};

}  // namespace config
