/*
 * Makes Ed25519 key pairs, checks signed executables and appends signatures. The key pair and the
 * signatures come from the app functions that share UpdateSignature.h; the code here adds the file
 * handling around them. Keygen writes both halves through WriteNewFile, while verify and SignFile
 * load their PEM text through ReadTextFile. SignFile reports through its error text and prints
 * nothing, so its caller has to show the reason.
 */
#include "SigningCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "CommandLine.h"
#include "FileBytes.h"
#include "app/UpdateSignature.h"
#include "base/file/FileHelpers.h"
#include "platform/sys/MappedFile.h"

namespace tools {

const char* const kKeygenHelp =
    "usage: launcher-tool keygen --out DIR\n"
    "\n"
    "Writes a new Ed25519 key pair for signing client updates: DIR/update.key (the private key, readable\n"
    "by its owner only; keep it off the update server) and DIR/update.pub (the public key). Put\n"
    "update.pub into the package as config/update.pub and sign new builds with pack --sign update.key:\n"
    "the client installs only updates signed with the key its package names. Existing files are kept.\n";

const char* const kVerifyHelp =
    "usage: launcher-tool verify --key PUB PATH\n"
    "\n"
    "Checks that the executable PATH carries a valid signature by the private key of the public key PUB,\n"
    "as the client checks a downloaded update. Exit 0 when it does, 1 otherwise (with the reason).\n";

namespace {

// Creates the file or fails, and never overwrites: O_EXCL makes the existence test and the
// creation one step. The mode is given at creation, so a private key with 0600 is at no moment
// readable by others; the umask can only take bits away.
bool WriteNewFile(const std::string& path, const std::string& content, mode_t mode, std::string& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        error = "cannot create " + path + (errno == EEXIST ? ": it exists (not replaced)" : "");
        return false;
    }
    // A short write counts as a failure too, since half a PEM text is no key.
    const bool ok = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(fd);
    if (!ok) {
        error = "cannot write " + path;
        // Removes the partial file, which would otherwise make the next attempt fail with EEXIST.
        unlink(path.c_str());
    }
    return ok;
}

// Drops the detailed reason of ReadFileBytes, because both callers name the file in a message of
// their own.
bool ReadTextFile(const std::string& path, std::string& text) {
    std::vector<uint8_t> bytes;
    std::string ignored;
    if (!ReadFileBytes(path, bytes, ignored)) {
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

int RunKeygenCommand(const std::vector<std::string>& arguments) {
    CCommandLine options;
    std::string error;
    if (!options.Parse(arguments, {"--out"}, {"--help"}, error)) {
        std::fprintf(stderr, "launcher-tool keygen: %s\n%s", error.c_str(), kKeygenHelp);
        return kExitUsage;
    }
    if (options.Has("--help")) {
        std::fputs(kKeygenHelp, stdout);
        return kExitOk;
    }
    const std::string directory = options.Value("--out");
    if (directory.empty() || !options.Positional().empty()) {
        std::fprintf(stderr, "launcher-tool keygen: --out DIR is needed\n%s", kKeygenHelp);
        return kExitUsage;
    }
    const std::string privatePath = directory + "/update.key";
    const std::string publicPath = directory + "/update.pub";
    // One of the two files is enough to refuse, so a new half is never put beside an old one. This
    // early test comes before anything is created; O_EXCL in WriteNewFile still decides if a file
    // appears in between.
    if (kolib::file::FileExists(privatePath) || kolib::file::FileExists(publicPath)) {
        std::fprintf(stderr, "launcher-tool keygen: %s already holds a key pair; nothing replaced\n",
                     directory.c_str());
        return kExitFailure;
    }
    std::string privatePem, publicPem;
    // The steps run from left to right and stop at the first failure. The first two are not given
    // the error text, so an empty text below stands for either of them.
    if (!kolib::file::CreateDirectoryTree(directory) || !app::GenerateSigningKeyPair(privatePem, publicPem) ||
        !WriteNewFile(privatePath, privatePem, 0600, error) ||
        !WriteNewFile(publicPath, publicPem, 0644, error)) {
        std::fprintf(stderr, "launcher-tool keygen: %s\n",
                     error.empty() ? "cannot make a key pair" : error.c_str());
        return kExitFailure;
    }
    std::printf("private key %s (keep it secret)\npublic key %s (put it into the package as %s)\n",
                privatePath.c_str(), publicPath.c_str(), app::kUpdatePublicKeyEntry);
    return kExitOk;
}

int RunVerifyCommand(const std::vector<std::string>& arguments) {
    CCommandLine options;
    std::string error;
    if (!options.Parse(arguments, {"--key"}, {"--help"}, error)) {
        std::fprintf(stderr, "launcher-tool verify: %s\n%s", error.c_str(), kVerifyHelp);
        return kExitUsage;
    }
    if (options.Has("--help")) {
        std::fputs(kVerifyHelp, stdout);
        return kExitOk;
    }
    if (options.Value("--key").empty() || options.Positional().size() != 1) {
        std::fprintf(stderr, "launcher-tool verify: --key PUB and one file are needed\n%s", kVerifyHelp);
        return kExitUsage;
    }
    std::string key;
    if (!ReadTextFile(options.Value("--key"), key)) {
        std::fprintf(stderr, "launcher-tool verify: cannot read %s\n", options.Value("--key").c_str());
        return kExitFailure;
    }
    const app::SignatureCheck check = app::VerifySignedFile(options.Positional()[0], key);
    std::printf("%s: %s\n", options.Positional()[0].c_str(), app::SignatureCheckText(check));
    // The result text goes to standard output for good and bad signatures alike, so scripts should
    // go by the exit code. Only kValid gives kExitOk.
    return check == app::SignatureCheck::kValid ? kExitOk : kExitFailure;
}

bool SignFile(const std::string& path, const std::string& keyPath, std::string& error) {
    std::string key;
    if (!ReadTextFile(keyPath, key)) {
        error = "cannot read the signing key " + keyPath;
        return false;
    }
    std::string trailer;
    {
        // The inner block ends the mapping before the file is opened for writing below.
        platform::sys::CMappedFile file;
        if (file.Open(path) != platform::sys::CMappedFile::Result::kOk) {
            error = "cannot read " + path;
            return false;
        }
        // Computed from the whole file as it is now, so all other changes to the file must be made
        // before signing.
        trailer = app::MakeSignatureTrailer(file.Data(), file.Size(), key);
    }
    // Tested before the file is opened for writing, so a key that cannot sign leaves the
    // executable unchanged.
    if (trailer.empty()) {
        error = keyPath + " is not an Ed25519 private key";
        return false;
    }
    // Append mode keeps the present content and puts the trailer behind it.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << trailer;
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace tools
