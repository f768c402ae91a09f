#pragma once

#include <optional>
#include <string>

#include "platform/sys/KeyStore.h"

namespace app {

inline constexpr const char* kFeatureControlKey =
    "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\";
inline constexpr const char* kBrowserEmulationFeature = "FEATURE_BROWSER_EMULATION";

// The emulation level for a browser's major version: 8000, 9000, 10000, 10001 from 11 on; 0 (nothing is
// written) for 7 and below.
unsigned long EmulationLevel(int majorVersion);

// Writes one feature value into the key store. A store that cannot be opened or written shows its
// message ("Failed to open registry!" / "Write the registry failed!", caption "Error") and answers false:
// the program must then end with exit code -1.
bool SetFeatureValue(platform::sys::CKeyStore& store, const std::string& feature, unsigned long level,
                     const std::string& valueName);

// The start-up step: reads the major version from the embedded browser engine's version text (unknown:
// the message "无法判断IE版本信息" / "Error", then nothing is written) and records the level under the
// executable's file name. Answers false only when the program must end.
bool ApplyBrowserEmulation(platform::sys::CKeyStore& store, const std::string& executableFileName,
                           const std::optional<std::string>& browserVersion);

}  // namespace app
