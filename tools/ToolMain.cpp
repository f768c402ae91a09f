// launcher-tool: the operator's toolkit for packing and checking the client.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CdnCommand.h"
#include "CipherCommand.h"
#include "CommandLine.h"
#include "DoctorCommand.h"
#include "PackCommand.h"
#include "ServeCommand.h"
#include "SettingsCommand.h"
#include "SigningCommands.h"
#include "base/Log.h"
#include "base/MemoryPolicy.h"

namespace {

const char* const kUsage =
    "usage: launcher-tool COMMAND [OPTIONS]\n"
    "\n"
    "Commands:\n"
    "  pack      append the operator's package (settings and pictures) to the Launcher executable\n"
    "  settings  print the settings of a packed executable as JSON, checked as the client checks them\n"
    "  cdn       build the files the content-delivery server serves: resources, dictionary, game frame\n"
    "  encipher  encipher a movie into a game frame file\n"
    "  decipher  decipher a game frame file back into its movie\n"
    "  serve     run the client's local file service on its own, against a CDN\n"
    "  keygen    make the Ed25519 key pair that update builds are signed with\n"
    "  verify    check the update signature of an executable\n"
    "  doctor    check a deployment (package, pages, game parameters, CDN, update) as a client meets it\n"
    "\n"
    "launcher-tool COMMAND --help describes one command.\n";

// Each command receives the arguments after its own name and returns the exit code of the process.
struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>&);
};

// A new command needs a row here and a line in kUsage, which is separate text and does not follow
// the table.
constexpr Command kCommands[] = {
    {"pack", &tools::RunPackCommand},         {"settings", &tools::RunSettingsCommand},
    {"cdn", &tools::RunCdnCommand},           {"encipher", &tools::RunEncipherCommand},
    {"decipher", &tools::RunDecipherCommand}, {"serve", &tools::RunServeCommand},
    {"keygen", &tools::RunKeygenCommand},     {"verify", &tools::RunVerifyCommand},
    {"doctor", &tools::RunDoctorCommand},
};

}  // namespace

int main(int argc, char** argv) {
    kolib::KeepFreedMemoryForReuse();
    // Done before a command is chosen, so the sink is set up by the time a command such as serve
    // logs.
    kolib::InstallLogFileSinkFromEnvironment();
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return tools::kExitUsage;
    }
    const std::string command = argv[1];
    // Help that was asked for goes to standard output with kExitOk; the same text after a missing
    // or unknown command goes to standard error with kExitUsage.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return tools::kExitOk;
    }
    // Skips the program and command names. With argc 2 both ends are equal and the list is empty.
    const std::vector<std::string> arguments(argv + 2, argv + argc);
    for (const Command& known : kCommands) {
        // Compares the whole text, case included, so "pac" or "Pack" does not find "pack" and ends
        // as an unknown command.
        if (command == known.name) {
            return known.run(arguments);
        }
    }
    std::fprintf(stderr, "launcher-tool: unknown command %s\n%s", command.c_str(), kUsage);
    return tools::kExitUsage;
}
