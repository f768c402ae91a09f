#pragma once

namespace config::messages {

// The texts the user sees when start-up cannot go on. They are the program's own words and stay as
// they are: operators and players recognise them.
inline constexpr const char* kStartupFailedCaption = "启动失败";
inline constexpr const char* kMapFailed = "CreateMapFile fail";
inline constexpr const char* kNoPackage = "没有附加配置文件,请打包配置文件";
inline constexpr const char* kOpenZipFailed = "OpenZip失败";
inline constexpr const char* kEntryMissing = "读取图片失败";
inline constexpr const char* kSettingsMissing = "读取ini文件失败";
inline constexpr const char* kSettingsUnloadable = "装载ini文件失败";
inline constexpr const char* kAesKeyLength = "len error";
inline constexpr const char* kAesKeyLengthCaption = "load fail";

}  // namespace config::messages
