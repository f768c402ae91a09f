/*
 * Builds the path and text of a desktop autostart entry, and keeps an ini file that mirrors
 * whether autostart is on. The path functions only join and compare strings, ReadAutostartMirror
 * and WriteAutostartMirror handle the ini file, and ToggleAutostart changes both files. It takes
 * finished paths in AutostartFiles rather than working them out itself.
 */
#include "windows/GameAutostart.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "base/Log.h"
#include "base/file/FileHelpers.h"
#include "base/file/IniDocument.h"
#include "config/ProgramName.h"
#include "platform/sys/DesktopEntry.h"

namespace windows {

namespace {

constexpr const char* kMirrorSection = "Setup";
constexpr const char* kMirrorKey = "AutoBoot";
constexpr const char* kAutorunArgument = "/autorun";

// Joins and comparisons rely on this single form: "/opt/game//" becomes "/opt/game/", and both ""
// and "/" become "/".
std::string WithOneTrailingSlash(std::string path) {
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path + "/";
}

}  // namespace

std::string AutostartName(const std::string& executablePath) {
    return config::ProgramName("", executablePath);
}

std::string ConfigHomeDirectory(const char* xdgConfigHome, const std::string& homeDirectory) {
    // The XDG rule: a relative value is invalid and is ignored.
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/') {
        return xdgConfigHome;
    }
    return WithOneTrailingSlash(homeDirectory) + ".config";
}

std::string AutostartEntryPath(const std::string& configHome, const std::string& executablePath) {
    return WithOneTrailingSlash(configHome) + "autostart/" + AutostartName(executablePath) + ".desktop";
}

std::string AutostartEntryText(const std::string& executablePath) {
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + platform::sys::DesktopStringValue(AutostartName(executablePath)) + "\n";
    // The argument is added after the path has been escaped, so it stays a separate word and not
    // part of the file name.
    text += "Exec=" + platform::sys::DesktopExecValue(executablePath) + " " + kAutorunArgument + "\n";
    text += "Terminal=false\n";
    return text;
}

std::string AutostartMirrorPath(const std::string& executableDirectory, const std::string& desktopDirectory,
                                const std::string& homeDirectory) {
    const std::string folder = WithOneTrailingSlash(executableDirectory);
    // An empty desktop path would turn into "/" and match an executable lying in the root folder,
    // so it is ruled out before the comparison.
    const bool onDesktop = !desktopDirectory.empty() && folder == WithOneTrailingSlash(desktopDirectory);
    return (onDesktop ? WithOneTrailingSlash(homeDirectory) : folder) + "config.ini";
}

bool ReadAutostartMirror(const std::string& mirrorPath) {
    CSimpleIniA document(true);
    if (document.LoadFile(mirrorPath.c_str()) < 0) {
        return false;
    }
    // An absent key reads as "0", and text that does not begin with a number also converts to 0,
    // so both mean off, while "2" means on.
    const char* value = document.GetValue(kMirrorSection, kMirrorKey, "0");
    return std::strtoll(value, nullptr, 10) >= 1;
}

bool WriteAutostartMirror(const std::string& mirrorPath, bool on) {
    CSimpleIniA document(true);
    document.LoadFile(mirrorPath.c_str());  // a missing file starts empty
    document.SetValue(kMirrorSection, kMirrorKey, on ? "1" : "0");
    return document.SaveFile(mirrorPath.c_str(), false) >= 0;
}

bool ToggleAutostart(bool on, const AutostartFiles& files) {
    if (on) {
        // `on` is the state being left, so this branch switches autostart off. An entry that is
        // already gone (ENOENT) is the wanted result and is not logged.
        if (std::remove(files.entryPath.c_str()) != 0 && errno != ENOENT) {
            kolib::LogError(errno, "autostart: cannot remove %s", files.entryPath.c_str());
        }
    } else {
        kolib::file::CreateDirectoryTree(kolib::file::GetDirectoryPart(files.entryPath));
        std::ofstream entry(files.entryPath, std::ios::trunc);
        entry << AutostartEntryText(files.executablePath);
        if (!entry) {
            kolib::Log(kolib::kLogWarning, "autostart: cannot write %s", files.entryPath.c_str());
        }
    }
    if (!WriteAutostartMirror(files.mirrorPath, !on)) {
        kolib::Log(kolib::kLogWarning, "autostart: cannot write %s", files.mirrorPath.c_str());
    }
    return !on;
}

}  // namespace windows
