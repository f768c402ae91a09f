/*
 * Turns a program path into the text of an Exec value and back. Writing applies three layers in a
 * fixed order: quoting with its backslashes, then doubling of percent signs, then the string-value
 * escapes. Reading undoes them in the opposite order, so a change to one direction needs its
 * counterpart in the other.
 */
#include "platform/sys/DesktopEntry.h"

namespace platform::sys {

namespace {

// Characters that make the desktop-entry format require quoting of an argument.
bool NeedsQuoting(const std::string& text) {
    return text.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
}

// The string-value escapes of the desktop-entry format.
std::string Escape(const std::string& text) {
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

std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it stands.
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            // An unknown escape yields the character after the backslash, which also covers the
            // doubled backslash.
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next == 's' ? ' ' : next;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string DesktopStringValue(const std::string& text) {
    return Escape(text);
}

// For example, /opt/a$b gains quotes and becomes "/opt/a\$b", and the last step doubles the
// backslash to give "/opt/a\\$b".
std::string DesktopExecValue(const std::string& path) {
    std::string argument;
    if (NeedsQuoting(path)) {
        argument = "\"";
        for (const char c : path) {
            // Inside quotes only these four need a backslash; the other reserved characters are
            // covered by the quotes themselves.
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
    return Escape(withPercents);
}

std::string DesktopExecTarget(const std::string& execValue) {
    const std::string value = Unescape(execValue);
    std::string target;
    size_t i = 0;
    while (i < value.size() && value[i] == ' ') {
        ++i;
    }
    if (i < value.size() && value[i] == '"') {
        for (++i; i < value.size() && value[i] != '"'; ++i) {
            // The escaped character is taken unseen by the loop condition, so an escaped quote
            // does not end the argument.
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
        // Skipping the second sign keeps a pair from being counted twice: four signs give two, and
        // a lone one stays.
        if (target[k] == '%' && k + 1 < target.size() && target[k + 1] == '%') {
            ++k;
        }
    }
    return unpercented;
}

}  // namespace platform::sys
