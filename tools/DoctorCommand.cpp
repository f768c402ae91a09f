/*
 * Runs the doctor sub-command: it turns the arguments into DoctorOptions, has the checks fill one
 * CDoctorReport and derives the output and exit code from that report. CheckPackage comes first
 * because it loads the settings and the update key that CheckDeployment needs; when it answers
 * false, the network is left alone. In text mode a callback prints the checks while they run,
 * whereas JSON is printed in one piece at the end.
 */
#include "DoctorCommand.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "CommandLine.h"
#include "DoctorChecks.h"
#include "DoctorFetcher.h"
#include "DoctorReport.h"

namespace tools {

const char* const kDoctorHelp =
    "usage: launcher-tool doctor PACKED_CLIENT [--port N] [--game URL] [--deep] [--json]\n"
    "\n"
    "Checks a deployment from this machine as a player's client would meet it. Reads the package of\n"
    "PACKED_CLIENT exactly as the client does, then goes step by step: the package (settings, the\n"
    "pictures the windows read, config/update.pub when updates are configured, the launcher movie when\n"
    "BoPlaySwf is on), the launcher pages of [linkN], the game link, the game-parameter answer, the CDN\n"
    "(checksum file, dictionary archive, game frame: checksums and cipher) and the self-update (version\n"
    "text and, when it names a newer build, that build's signature and its own version). Each check\n"
    "prints one line: a check mark with what it found, or a cross with what the player would meet and\n"
    "what to fix; '-' marks a check that could not run because an earlier one failed.\n"
    "\n"
    "  --port N    the file-service port put into the game-parameter request (default: connectPort)\n"
    "  --game URL  the game address, when neither firstUrl nor a launcher page links the game\n"
    "  --deep      also fetch every resource of the dictionary (in parallel) and compare its checksum\n"
    "  --json      print the report as JSON (for CI)\n"
    "\n"
    "Only GET requests are sent; nothing is written to the operator's servers and the notice address\n"
    "(asynUrl) is not requested. Exit status 0 when every check passed, 1 when one failed, 2 on a usage\n"
    "error.\n";

int RunDoctorCommand(const std::vector<std::string>& arguments) {
    CCommandLine options;
    std::string error;
    if (!options.Parse(arguments, {"--port", "--game"}, {"--deep", "--json", "--help"}, error)) {
        std::fprintf(stderr, "launcher-tool doctor: %s\n%s", error.c_str(), kDoctorHelp);
        return kExitUsage;
    }
    if (options.Has("--help")) {
        std::fputs(kDoctorHelp, stdout);
        return kExitOk;
    }
    if (options.Positional().size() != 1) {
        std::fprintf(stderr, "launcher-tool doctor: one packed client is needed\n%s", kDoctorHelp);
        return kExitUsage;
    }
    DoctorOptions doctor;
    doctor.packedClient = options.Positional()[0];
    doctor.gameUrl = options.Value("--game");
    doctor.deep = options.Has("--deep");
    const bool json = options.Has("--json");
    // The bar redraws its line with carriage returns, which would clutter a log file, so it is
    // drawn only when standard error is a terminal and JSON was not asked for.
    doctor.progress = !json && isatty(STDERR_FILENO) != 0;
    if (options.Has("--port")) {
        char* end = nullptr;
        const std::string text = options.Value("--port");
        const long port = std::strtol(text.c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so "80x" leaves end at "x" and is
        // refused. Empty text needs its own test, since strtol gives 0 for it with end at the
        // terminator. A number too big for long is clamped and then fails the range test. Port 0
        // is accepted, as -1 is what stands for "not given".
        if (text.empty() || *end != '\0' || port < 0 || port > 65535) {
            std::fprintf(stderr, "launcher-tool doctor: --port takes a port number, not \"%s\"\n",
                         text.c_str());
            return kExitUsage;
        }
        doctor.port = static_cast<int>(port);
    }

    CDoctorReport report;
    if (!json) {
        // Must be set before CheckPackage runs, or the package checks would not be printed. The
        // flush shows each line at once, even through a pipe, while slow requests follow.
        report.onCheck = [](const DoctorCheck& check) {
            std::printf("%s\n", check.Line().c_str());
            std::fflush(stdout);
        };
    }
    config::LauncherConfig config;
    std::string updateKey;
    if (CheckPackage(config, doctor, report, updateKey)) {
        CDoctorFetcher fetcher;
        if (!fetcher.Start()) {
            std::fprintf(stderr, "launcher-tool doctor: the HTTP client cannot be set up\n");
            return kExitFailure;
        }
        CheckDeployment(config.GetSettings(), updateKey, doctor, fetcher, report);
    }
    if (json) {
        std::fputs(report.Json().c_str(), stdout);
    } else {
        size_t failed = 0;
        for (const DoctorCheck& check : report.Checks()) {
            // Skipped checks are not counted, so a run of passes and skips still ends with "every
            // check passed".
            failed += check.mark == DoctorCheck::Mark::kFailed ? 1 : 0;
        }
        // The first format string has no place for the count; printf ignores surplus arguments.
        std::printf(failed == 0 ? "doctor: every check passed\n" : "doctor: %zu check(s) failed\n", failed);
    }
    return report.AllPassed() ? kExitOk : kExitFailure;
}

}  // namespace tools
