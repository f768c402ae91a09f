/*
 * Turns the settings and the command line into one decision about what opens at start-up. The game
 * address is settled first, because a non-empty one outranks BoPlaySwf.
 */
#include "app/FrontEndChoice.h"

namespace app {

const char* FrontEndName(FrontEnd frontEnd) {
    switch (frontEnd) {
        case FrontEnd::kGameWindow:
            return "game window";
        case FrontEnd::kFlashLauncher:
            return "Flash launcher";
        case FrontEnd::kLauncherWindow:
            return "launcher window";
    }
    return "?";
}

namespace {

// The first parameter that is not an option, the way the program's command line has always been read.
std::string FirstNonOptionArgument(const std::vector<std::string>& arguments) {
    // Starts at 1 to skip the program name. An empty argument counts as a non-option and ends the
    // search: {"prog", "-x", "", "abc"} gives "", not "abc".
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.empty() || (argument[0] != '/' && argument[0] != '-')) {
            return argument;
        }
    }
    return {};
}

}  // namespace

FrontEndDecision ChooseFrontEnd(const config::Settings& settings, const std::vector<std::string>& arguments) {
    FrontEndDecision decision;
    if (settings.firstUrl.size() >= 2) {
        decision.gameAddress = settings.firstUrl;
    } else if (settings.firstUrl.size() == 1) {
        // A one-byte firstUrl only switches to the command line; the byte itself is not used as an
        // address.
        decision.gameAddress = FirstNonOptionArgument(arguments);
    }
    // Size 2 means one argument after the program name; options count here too.
    decision.startHidden = arguments.size() >= 2;
    if (!decision.gameAddress.empty()) {
        decision.frontEnd = FrontEnd::kGameWindow;
    } else if (settings.BoPlaySwf) {
        decision.frontEnd = FrontEnd::kFlashLauncher;
    } else {
        decision.frontEnd = FrontEnd::kLauncherWindow;
    }
    return decision;
}

}  // namespace app
