/*
 * Opens the package appended to an executable, reads entries out of it and turns its settings text
 * into a Settings record. The calls build on each other: OpenPackageFile maps the file and opens
 * the archive on the bytes after the image, LoadSettingsText fills the INI document from an entry,
 * and ParseSettings fills the record from that document. Entry reads share one helper that turns
 * memory exhaustion into a damaged entry, and messages for the user go through Report, which shows
 * or logs them depending on the mode chosen at construction.
 */
#include "config/LauncherConfig.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "base/Log.h"
#include "base/MessageBox.h"
#include "config/ElfImage.h"
#include "config/SettingsReader.h"
#include "config/StartupMessages.h"
#include "config/TextHelpers.h"
#include "platform/sys/ModulePath.h"

namespace config {

// With multiKey off, a key repeated within a section keeps only its last value; with multiLine
// off, SimpleIni's multi-line value syntax is not interpreted.
LauncherConfig::LauncherConfig(Messages messages)
    : m_document(/*isUtf8=*/true, /*multiKey=*/false, /*multiLine=*/false), m_messages(messages) {}

LauncherConfig::~LauncherConfig() {
    // The conversion buffer is the user-interface thread's; a quiet reader may end on another thread.
    if (m_messages == Messages::kShow) {
        ReleaseWideBuffer();
    }
}

// The text is stored in both modes, so a quiet reader's caller can still fetch it through
// LastMessage(); the caption is not stored.
void LauncherConfig::Report(const std::string& text, const char* caption) {
    m_lastMessage = text;
    if (m_messages == Messages::kShow) {
        kolib::ShowMessage(text, caption);
    } else {
        kolib::Log(kolib::kLogWarning, "package: %s: %s", caption, text.c_str());
    }
}

bool LauncherConfig::OpenPackage() {
    return OpenPackageFile(platform::sys::GetModulePath());
}

bool LauncherConfig::OpenPackageFile(const std::string& executablePath) {
    // The archive was opened on bytes of the earlier mapping, so it is closed before m_file maps
    // another file.
    m_archive.Close();
    m_lastMessage.clear();
    using Result = platform::sys::CMappedFile::Result;
    const Result mapped = m_file.Open(executablePath);
    if (mapped == Result::kOpenFailed) {
        kolib::LogError(errno, "package: cannot open %s", executablePath.c_str());
        return false;
    }
    if (mapped == Result::kMapFailed) {
        Report(messages::kMapFailed, messages::kStartupFailedCaption);
        return false;
    }
    // A file that is not a readable ELF image is treated as an image without anything appended.
    const auto imageEnd = ComputeElfImageEnd(m_file.Data(), m_file.Size());
    // Without an image end the whole file counts as image, the length becomes 0 and the no-package
    // branch below handles it. A 1000-byte file whose image ends at 900 gives a package of 100
    // bytes at offset 900.
    m_imageEnd = imageEnd.value_or(m_file.Size());
    m_packageLength = m_file.Size() > m_imageEnd ? m_file.Size() - m_imageEnd : 0;
    if (m_packageLength == 0) {
        kolib::Log(kolib::kLogWarning, "package: nothing follows the image of %s (%llu bytes)",
                   executablePath.c_str(), static_cast<unsigned long long>(m_file.Size()));
        Report(messages::kNoPackage, messages::kStartupFailedCaption);
        return false;
    }
    if (!m_archive.Open(m_file.Data() + m_imageEnd, m_packageLength)) {
        kolib::Log(kolib::kLogWarning, "package: the %llu bytes after the image are no ZIP archive",
                   static_cast<unsigned long long>(m_packageLength));
        Report(messages::kOpenZipFailed, messages::kStartupFailedCaption);
        return false;
    }
    kolib::Log(kolib::kLogInfo, "package: %llu bytes at offset %llu",
               static_cast<unsigned long long>(m_packageLength), static_cast<unsigned long long>(m_imageEnd));
    return true;
}

// Only std::bad_alloc is translated; any other exception passes through to the caller.
kolib::file::CZipArchive::ReadResult LauncherConfig::ReadEntryWithinMemory(const std::string& name,
                                                                           std::vector<uint8_t>& out) const {
    try {
        return m_archive.ReadEntry(name, kolib::file::CZipArchive::NameCase::kSensitive, out);
    } catch (const std::bad_alloc&) {
        // The appended package is read as the client's own data: one that does not fit in memory is
        // damaged, and start-up reports it as any other damaged entry.
        out.clear();
        kolib::Log(kolib::kLogWarning, "package: entry %s does not fit in memory", name.c_str());
        return kolib::file::CZipArchive::ReadResult::kCorrupt;
    }
}

// The user sees the same message for a missing and a damaged entry; only the log tells them apart.
// An entry too large for memory arrives here as kCorrupt and so gets two log lines.
bool LauncherConfig::ReadPackageEntry(const std::string& name, std::vector<uint8_t>& out) {
    const kolib::file::CZipArchive::ReadResult result = ReadEntryWithinMemory(name, out);
    if (result == kolib::file::CZipArchive::ReadResult::kOk) {
        return true;
    }
    if (result == kolib::file::CZipArchive::ReadResult::kCorrupt) {
        kolib::Log(kolib::kLogWarning, "package: entry %s is damaged", name.c_str());
    } else {
        kolib::Log(kolib::kLogWarning, "package: entry %s not found", name.c_str());
    }
    Report(messages::kEntryMissing, messages::kStartupFailedCaption);
    return false;
}

// Matches letter case just as the reading methods do, so a name is looked up by the same rule in
// both places.
bool LauncherConfig::HasPackageEntry(const std::string& name) const {
    return m_archive.Contains(name, kolib::file::CZipArchive::NameCase::kSensitive);
}

// A missing entry is a normal outcome here and leaves no log line; the caller gets the same false
// for missing and damaged.
bool LauncherConfig::ReadOptionalPackageEntry(const std::string& name, std::vector<uint8_t>& out) const {
    const kolib::file::CZipArchive::ReadResult result = ReadEntryWithinMemory(name, out);
    if (result == kolib::file::CZipArchive::ReadResult::kCorrupt) {
        kolib::Log(kolib::kLogWarning, "package: entry %s is damaged", name.c_str());
    }
    return result == kolib::file::CZipArchive::ReadResult::kOk;
}

// A missing entry returns before the reset, so a document loaded earlier stays in place. From the
// reset on, the earlier content is gone even if the new text then fails to load.
bool LauncherConfig::LoadSettingsText(const std::string& name) {
    std::vector<uint8_t> text;
    const kolib::file::CZipArchive::ReadResult result = ReadEntryWithinMemory(name, text);
    if (result == kolib::file::CZipArchive::ReadResult::kNotFound) {
        kolib::Log(kolib::kLogWarning, "settings: %s not in the package", name.c_str());
        Report(messages::kSettingsMissing, messages::kStartupFailedCaption);
        return false;
    }
    // SimpleIni ignores SetUnicode while it holds data, so the reset has to come first.
    m_document.Reset();
    m_document.SetUnicode(true);
    if (result == kolib::file::CZipArchive::ReadResult::kOk &&
        std::memchr(text.data(), 0, text.size()) != nullptr) {
        // The document ends at the first NUL, so such a file would read as one without links: name the
        // real cause instead (a file saved as UTF-16 is the usual one).
        kolib::Log(kolib::kLogWarning, "settings: %s contains NUL bytes", name.c_str());
        Report(std::string(messages::kSettingsUnloadable) + ": " + name +
                   " is not UTF-8/ANSI text: it contains NUL bytes (saved as UTF-16?)",
               messages::kStartupFailedCaption);
        return false;
    }
    // A damaged entry skips the NUL check and ends up here, where the short circuit keeps its
    // bytes away from LoadData. SimpleIni reports errors as negative values, so zero and above
    // count as loaded.
    const bool loaded = result == kolib::file::CZipArchive::ReadResult::kOk &&
                        m_document.LoadData(reinterpret_cast<const char*>(text.data()), text.size()) >= 0;
    if (!loaded) {
        kolib::Log(kolib::kLogWarning, "settings: %s cannot be loaded", name.c_str());
        Report(messages::kSettingsUnloadable, messages::kStartupFailedCaption);
        return false;
    }
    return true;
}

bool LauncherConfig::ParseSettings() {
    // Starting from a fresh record keeps values of an earlier parse from surviving where the new
    // document has none.
    m_settings = Settings{};
    CSettingsReader reader(m_document);
    switch (reader.Read(m_settings)) {
        case CSettingsReader::Result::kOk:
            return true;
        case CSettingsReader::Result::kBadAesKeyLength:
            Report(messages::kAesKeyLength, messages::kAesKeyLengthCaption);
            return false;
        // Nothing is reported here, so LastMessage() keeps whatever it held before.
        case CSettingsReader::Result::kNoLinks:
            return false;
        case CSettingsReader::Result::kCountTooLarge:
            // The file cannot be used as it is: the same words as for an unloadable one, and the reason.
            Report(std::string(messages::kSettingsUnloadable) + ": " + reader.Problem(),
                   messages::kStartupFailedCaption);
            return false;
    }
    // Reached only if Read answers a value that none of the cases names.
    return false;
}

// Looks in the document, not in m_settings, so it depends on LoadSettingsText but not on
// ParseSettings. GetInt works the same way.
const char* LauncherConfig::GetString(const char* section, const char* key, const char* fallback) const {
    return CSettingsReader(m_document).GetString(section, key, fallback);
}

int LauncherConfig::GetInt(const char* section, const char* key, int fallback) const {
    return CSettingsReader(m_document).GetInt(section, key, fallback);
}

}  // namespace config
