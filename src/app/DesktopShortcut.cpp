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

namespace app {

namespace {

constexpr int kMaxLaunchersExamined = 1001;

// Characters that make the desktop-entry format require quoting of an argument.
bool NeedsQuoting(const std::string& text) {
    return text.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
}

// The string-value escapes of the desktop-entry format.
std::string EscapeStringValue(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string UnescapeStringValue(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next == 's' ? ' ' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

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

std::string DesktopExecValue(const std::string& path) {
    std::string argument;
    if (NeedsQuoting(path)) {
        argument = "\"";
        for (const char c : path) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') {
                argument += '\\';
            }
            argument += c;
        }
        argument += "\"";
    } else {
        argument = path;
    }
    std::string withPercents;
    for (const char c : argument) {
        withPercents += c;
        if (c == '%') {
            withPercents += '%';
        }
    }
    return EscapeStringValue(withPercents);
}

std::string DesktopExecTarget(const std::string& execValue) {
    const std::string value = UnescapeStringValue(execValue);
    std::string target;
    size_t i = 0;
    while (i < value.size() && value[i] == ' ') {
        ++i;
    }
    if (i < value.size() && value[i] == '"') {
        for (++i; i < value.size() && value[i] != '"'; ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                ++i;
            }
            target += value[i];
        }
        if (i >= value.size()) {
            return {};  // no closing quote
        }
    } else {
        for (; i < value.size() && value[i] != ' '; ++i) {
            target += value[i];
        }
    }
    std::string unpercented;
    for (size_t k = 0; k < target.size(); ++k) {
        unpercented += target[k];
        if (target[k] == '%' && k + 1 < target.size() && target[k + 1] == '%') {
            ++k;
        }
    }
    return unpercented;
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
        if (DesktopExecTarget(ReadExecValue(desktopFolder + "/" + name)) == targetPath) {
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
             << "Name=" << EscapeStringValue(name) << "\n"
             << "Exec=" << DesktopExecValue(targetPath) << "\n"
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
