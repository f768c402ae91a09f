// The package checks of the doctor: the client's own readers decide, and their messages are what the
// player would have seen.
#include <cstdint>
#include <vector>

#include "DoctorChecks.h"
#include "DoctorMessages.h"
#include "app/Startup.h"
#include "app/UpdateSignature.h"
#include "config/PackageEntries.h"
#include "embed/GameFrameCipher.h"

namespace tools {

namespace {

// The eight bytes every PNG file starts with, then the IHDR chunk with the width and the height.
bool IsPngWithSize(const std::vector<uint8_t>& bytes) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 24 bytes reach just to the end of the height: 8 of signature, 4 of chunk length, 4 of chunk
    // type, 4 of width and 4 of height. The size test comes first, so the reads below stay in
    // bounds.
    if (bytes.size() < 24 || !std::equal(kSignature, kSignature + 8, bytes.begin())) {
        return false;
    }
    // PNG numbers are stored with the highest byte first: 00 00 01 40 gives 320. The casts keep a
    // high byte of 0x80 or more from being shifted into the sign bit of an int.
    const auto word = [&bytes](size_t at) {
        return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
               static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
    };
    // Only the header is judged: the chunk type at offset 12, then a nonzero width at 16 and
    // height at 20. The pixel data is not decoded, so a picture cut off after its header still
    // passes.
    return std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR") && word(16) > 0 && word(20) > 0;
}

// Sorts the faulty pictures into missing and unreadable ones and reports them together, so the
// check adds one result however many pictures are wrong.
void CheckPictures(const config::LauncherConfig& config, CDoctorReport& report) {
    const std::vector<config::PackagePictureUse> uses = config::PicturesTheWindowsRead(config.GetSettings());
    std::vector<std::string> missing;
    std::vector<std::string> unreadable;
    for (const config::PackagePictureUse& use : uses) {
        std::vector<uint8_t> bytes;
        // Presence is asked first so that an absent entry is not reported as a broken picture.
        if (!config.HasPackageEntry(use.entry)) {
            missing.push_back(use.entry + " (" + use.usedFor + ")");
        } else if (!config.ReadOptionalPackageEntry(use.entry, bytes) || !IsPngWithSize(bytes)) {
            unreadable.push_back(use.entry + " (" + use.usedFor + ")");
        }
    }
    if (missing.empty() && unreadable.empty()) {
        report.Pass("pictures",
                    "all " + std::to_string(uses.size()) + " pictures the windows read are PNG files");
        return;
    }
    std::string found;
    if (!missing.empty()) {
        found = "missing: " + JoinSome(missing) + " (the player sees \"读取图片失败\")";
    }
    if (!unreadable.empty()) {
        // The separator is added only when missing pictures were listed before, as in "missing: a;
        // not a readable PNG: b".
        found += (found.empty() ? "" : "; ") + std::string("not a readable PNG: ") + JoinSome(unreadable);
    }
    report.Fail("pictures", found,
                "add the pictures to the package folder (names count letter case) and pack again");
}

// Besides reporting, hands the key text back through updateKey, which is written only when the
// entry exists and is accepted as a public key. The caller must pass it in empty, because an empty
// string is later read as a rejected key.
void CheckUpdateKey(const config::LauncherConfig& config, CDoctorReport& report, std::string& updateKey) {
    const config::Settings& settings = config.GetSettings();
    std::vector<uint8_t> key;
    const bool present = config.ReadOptionalPackageEntry(app::kUpdatePublicKeyEntry, key);
    const std::string pem(key.begin(), key.end());
    // Done before the server setting is looked at, so the caller gets a valid key even when
    // updates are off.
    if (present && app::IsUpdatePublicKey(pem)) {
        updateKey = pem;
    }
    // With no server the check passes whatever the state of the key, since no update would need
    // it.
    if (settings.server.empty()) {
        report.Pass("update key",
                    "no update server is configured ([global] server is empty): updates are off");
        return;
    }
    if (!present) {
        report.Fail("update key",
                    std::string(app::kUpdatePublicKeyEntry) +
                        " is missing although [global] server is set: the client refuses every update",
                    "make a key pair with launcher-tool keygen, put update.pub into the package folder as " +
                        std::string(app::kUpdatePublicKeyEntry) + " and sign builds with pack --sign");
    } else if (updateKey.empty()) {
        // The entry is present here, so an empty updateKey means that its content was rejected
        // above.
        report.Fail("update key",
                    std::string(app::kUpdatePublicKeyEntry) +
                        " is not an Ed25519 public key: the client refuses every update",
                    "use the update.pub that launcher-tool keygen wrote");
    } else {
        report.Pass("update key", std::string(app::kUpdatePublicKeyEntry) + " is an Ed25519 public key");
    }
}

void CheckLauncherMovie(const config::LauncherConfig& config, CDoctorReport& report) {
    if (!config.GetSettings().BoPlaySwf) {
        report.Pass("launcher movie", "BoPlaySwf is off: the launcher window starts, no movie is needed");
        return;
    }
    std::vector<uint8_t> movie;
    const std::string entry = config::kLauncherMovieEntry;
    // The three outcomes are tried in order: absent, then unreadable or with a wrong header, then
    // good. The read has to come before the header test because it fills the buffer that the test
    // looks at.
    if (!config.HasPackageEntry(entry)) {
        report.Fail("launcher movie",
                    entry + " is missing although BoPlaySwf is on (the player sees \"读取图片失败\")",
                    "add the launcher movie to the package folder or set BoPlaySwf=0");
    } else if (!config.ReadOptionalPackageEntry(entry, movie) ||
               !embed::IsMovieHeader(movie.data(), movie.size())) {
        report.Fail("launcher movie", entry + " is not a Flash movie (no FWS, CWS or ZWS header)",
                    "put the SWF file itself into the package");
    } else {
        report.Pass("launcher movie",
                    entry + " is a Flash movie of " + std::to_string(movie.size()) + " bytes");
    }
}

}  // namespace

// Opens the package as the client does at start-up and runs the detailed checks only if that
// works, because they need its settings. The return value says only whether the package opened: a
// missing picture or a bad key still gives true and shows up in the report alone.
bool CheckPackage(config::LauncherConfig& config, const DoctorOptions& options, CDoctorReport& report,
                  std::string& updateKey) {
    // Must exist before OpenConfiguration runs, so that a message box shown while opening lands in
    // this list and can be quoted below.
    CMessageCatcher messages;
    std::vector<uint8_t> picture;
    if (!app::OpenConfiguration(config, options.packedClient, picture)) {
        std::string found;
        // The most specific cause wins: a caught message is quoted first. Without one, a package
        // that did open points to the link count, and one that did not open is named by its path.
        if (!messages.Texts().empty()) {
            found = "the client ends at start-up with the message \"" + messages.Texts().front() + "\"";
        } else if (config.Package().IsOpen()) {
            found = "the client ends at start-up without a message: linkCount in [global] is below 1";
        } else {
            found = "cannot open " + options.packedClient;
        }
        report.Fail("package", found,
                    "correct the package folder and pack it again (launcher-tool pack refuses what the "
                    "client refuses)");
        return false;
    }
    const config::Settings& settings = config.GetSettings();
    report.Pass("package", "settings accepted: " + std::to_string(settings.links.size()) + " links, " +
                               std::to_string(settings.pictures.size()) + " picture records, version \"" +
                               settings.version + "\"");
    // These checks do not depend on each other's outcome: a failure in one does not stop the next,
    // so a single run lists the problems of all three.
    CheckPictures(config, report);
    CheckUpdateKey(config, report, updateKey);
    CheckLauncherMovie(config, report);
    return true;
}

}  // namespace tools
