/*
 * Prints the settings of one packed executable as JSON, but only after the client's own start-up
 * check has accepted it. CheckPackedExecutable fills the config object and reports its own
 * refusals, and SettingsToJson then renders what was loaded. Standard output therefore carries
 * either the help, the JSON object or nothing.
 */
#include "SettingsCommand.h"

#include <sys/stat.h>

#include <cstdio>

#include "CommandLine.h"
#include "SettingsJson.h"
#include "StartupCheck.h"

namespace tools {

const char* const kSettingsHelp =
    "usage: launcher-tool settings [--show-secrets] PATH\n"
    "\n"
    "Opens the package of the packed executable PATH the way the client does and prints its settings as\n"
    "one JSON object. The game frame key (aesKey) is printed as asterisks of its length unless\n"
    "--show-secrets is given. Texts that are not UTF-8 (a setting saved in GBK, say) keep the output\n"
    "valid JSON: each byte that is not part of a UTF-8 character is written as \\u00XX with its value.\n"
    "Exit 0 when the client would start; otherwise the client's message goes to\n"
    "standard error and the exit code is 1 (2 for usage errors).\n";

int RunSettingsCommand(const std::vector<std::string>& arguments) {
    CCommandLine options;
    std::string error;
    if (!options.Parse(arguments, {}, {"--help", "--show-secrets"}, error)) {
        std::fprintf(stderr, "launcher-tool settings: %s\n%s", error.c_str(), kSettingsHelp);
        return kExitUsage;
    }
    if (options.Has("--help")) {
        std::fputs(kSettingsHelp, stdout);
        return kExitOk;
    }
    if (options.Positional().size() != 1) {
        std::fprintf(stderr, "launcher-tool settings: one packed executable is needed\n%s", kSettingsHelp);
        return kExitUsage;
    }
    const std::string& path = options.Positional()[0];
    // stat follows symbolic links, so a link to a regular file passes. When stat itself fails, for
    // a missing path say, control goes on to CheckPackedExecutable, which reports it.
    struct stat status {};
    // Checked by name first: a folder cannot be mapped, and a FIFO would block the mapping's open.
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        std::fprintf(stderr, "launcher-tool settings: %s is %s, not a packed executable\n", path.c_str(),
                     S_ISDIR(status.st_mode) ? "a folder" : "not a regular file");
        return kExitFailure;
    }
    config::LauncherConfig config;
    // The reason is already on standard error at this point, so a message here would be a second
    // one.
    if (!CheckPackedExecutable(config, path)) {
        return kExitFailure;
    }
    // GetSettings is read after the check has succeeded, because the check is what loads config.
    std::printf("%s\n", SettingsToJson(config.GetSettings(), options.Has("--show-secrets")).c_str());
    return kExitOk;
}

}  // namespace tools
