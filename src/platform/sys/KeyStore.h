#pragma once

#include <string>

namespace platform::sys {

// The per-user store of settings that other programs would keep in a system registry: an INI file,
// one section per key path, one value per name. Values are written at once.
class CKeyStore {
public:
    enum class WriteResult { kOk, kCannotOpen, kCannotWrite };

    // The store at `path`; the folder is created on the first write.
    explicit CKeyStore(std::string path) : m_path(std::move(path)) {}

    // The default store: $XDG_CONFIG_HOME (or ~/.config) + "/launcher/keystore.ini".
    static std::string DefaultPath();

    // kCannotOpen when the file or its folder cannot be made or read; kCannotWrite when saving fails.
    WriteResult SetNumber(const std::string& key, const std::string& name, unsigned long value);
    // Answers false when the value is absent.
    bool GetNumber(const std::string& key, const std::string& name, unsigned long& value) const;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace platform::sys
