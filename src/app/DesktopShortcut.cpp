#include "app/DesktopShortcut.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/DataDirectory.h"
#include "base/Log.h"
#include "base/file/FileHelpers.h"
#include "config/ProgramName.h"
#include "platform/sys/DesktopEntry.h"

namespace app {

namespace {

constexpr int kMaxLaunchersExamined = 1001;

// The Exec value of the [Desktop Entry] group of a launcher file; empty when there is none.
std::string ReadExecValue(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    bool inEntry = false;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (inEntry && line.compare(0, 5, "Exec=") == 0) {
            return line.substr(5);
        }
    }
    return {};
}

}  // namespace

bool ShortcutExists(const std::string& targetPath, const std::string& desktopFolder) {
    DIR* folder = opendir(desktopFolder.c_str());
    if (folder == nullptr) {
        return false;
    }
    bool found = false;
    int examined = 0;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.size() < 8 || name.compare(name.size() - 8, 8, ".desktop") != 0) {
            continue;
        }
        if (++examined > kMaxLaunchersExamined) {
            break;
        }
        if (platform::sys::DesktopExecTarget(ReadExecValue(desktopFolder + "/" + name)) == targetPath) {
            found = true;
            break;
        }
    }
    closedir(folder);
    return found;
}

bool CreateShortcut(const std::string& targetPath, const std::string& linkPath, const std::string& name) {
    {
        std::ofstream file(linkPath, std::ios::trunc);
        file << "[Desktop Entry]\n"
             << "Type=Application\n"
             << "Name=" << platform::sys::DesktopStringValue(name) << "\n"
             << "Exec=" << platform::sys::DesktopExecValue(targetPath) << "\n"
             << "Terminal=false\n";
        if (!file) {
            return false;
        }
    }
    // Desktops start only launchers that have the run bit.
    return chmod(linkPath.c_str(), 0755) == 0;
}

void EnsureDesktopShortcut(const std::string& executablePath, const std::string& desktopFolder,
                           const std::string& initname) {
    if (SameDirectory(kolib::file::GetDirectoryPart(executablePath), desktopFolder)) {
        return;
    }
    if (ShortcutExists(executablePath, desktopFolder)) {
        return;
    }
    const std::string name = config::ProgramName(initname, executablePath);
    // The name is the operator's text: it names one file in the desktop folder, nothing else.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        kolib::Log(kolib::kLogWarning, "shortcut: \"%s\" cannot name a launcher file", name.c_str());
        return;
    }
    const std::string linkPath = desktopFolder + "/" + name + ".desktop";
    if (!CreateShortcut(executablePath, linkPath, name)) {
        kolib::LogError(errno, "shortcut: cannot write %s", linkPath.c_str());
        return;
    }
    kolib::Log(kolib::kLogInfo, "shortcut: %s starts %s", linkPath.c_str(), executablePath.c_str());
}

}  // namespace app
