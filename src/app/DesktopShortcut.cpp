#include "app/DesktopShortcut.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>

#include "app/DataDirectory.h"
#include "base/Log.h"
#include "base/file/BeneathDirectory.h"
#include "base/file/FileHelpers.h"
#include "config/ProgramName.h"
#include "platform/sys/DesktopEntry.h"

namespace app {

namespace {

constexpr int kMaxLaunchersExamined = 1001;
// A launcher is a few lines; its Exec key sits near the top. Reading no more keeps a huge or endless
// file (a link to /dev/zero, say) from costing more than this.
constexpr size_t kMaxLauncherBytes = 8 * 1024;

// The first kMaxLauncherBytes of a regular file; empty for anything else. Non-blocking and without
// following a link, so a FIFO or a device named *.desktop is never waited on or read.
std::string ReadLauncherHead(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    std::string text;
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        text.resize(kMaxLauncherBytes);
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t got = read(fd, text.data() + done, text.size() - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            done += static_cast<size_t>(got);
        }
        text.resize(done);
    }
    close(fd);
    return text;
}

std::string TrimSpaces(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string LauncherExecValue(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    bool inEntry = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const size_t equals = line.find('=');
        // The desktop-entry format ignores blanks around "=".
        if (inEntry && equals != std::string::npos && TrimSpaces(line.substr(0, equals)) == "Exec") {
            return TrimSpaces(line.substr(equals + 1));
        }
    }
    return {};
}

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
        const std::string exec = LauncherExecValue(ReadLauncherHead(desktopFolder + "/" + name));
        if (platform::sys::DesktopExecTarget(exec) == targetPath) {
            found = true;
            break;
        }
    }
    closedir(folder);
    return found;
}

bool CreateShortcut(const std::string& targetPath, const std::string& linkPath, const std::string& name) {
    const std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=" +
        platform::sys::DesktopStringValue(name) +
        "\n"
        "Exec=" +
        platform::sys::DesktopExecValue(targetPath) +
        "\n"
        "Terminal=false\n";
    // Written beside the name and renamed over it: whatever has that name now (a link to another file,
    // say) is replaced, never written through or made executable. Desktops start only launchers that
    // have the run bit, so the file is made with it.
    const size_t slash = linkPath.find_last_of('/');
    const kolib::file::CBeneathDirectory folder(slash == std::string::npos ? "."
                                                : slash == 0               ? "/"
                                                                           : linkPath.substr(0, slash));
    const std::string leaf = slash == std::string::npos ? linkPath : linkPath.substr(slash + 1);
    return folder.IsOpen() &&
           folder.ReplaceFile(leaf, reinterpret_cast<const uint8_t*>(text.data()), text.size(), 0755);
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
