/*
 * Builds an executable with its configuration appended and puts it in place only once it has
 * passed the client's start-up check. RunPackCommand lists the folder, checks the publisher key,
 * writes the ZIP to one temporary file and the joined executable to another, and checks the
 * latter. If asked, it signs that file and checks it again, then renames it over the output. The
 * CTemporaryFile objects clean up on early returns, so a failure before the rename leaves an
 * existing output as it was.
 */
#include "PackCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "CommandLine.h"
#include "FileBytes.h"
#include "FolderListing.h"
#include "PackageWriter.h"
#include "SigningCommands.h"
#include "StartupCheck.h"
#include "app/UpdateSignature.h"
#include "base/file/FileHelpers.h"

namespace tools {

// Goes to stdout when asked for with --help, and to stderr after the message of a usage error.
const char* const kPackHelp =
    "usage: launcher-tool pack --exe PATH --config DIR --out PATH [--sign KEY]\n"
    "\n"
    "Packs every file under DIR (it holds config/cg.txt and the pictures) into a ZIP archive, with names\n"
    "relative to DIR, and appends it to a copy of the executable at --exe, written to --out with the\n"
    "executable's permission bits. A package already appended to --exe is replaced, not kept.\n"
    "Links inside DIR are followed while they stay inside it; a link that leads outside DIR or back into\n"
    "a folder that holds it is refused (exit 1). Broken links, FIFOs and devices are left out (warned).\n"
    "Before anything is written the result is checked exactly as the client's start-up checks itself;\n"
    "when the client would refuse to start, its message is printed and nothing is written (exit 1).\n"
    "With --sign the result carries the Ed25519 signature of the private key KEY (see keygen), which\n"
    "the clients of earlier builds require before they install it as an update. A config/update.pub\n"
    "that is not an Ed25519 public key is refused: the build could never install an update.\n";

namespace {

// A temporary file beside `near`, removed on destruction unless released.
class CTemporaryFile {
public:
    // mkstemp creates the file, which reserves the name; the descriptor is closed because later
    // steps open the file by path. If it fails, m_path stays empty, and both Valid and the
    // destructor go by that.
    explicit CTemporaryFile(const std::string& near) {
        std::string pattern = near + ".partial-XXXXXX";
        const int fd = mkstemp(pattern.data());
        if (fd >= 0) {
            close(fd);
            m_path = pattern;
        }
    }
    ~CTemporaryFile() {
        if (!m_path.empty()) {
            unlink(m_path.c_str());
        }
    }
    // Two copies would own one path, and the first to be destroyed would delete the file the other
    // still uses.
    CTemporaryFile(const CTemporaryFile&) = delete;
    CTemporaryFile& operator=(const CTemporaryFile&) = delete;

    const std::string& Path() const { return m_path; }
    bool Valid() const { return !m_path.empty(); }
    // Gives up the path without deleting the file; Valid answers false from then on.
    void Release() { m_path.clear(); }

private:
    std::string m_path;
};

// A publisher key that does not read as one makes every later update fail its check: the build could
// never be updated, so it is refused rather than shipped.
bool CheckUpdateKey(const std::vector<PackageFile>& files, std::string& error) {
    // A folder without the key entry passes here. That case only leads to a warning, in
    // WarnWhenUpdatesCannotInstall.
    for (const PackageFile& file : files) {
        if (file.name != app::kUpdatePublicKeyEntry) {
            continue;
        }
        std::vector<uint8_t> bytes;
        if (!ReadFileBytes(file.path, bytes, error)) {
            return false;
        }
        if (!app::IsUpdatePublicKey(std::string(bytes.begin(), bytes.end()))) {
            error =
                std::string(app::kUpdatePublicKeyEntry) +
                " is not an Ed25519 public key (PEM, see keygen); a build carrying it could never install "
                "an update";
            return false;
        }
    }
    return true;
}

// A build that is signed or names an update server but carries no publisher key will never install an
// update (its clients do not even download one): the operator hears of it while it can still be mended.
void WarnWhenUpdatesCannotInstall(const std::vector<PackageFile>& files, const config::Settings& settings,
                                  bool signing) {
    // Finding the entry is enough, because RunPackCommand has already had CheckUpdateKey refuse
    // one that is not a key.
    for (const PackageFile& file : files) {
        if (file.name == app::kUpdatePublicKeyEntry) {
            return;
        }
    }
    // One of the three settings is enough to count as naming an update server.
    const bool updateSettings =
        !settings.server.empty() || !settings.versionUrl.empty() || !settings.exeUrl.empty();
    if (signing || updateSettings) {
        // When only signing led here, the last argument is an empty text and the sentence ends
        // after "install updates".
        std::fprintf(stderr,
                     "launcher-tool pack: warning: the package has no %s, so this build will not "
                     "install updates%s\n",
                     app::kUpdatePublicKeyEntry,
                     updateSettings ? " although its settings name an update server" : "");
    }
}

}  // namespace

int RunPackCommand(const std::vector<std::string>& arguments) {
    CCommandLine options;
    std::string error;
    if (!options.Parse(arguments, {"--exe", "--config", "--out", "--sign"}, {"--help"}, error)) {
        std::fprintf(stderr, "launcher-tool pack: %s\n%s", error.c_str(), kPackHelp);
        return kExitUsage;
    }
    // Handled before the required options are checked, so that --help works on its own.
    if (options.Has("--help")) {
        std::fputs(kPackHelp, stdout);
        return kExitOk;
    }
    const std::string executable = options.Value("--exe");
    const std::string configDirectory = options.Value("--config");
    const std::string output = options.Value("--out");
    // Stray positional arguments are refused with the same message as an empty option.
    if (executable.empty() || configDirectory.empty() || output.empty() || !options.Positional().empty()) {
        std::fprintf(stderr, "launcher-tool pack: --exe, --config and --out are needed\n%s", kPackHelp);
        return kExitUsage;
    }

    std::vector<PackageFile> files;
    std::vector<std::string> skipped;
    if (!ListFolderFiles(configDirectory, files, error, skipped)) {
        std::fprintf(stderr, "launcher-tool pack: %s; %s not written\n", error.c_str(), output.c_str());
        return kExitFailure;
    }
    // Entries left out of the listing do not stop the pack; each one is only reported.
    for (const std::string& line : skipped) {
        std::fprintf(stderr, "launcher-tool pack: warning: %s\n", line.c_str());
    }
    // Done before the temporary files are created, so a bad key is refused before an archive is
    // built.
    if (!CheckUpdateKey(files, error)) {
        std::fprintf(stderr, "launcher-tool pack: %s; %s not written\n", error.c_str(), output.c_str());
        return kExitFailure;
    }
    // Both files lie beside the output, which keeps the final rename within one file system.
    // Building in `packed` instead of in the output also lets --out name the same file as --exe,
    // since the executable is read in full before it is replaced.
    CTemporaryFile archive(output + ".zip");
    CTemporaryFile packed(output);
    if (!archive.Valid() || !packed.Valid()) {
        std::fprintf(stderr, "launcher-tool pack: cannot create a temporary file beside %s\n",
                     output.c_str());
        return kExitFailure;
    }
    // The archive must be finished before AppendPackage reads it; the || keeps that order and
    // skips the second step when the first fails. Both steps write over the empty files that
    // mkstemp made.
    if (!WriteZip(files, archive.Path(), error) ||
        !AppendPackage(executable, archive.Path(), packed.Path(), error)) {
        std::fprintf(stderr, "launcher-tool pack: %s\n", error.c_str());
        return kExitFailure;
    }
    const std::string signingKey = options.Value("--sign");
    {
        config::LauncherConfig config;
        // The check opens the joined file itself, not the folder it was made from, and the
        // configuration it loads supplies the settings for the warning below.
        if (!CheckPackedExecutable(config, packed.Path())) {
            std::fprintf(stderr,
                         "launcher-tool pack: the client would not start with this package; %s not written\n",
                         output.c_str());
            return kExitFailure;
        }
        WarnWhenUpdatesCannotInstall(files, config.GetSettings(), !signingKey.empty());
    }
    if (!signingKey.empty()) {
        // The first check saw the file before it was signed, so the signed file is checked again,
        // with a fresh configuration. The || skips that check when signing fails.
        config::LauncherConfig signedConfig;
        if (!SignFile(packed.Path(), signingKey, error) ||
            !CheckPackedExecutable(signedConfig, packed.Path())) {
            // CheckPackedExecutable hands back no error text, so an empty `error` gets the
            // fallback wording.
            std::fprintf(stderr, "launcher-tool pack: %s; %s not written\n",
                         error.empty() ? "the signed file does not open" : error.c_str(), output.c_str());
            return kExitFailure;
        }
    }
    // An existing output is replaced in one step here; up to this point it has not been touched.
    if (std::rename(packed.Path().c_str(), output.c_str()) != 0) {
        std::perror("launcher-tool pack: rename");
        return kExitFailure;
    }
    // The file now lives under the output's name, so the destructor has nothing left to remove.
    // `archive` is not released, and its ZIP is deleted on return.
    packed.Release();
    struct stat status {};
    stat(output.c_str(), &status);
    std::printf("packed %zu files into %s (%lld bytes)\n", files.size(), output.c_str(),
                static_cast<long long>(status.st_size));
    return kExitOk;
}

}  // namespace tools
