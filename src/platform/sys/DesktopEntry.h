#pragma once

#include <string>

namespace platform::sys {

// Texts of the desktop-entry format (".desktop" launchers and autostart entries).

// A text as a string value: backslash, newline, tab and carriage return escaped.
std::string DesktopStringValue(const std::string& text);

// Writes a path as the program part of a desktop entry's Exec key: quoted when it holds a reserved
// character, with the escapes of the desktop-entry format ("%" doubled, then the string-value escapes).
std::string DesktopExecValue(const std::string& path);

// The program that an Exec value starts (its first argument, quoting and escapes undone); empty when the
// value cannot be read.
std::string DesktopExecTarget(const std::string& execValue);

}  // namespace platform::sys
