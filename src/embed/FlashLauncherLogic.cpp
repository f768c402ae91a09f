/*
 * Translates what the movie sends into a LauncherDecision, without carrying it out. External calls
 * go through LauncherCallName to get the quoted name, and a name starting with "!" goes on to
 * ReadLinkNumber; fscommands are compared directly. Anything unknown gives the default decision,
 * which does nothing.
 */
#include "embed/FlashLauncherLogic.h"

#include <climits>

#include "base/string/Utf.h"

namespace embed {

std::optional<std::string> LauncherCallName(const std::string& request) {
    const size_t open = request.find('"');
    if (open == std::string::npos) {
        return std::nullopt;
    }
    const size_t close = request.find('"', open + 1);
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::string name = request.substr(open + 1, close - open - 1);
    // The limit is the control's, which counts UTF-16 units; ASCII names are unchanged by the round trip.
    if (kolib::string::Utf16Length(name) > kLauncherCallNameLimit) {
        const std::u16string wide = kolib::string::Utf8ToUtf16(name.data(), name.size());
        // Reading the limit's worth of units stays inside `wide`, because this branch runs only
        // for longer names.
        name = kolib::string::Utf16ToUtf8(wide.data(), kLauncherCallNameLimit);
    }
    return name;
}

int ReadLinkNumber(const std::string& text) {
    size_t i = 0;
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (i < text.size() && blank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is one past INT_MAX so that "-2147483648" still negates to INT_MIN; a positive
        // value at the cap becomes INT_MAX below. Capping at each digit also keeps the
        // multiplication from overflowing.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;  // keep reading digits, the end is fixed
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value);
}

LauncherDecision DecideLauncherCall(const std::string& request, size_t linkCount) {
    const std::optional<std::string> name = LauncherCallName(request);
    if (!name) {
        return {};
    }
    if (name->size() > 1 && (*name)[0] == '!') {
        const int link = ReadLinkNumber(name->substr(1));
        // With 3 links, "!3" opens link 3, while "!0", "!4" and "!x", which reads as 0, do
        // nothing.
        if (link >= 1 && static_cast<size_t>(link) <= linkCount) {
            return {LauncherCommand::kOpenLink, link};
        }
        return {};
    }
    if (*name == "quit") {
        return {LauncherCommand::kClose, 0};
    }
    if (*name == "minimal") {
        return {LauncherCommand::kMinimise, 0};
    }
    if (*name == "end") {
        return {LauncherCommand::kEnd, 0};
    }
    return {};
}

// The word "quit" differs by channel: as an fscommand it gives kQuit, as an external call kClose.
LauncherDecision DecideLauncherCommand(const std::string& command) {
    if (command == "start") {
        return {};  // the movie announces itself; there is nothing to do
    }
    if (command == "quit") {
        return {LauncherCommand::kQuit, 0};
    }
    return {};
}

}  // namespace embed
