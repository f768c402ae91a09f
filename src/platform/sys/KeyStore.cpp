/*
 * Keeps numbers as decimal text in an INI file and holds nothing in memory but the path. Each read
 * loads the file afresh, and each write loads it, changes one value and saves the whole document,
 * so the other entries survive.
 */
#include "platform/sys/KeyStore.h"

#include <cstdlib>

#include "base/file/FileHelpers.h"
#include "base/file/IniDocument.h"
#include "platform/sys/SpecialFolders.h"

namespace platform::sys {

std::string CKeyStore::DefaultPath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an unset one, as the result would depend on the
    // working directory.
    const std::string base = configHome != nullptr && *configHome == '/' ? std::string(configHome)
                                                                         : GetHomeDirectory() + "/.config";
    return base + "/launcher/keystore.ini";
}

CKeyStore::WriteResult CKeyStore::SetNumber(const std::string& key, const std::string& name,
                                            unsigned long value) {
    const std::string folder = kolib::file::GetDirectoryPart(m_path);
    if (!folder.empty() && !kolib::file::CreateDirectoryTree(folder)) {
        return WriteResult::kCannotOpen;
    }
    CSimpleIniA document(true, false, false);
    const SI_Error loaded = document.LoadFile(m_path.c_str());
    // A missing file just means an empty store. One that exists but fails to load must stop the
    // write, or saving would replace its contents with this single value.
    if (loaded < 0 && kolib::file::FileExists(m_path)) {
        return WriteResult::kCannotOpen;
    }
    document.SetValue(key.c_str(), name.c_str(), std::to_string(value).c_str());
    return document.SaveFile(m_path.c_str()) < 0 ? WriteResult::kCannotWrite : WriteResult::kOk;
}

bool CKeyStore::GetNumber(const std::string& key, const std::string& name, unsigned long& value) const {
    CSimpleIniA document(true, false, false);
    if (document.LoadFile(m_path.c_str()) < 0) {
        return false;
    }
    const char* text = document.GetValue(key.c_str(), name.c_str(), nullptr);
    if (text == nullptr) {
        return false;
    }
    // Text that does not start with a number yields 0 and still counts as found.
    value = std::strtoul(text, nullptr, 10);
    return true;
}

}  // namespace platform::sys
