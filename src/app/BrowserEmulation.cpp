/*
 * Turns the browser engine's version text into a number and records it in the key store under the
 * executable's file name. ApplyBrowserEmulation parses the text, EmulationLevel maps the major
 * version to a level, and SetFeatureValue writes it. Level 0 ends this early with true, so false
 * comes only from SetFeatureValue.
 */
#include "app/BrowserEmulation.h"

#include "base/Log.h"
#include "base/MessageBox.h"
#include "config/SettingsReader.h"

namespace app {

unsigned long EmulationLevel(int majorVersion) {
    // Zero and negative numbers land here too; ApplyBrowserEmulation takes the 0 as "write
    // nothing".
    if (majorVersion <= 7) {
        return 0;
    }
    switch (majorVersion) {
        case 8:
            return 8000;
        case 9:
            return 9000;
        case 10:
            return 10000;
        default:
            return 10001;
    }
}

bool SetFeatureValue(platform::sys::CKeyStore& store, const std::string& feature, unsigned long level,
                     const std::string& valueName) {
    using Result = platform::sys::CKeyStore::WriteResult;
    switch (store.SetNumber(kFeatureControlKey + feature, valueName, level)) {
        case Result::kOk:
            kolib::Log(kolib::kLogInfo, "browser emulation: %s = %lu in %s", valueName.c_str(), level,
                       store.Path().c_str());
            return true;
        case Result::kCannotOpen:
            kolib::ShowMessage("Failed to open registry!", "Error");
            return false;
        case Result::kCannotWrite:
            kolib::ShowMessage("Write the registry failed!", "Error");
            return false;
    }
    // Reached only if the result is none of the three cases; it then counts as a failure.
    return false;
}

bool ApplyBrowserEmulation(platform::sys::CKeyStore& store, const std::string& executableFileName,
                           const std::optional<std::string>& browserVersion) {
    // An unknown version does not return here: it goes on as empty text, and the parsed number
    // decides what follows.
    if (!browserVersion) {
        kolib::ShowMessage("无法判断IE版本信息", "Error");
    }
    const int major = config::CSettingsReader::ParseInt(browserVersion.value_or("").c_str());
    const unsigned long level = EmulationLevel(major);
    if (level == 0) {
        kolib::Log(kolib::kLogInfo, "browser emulation: engine version \"%s\" needs no entry",
                   browserVersion.value_or("").c_str());
        return true;
    }
    return SetFeatureValue(store, kBrowserEmulationFeature, level, executableFileName);
}

}  // namespace app
