#pragma once

#include "base/file/IniDocument.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/file/ZipArchive.h"
#include "config/Settings.h"
#include "platform/sys/MappedFile.h"

namespace config {

// The operator's configuration: the package appended to the executable and the settings read from its
// "config/cg.txt". Opened once at start-up, read-only afterwards. Every failure shows the user its
// message through the platform's message box before the operation answers false.
class LauncherConfig {
public:
    // kLogOnly writes what would be shown to the log instead: for reading another build's package off
    // the user-interface thread, where no message box may open.
    enum class Messages { kShow, kLogOnly };

    explicit LauncherConfig(Messages messages = Messages::kShow);
    ~LauncherConfig();
    LauncherConfig(const LauncherConfig&) = delete;
    LauncherConfig& operator=(const LauncherConfig&) = delete;

    // Maps the running executable and opens the archive appended after its image.
    bool OpenPackage();
    // The same for another executable (the tool checks packed files this way).
    bool OpenPackageFile(const std::string& executablePath);

    // Extracts an entry whole; the name counts letter case. A missing entry shows "读取图片失败".
    bool ReadPackageEntry(const std::string& name, std::vector<uint8_t>& out);
    // True when the entry exists (case counting); shows nothing.
    bool HasPackageEntry(const std::string& name) const;
    // Reads an entry the package may lack; logs a damaged one and shows nothing.
    bool ReadOptionalPackageEntry(const std::string& name, std::vector<uint8_t>& out) const;
    const kolib::file::CZipArchive& Package() const { return m_archive; }
    // Where the archive starts inside the executable file, and how many bytes follow the image.
    uint64_t ImageEnd() const { return m_imageEnd; }
    uint64_t PackageLength() const { return m_packageLength; }

    // Reads the named package entry into the INI document.
    bool LoadSettingsText(const std::string& name);
    // Fills the settings record from the document. A linkCount below 1 answers false without a message.
    bool ParseSettings();

    const char* GetString(const char* section, const char* key, const char* fallback) const;
    int GetInt(const char* section, const char* key, int fallback) const;
    const Settings& GetSettings() const { return m_settings; }
    // The text of the last failure message (shown or logged); empty when there was none.
    const std::string& LastMessage() const { return m_lastMessage; }

private:
    void Report(const std::string& text, const char* caption);

    // ReadEntry that answers kCorrupt for an entry too large for memory instead of throwing.
    kolib::file::CZipArchive::ReadResult ReadEntryWithinMemory(const std::string& name,
                                                               std::vector<uint8_t>& out) const;

    platform::sys::CMappedFile m_file;
    kolib::file::CZipArchive m_archive;
    uint64_t m_imageEnd = 0;
    uint64_t m_packageLength = 0;
    CSimpleIniA m_document;
    Settings m_settings;
    Messages m_messages;
    std::string m_lastMessage;
};

}  // namespace config
