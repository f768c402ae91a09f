/*
 * Runs the encipher and decipher sub-commands, which turn one input file into one output file of
 * the same length. Both public functions hand their name, help text and direction to RunTransform,
 * so argument checks, messages and exit codes are the same for the two. Control passes through
 * parsing, key check, read, cipher and write, and the first failing step ends the run. Usage
 * errors are found before a file is opened, and OUT is written after the whole cipher step has
 * succeeded.
 */
#include "CipherCommand.h"

#include <cstdio>
#include <cstring>

#include "CommandLine.h"
#include "FileBytes.h"
#include "embed/GameFrameCipher.h"

namespace tools {

const char* const kEncipherHelp =
    "usage: launcher-tool encipher --key KEY IN OUT\n"
    "\n"
    "Enciphers the movie IN into the game frame file OUT, as the client expects it: every whole 32-bit\n"
    "word is XORed with the client's fixed mask, then every whole 16-byte block is enciphered with AES in\n"
    "ECB mode under KEY; a last part block is left as masked. OUT is exactly as long as IN.\n"
    "KEY is the aesKey setting's text: 16 bytes (24 or 32 select AES-192 or AES-256, which the client's\n"
    "settings do not accept).\n";

const char* const kDecipherHelp =
    "usage: launcher-tool decipher --key KEY IN OUT\n"
    "\n"
    "Deciphers the game frame file IN into the movie OUT, exactly as the client does before it plays it.\n"
    "KEY is the aesKey setting's text (16, 24 or 32 bytes).\n";

namespace {

// True when the bytes start as a Flash movie does: uncompressed, zlib- or LZMA-compressed.
int RunTransform(const std::vector<std::string>& arguments, const char* name, const char* help,
                 bool encipher) {
    CCommandLine options;
    std::string error;
    if (!options.Parse(arguments, {"--key"}, {"--help"}, error)) {
        std::fprintf(stderr, "launcher-tool %s: %s\n%s", name, error.c_str(), help);
        return kExitUsage;
    }
    // Looked at after Parse has succeeded, so --help beside an unknown option is still a usage
    // error, while --help without a key or file names prints the help.
    if (options.Has("--help")) {
        std::fputs(help, stdout);
        return kExitOk;
    }
    if (!options.Has("--key") || options.Positional().size() != 2) {
        std::fprintf(stderr, "launcher-tool %s: --key, IN and OUT are needed\n%s", name, help);
        return kExitUsage;
    }
    const std::string key = options.Value("--key");
    // The cipher calls below get the key as a bare C string with no length beside it, so its size
    // is checked here, in bytes rather than characters.
    if (key.size() != 16 && key.size() != 24 && key.size() != 32) {
        std::fprintf(stderr, "launcher-tool %s: the key is %zu bytes long; it must be 16, 24 or 32 bytes\n",
                     name, key.size());
        return kExitUsage;
    }
    const std::string& input = options.Positional()[0];
    const std::string& output = options.Positional()[1];
    std::vector<uint8_t> in;
    if (!ReadFileBytes(input, in, error)) {
        std::fprintf(stderr, "launcher-tool %s: %s\n", name, error.c_str());
        return kExitFailure;
    }
    // With a length of 0, a cipher result of 0 would pass the test for success below, so an empty
    // input is refused first.
    if (in.empty()) {
        std::fprintf(stderr, "launcher-tool %s: %s is empty; there is nothing to %s\n", name, input.c_str(),
                     name);
        return kExitFailure;
    }
    std::vector<uint8_t> out(in.size());
    const int64_t length = static_cast<int64_t>(in.size());
    const int64_t done = encipher ? embed::EncryptGameFrame(in.data(), length, key.c_str(), out.data())
                                  : embed::DecryptGameFrame(in.data(), length, key.c_str(), out.data());
    // Less than the full length counts as failure. Returning here, before the write, leaves an
    // existing OUT as it was.
    if (done != length) {
        std::fprintf(stderr, "launcher-tool %s: the cipher failed\n", name);
        return kExitFailure;
    }
    if (!WriteFileBytes(output, out.data(), out.size(), error)) {
        std::fprintf(stderr, "launcher-tool %s: %s\n", name, error.c_str());
        return kExitFailure;
    }
    std::printf("%s %s: %zu bytes written to %s\n", encipher ? "enciphered" : "deciphered", input.c_str(),
                out.size(), output.c_str());
    // OUT is already written at this point and the exit code stays 0, so a script cannot detect a
    // doubtful key from the status alone.
    if (!encipher && !embed::IsMovieHeader(out.data(), out.size())) {
        // Deciphering cannot tell a wrong key from a right one; a movie's signature can.
        std::fprintf(stderr,
                     "launcher-tool decipher: warning: %s is not a SWF movie (no FWS, CWS or ZWS header); "
                     "is the key the one the frame was enciphered with?\n",
                     output.c_str());
    }
    return kExitOk;
}

}  // namespace

int RunEncipherCommand(const std::vector<std::string>& arguments) {
    return RunTransform(arguments, "encipher", kEncipherHelp, true);
}

int RunDecipherCommand(const std::vector<std::string>& arguments) {
    return RunTransform(arguments, "decipher", kDecipherHelp, false);
}

}  // namespace tools
