/*
 * Follows a self-update from the version check to the swapped program. The first tests cover the
 * parts: URL, version comparison and signature. The SelfUpdater tests feed answers in by hand and
 * record the requests, the started scripts and the exits, so neither the network nor this process
 * is touched. The install test then runs the written script for real, and the last tests run the
 * script with its priorities checked and with failing tools. Several updater cases start directly
 * with an answer, so StartVersionCheck need not come before OnUpdateAnswer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/SelfUpdater.h"
#include "app/UpdateBuildCheck.h"
#include "app/UpdateLeftovers.h"
#include "app/UpdateScript.h"
#include "app/UpdateSignature.h"
#include "app/UpdateVersion.h"
#include "base/file/FileHelpers.h"
#include "base/file/PrivateFile.h"
#include "support/ScopedLogCapture.h"
#include "support/TestSupport.h"

using testing_support::CTempDir;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::WriteFile;

TEST(UpdateVersion, UrlBuilding) {
    struct Case {
        std::string server;
        int port;
        std::string path;
        std::string url;
    };
    const Case cases[] = {
        {"update.example", 80, "/v.txt", "http://update.example:80/v.txt"},
        {"HTTP://Update.example", 8080, "/v.txt", "HTTP://Update.example:8080/v.txt"},
        {"http://u", 81, "", "http://u:81"},
        {"https://u", 443, "/v", "http://https://u:443/v"},  // only the http scheme is recognised
        {"", 80, "/v.txt", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        EXPECT_EQ(app::BuildUpdateUrl(c.server, c.port, c.path), c.url);
    }
}

TEST(UpdateVersion, ComparisonByMajorThenMinor) {
    struct Case {
        const char* local;
        const char* remote;
        bool newer;
    };
    // The parts are compared as numbers: 1.09 equals 1.9, and 1.10 is newer than 1.9 because 10 is
    // more than 9. A missing minor part counts as 0, so "1" equals "1.0". Blanks and a line end
    // around the version do no harm, which matters for text fetched from a server. Text that is no
    // version is not newer than 0.1.
    const Case cases[] = {
        {"1.09", "1.9", false}, {"1.09", "1.10", true},    {"2.0", "1.99", false},
        {"1.5", "2.0", true},   {"", "0.1", true},         {"0.1", "garbage", false},
        {"1", "1.0", false},    {"1.2.9", "1.2.1", false}, {" 1.2", "1.3\r\n", true},
        {"1.-1", "1.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.local) + " vs " + c.remote);
        // The order of the arguments matters: the candidate comes first and the running version
        // second.
        EXPECT_EQ(app::IsNewerVersion(app::ParseVersion(c.remote), app::ParseVersion(c.local)), c.newer);
    }
}

TEST(UpdateSignature, SignedFilesVerifyOnlyWithTheirKey) {
    std::string privateKey, publicKey, otherPrivate, otherPublic;
    ASSERT_TRUE(app::GenerateSigningKeyPair(privateKey, publicKey));
    ASSERT_TRUE(app::GenerateSigningKeyPair(otherPrivate, otherPublic));
    const std::string content = "an executable with its package" + std::string(5000, 'x');
    const auto* bytes = reinterpret_cast<const uint8_t*>(content.data());
    // The trailer is made over the whole content and appended to it. Its length is fixed, so a
    // reader can find it by counting back from the end of the file.
    const std::string trailer = app::MakeSignatureTrailer(bytes, content.size(), privateKey);
    ASSERT_EQ(trailer.size(), app::kSignatureTrailerLength);
    EXPECT_TRUE(app::MakeSignatureTrailer(bytes, content.size(), publicKey).empty());  // not a private key

    std::string tampered = content + trailer;
    // One flipped bit in the content, with the trailer left whole, so the trailer is still found
    // and the signature itself has to fail.
    tampered[10] ^= 1;
    const std::string signedContent = content + trailer;
    struct Case {
        const char* name;
        std::string file;
        std::string key;
        app::SignatureCheck expected;
    };
    // The answers tell apart what went wrong. Losing the last byte shifts the trailer away from
    // where it is looked for, so the file counts as unsigned and not as badly signed. The tiny
    // file is shorter than a trailer and must not be read before its start. An empty key and an
    // unusable one have separate answers.
    const Case cases[] = {
        {"valid", signedContent, publicKey, app::SignatureCheck::kValid},
        {"other key", signedContent, otherPublic, app::SignatureCheck::kBadSignature},
        {"tampered", tampered, publicKey, app::SignatureCheck::kBadSignature},
        {"unsigned", content, publicKey, app::SignatureCheck::kNoTrailer},
        {"cut short", signedContent.substr(0, signedContent.size() - 1), publicKey,
         app::SignatureCheck::kNoTrailer},
        {"tiny", "LNCHSIG1", publicKey, app::SignatureCheck::kNoTrailer},
        {"no key", signedContent, "", app::SignatureCheck::kNoKey},
        {"not a key", signedContent, "-----BEGIN PUBLIC KEY-----\nxx\n-----END PUBLIC KEY-----\n",
         app::SignatureCheck::kBadKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            app::VerifySignedBytes(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), c.key),
            c.expected);
    }
}

namespace {

// Keeps the requests instead of sending them. An empty list proves that the updater asked for
// nothing.
class CRecordingSubmitter : public app::IRequestSubmitter {
public:
    void SubmitRequest(int type, const std::string& url) override { requests.emplace_back(type, url); }
    std::vector<std::pair<int, std::string>> requests;
};

// What the updater tried to do to the system: the command lines it started and the codes it exited
// with.
struct Recorded {
    std::vector<std::vector<std::string>> spawned;
    std::vector<int> exits;
};

// The actions keep a reference to recorded, so it has to outlive the updater that uses them.
app::SelfUpdaterActions RecordingActions(Recorded& recorded) {
    app::SelfUpdaterActions actions;
    // The tick becomes the front part of the download's file name. A fixed value makes that name
    // predictable: 123456Launcher_new.
    actions.tick = [] { return uint64_t{123456}; };
    actions.spawnScript = [&recorded](const std::vector<std::string>& argv) {
        recorded.spawned.push_back(argv);
        return true;
    };
    // Unlike a real exit this one returns, so the test carries on and can look at the files.
    actions.exitNow = [&recorded](int code) { recorded.exits.push_back(code); };
    // 0 means the folder can be written. Tests that want another answer replace this after the
    // call.
    actions.probeFolder = [](const std::string&) { return 0; };
    actions.scriptDelaySeconds = 0;
    return actions;
}

// An updater's settings for a program at `programPath` running version 1.0, with a publisher key of its
// own in the package.
app::SelfUpdaterSettings SettingsFor(const std::string& programPath) {
    app::SelfUpdaterSettings settings;
    settings.server = "upd.example";
    settings.versionUrl = "/version.txt";
    settings.exeUrl = "/Launcher_new";
    settings.version = "1.0";
    settings.programPath = programPath;
    // The private key is dropped when the function returns, so no build can be signed for these
    // settings. That is enough for tests that end at the download request.
    std::string privateKey;
    EXPECT_TRUE(app::GenerateSigningKeyPair(privateKey, settings.publicKeyPem));
    return settings;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    // The folder is passed as an argument of its own and not through a shell, so blanks and quotes
    // in its name do no harm. With -A hidden files are listed too, but not the entries for the
    // folder and its parent.
    const auto listing = RunProgram({"/bin/ls", "-A", folder});
    std::vector<std::string> names;
    std::string name;
    // ls ends each name with a newline, so a name is complete when the newline arrives and nothing
    // is left over after the loop.
    for (const char c : listing.out) {
        if (c == '\n') {
            names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    return names;
}

}  // namespace

TEST(SelfUpdater, AsksForTheVersionAndDownloadsOnlyANewerOne) {
    CRecordingSubmitter submitter;
    Recorded recorded;
    app::SelfUpdaterSettings settings;
    settings.server = "upd.example";
    settings.port = 8080;
    settings.versionUrl = "/version.txt";
    settings.exeUrl = "/files/Launcher_new";
    settings.version = "1.09";
    settings.programPath = "/opt/game/Launcher";
    std::string privateKey;
    ASSERT_TRUE(app::GenerateSigningKeyPair(privateKey, settings.publicKeyPem));
    app::SelfUpdater updater(settings, submitter, RecordingActions(recorded));
    // The folder keeps its trailing slash.
    EXPECT_EQ(updater.ProgramFolder(), "/opt/game/");

    updater.StartVersionCheck();
    // 1.9 equals the running 1.09, so this answer must not lead to a download.
    const std::string same = "1.9";
    updater.OnUpdateAnswer(app::kRequestVersionText, true, reinterpret_cast<const uint8_t*>(same.data()),
                           same.size());
    const std::string newer = "1.10";
    updater.OnUpdateAnswer(app::kRequestVersionText, false, reinterpret_cast<const uint8_t*>(newer.data()),
                           newer.size());  // not a good answer: ignored
    updater.OnUpdateAnswer(app::kRequestVersionText, true, reinterpret_cast<const uint8_t*>(newer.data()),
                           newer.size());
    updater.OnUpdateAnswer(5, true, nullptr, 0);  // not the updater's
    // Exactly one request of type 7 is left, so the equal version, the failed answer and the
    // foreign type added none.
    EXPECT_EQ(submitter.requests,
              (std::vector<std::pair<int, std::string>>{{6, "http://upd.example:8080/version.txt"},
                                                        {7, "http://upd.example:8080/files/Launcher_new"}}));
    // Asking for the executable does not install anything yet. That waits for the answer of type
    // 7.
    EXPECT_TRUE(recorded.spawned.empty());
}

// A package without a usable publisher key can never install an update, so a newer version on the
// server is not downloaded at all.
TEST(SelfUpdater, WithoutAUsableKeyANewerBuildIsNotDownloaded) {
    const std::string newer = "9.0";
    // The key can be missing or damaged, here without its end line, and both have to be noticed
    // before the download is requested.
    for (const std::string& key : {std::string(), std::string("-----BEGIN PUBLIC KEY-----\nnot a key\n")}) {
        SCOPED_TRACE(key);
        CRecordingSubmitter submitter;
        Recorded recorded;
        app::SelfUpdaterSettings settings;
        settings.server = "upd.example";
        settings.versionUrl = "/version.txt";
        settings.exeUrl = "/Launcher_new";
        settings.version = "1.0";
        settings.programPath = "/opt/game/Launcher";
        settings.publicKeyPem = key;
        app::SelfUpdater updater(settings, submitter, RecordingActions(recorded));
        updater.StartVersionCheck();
        updater.OnUpdateAnswer(app::kRequestVersionText, true, reinterpret_cast<const uint8_t*>(newer.data()),
                               newer.size());
        // The version is still asked for, and only the download is held back.
        EXPECT_EQ(submitter.requests,
                  (std::vector<std::pair<int, std::string>>{{6, "http://upd.example:80/version.txt"}}));
    }
}

// A program whose folder cannot be written cannot be swapped: a newer build is not even downloaded, and
// the log says why. The real probe decides where the test does not replace it.
TEST(SelfUpdater, AProgramFolderThatCannotBeWrittenIsNeverUpdated) {
    CTempDir dir;
    WriteFile(dir / "file", "x");
    const std::string newer = "9.0";
    struct Case {
        const char* label;
        std::string programPath;
        std::function<int(const std::string&)> probe;
        bool downloads;
    };
    // Declared outside the cases because the first probe writes to it by reference. It is compared
    // after the loop.
    std::vector<std::string> probed;
    const Case cases[] = {
        {"a read-only folder", "/opt/game/Launcher",
         [&probed](const std::string& folder) {
             probed.push_back(folder);
             return EROFS;
         },
         false},
        {"a writable folder (the real probe)", dir / "Launcher", nullptr, true},
        {"no folder at all (the real probe)", dir / "file/Launcher", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CRecordingSubmitter submitter;
        Recorded recorded;
        const app::SelfUpdaterSettings settings = SettingsFor(c.programPath);
        app::SelfUpdaterActions actions = RecordingActions(recorded);
        // An empty function leaves the decision to the updater's own check of the folder.
        actions.probeFolder = c.probe;
        app::SelfUpdater updater(settings, submitter, actions);
        std::vector<std::string> lines;
        {
            testing_support::CScopedLogCapture log;
            // The version answer is given without a version request before it, so the only request
            // that can appear is the one for the download.
            updater.OnUpdateAnswer(app::kRequestVersionText, true,
                                   reinterpret_cast<const uint8_t*>(newer.data()), newer.size());
            lines = log.Texts();
        }
        // 9.0 is newer than 1.0 in each case, so the folder alone decides whether there is a
        // request.
        EXPECT_EQ(submitter.requests.size(), c.downloads ? 1u : 0u);
        const bool logged = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find("cannot be written") != std::string::npos &&
                   line.find(updater.ProgramFolder()) != std::string::npos;
        });
        EXPECT_EQ(logged, !c.downloads);
    }
    // One entry means that the folder was probed once, and by its path with the trailing slash.
    EXPECT_EQ(probed, std::vector<std::string>{"/opt/game/"});
}

// A folder that other users may write (another owner, or group or world write) is never updated: they
// could exchange the build or the script there between the check and the swap.
TEST(SelfUpdater, AFolderOtherUsersMayWriteIsNeverUpdated) {
    // The structure is filled in by hand, so owners and modes can be tried without the rights to
    // create such folders. The second argument is the user the question is asked for.
    struct stat info {};
    info.st_uid = 1000;
    info.st_mode = S_IFDIR | 0755;
    EXPECT_FALSE(kolib::file::OthersMayWriteFolder(info, 1000));
    // 0775 differs from 0755 only in the group's write bit, and that one bit changes the answer.
    info.st_mode = S_IFDIR | 0775;
    EXPECT_TRUE(kolib::file::OthersMayWriteFolder(info, 1000));
    info.st_mode = S_IFDIR | 01777;  // sticky: others still plant files at the names the update uses
    EXPECT_TRUE(kolib::file::OthersMayWriteFolder(info, 1000));
    info.st_mode = S_IFDIR | 0755;
    // The mode allows writing to the owner alone, but the owner is 1000 and the user is 1001, so
    // somebody else may write.
    EXPECT_TRUE(kolib::file::OthersMayWriteFolder(info, 1001));
    info.st_uid = 0;  // root's folders are trusted as the system's own
    EXPECT_FALSE(kolib::file::OthersMayWriteFolder(info, 1001));

    CTempDir dir;
    // chmod is not subject to the umask, so the folder really is writable for everyone.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
    CRecordingSubmitter submitter;
    Recorded recorded;
    const app::SelfUpdaterSettings settings = SettingsFor(dir / "Launcher");
    app::SelfUpdaterActions actions = RecordingActions(recorded);
    actions.probeFolder = nullptr;  // the real checks
    app::SelfUpdater updater(settings, submitter, actions);
    testing_support::CScopedLogCapture log;
    const std::string newer = "9.0";
    updater.OnUpdateAnswer(app::kRequestVersionText, true, reinterpret_cast<const uint8_t*>(newer.data()),
                           newer.size());
    // The owner can write this folder without trouble, so the refusal comes from the rights of the
    // others.
    EXPECT_TRUE(submitter.requests.empty());
    const auto lines = log.Texts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("other users may write") != std::string::npos;
    }));
}

// A fresh file is made where a link was planted, and the link's target stays untouched.
TEST(SelfUpdater, UpdateFilesAreMadeAfreshNeverThroughALink) {
    CTempDir dir;
    WriteFile(dir / "victim", "precious");
    ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "planted").c_str()), 0);
    // The call has to get rid of the link first, because a plain open for writing would follow it
    // and overwrite the victim. It returns an open descriptor that the caller must close.
    const int fd = kolib::file::CreateFreshFile(dir / "planted", 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new", 3), 3);
    close(fd);
    EXPECT_EQ(ReadFile(dir / "victim"), "precious");
    EXPECT_EQ(ReadFile(dir / "planted"), "new");
    struct stat info {};
    // lstat looks at the entry itself and not at what a link leads to, so a regular file here
    // shows that the link is gone.
    ASSERT_EQ(lstat((dir / "planted").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

// The install step end to end, in a folder whose path holds a space, quotes and a dollar sign: only a
// file signed with the package's key whose own package is newer than the running build replaces the
// program, and the swap really happens.
TEST(SelfUpdater, InstallsOnlyWhatThePublisherSignedAsNewer) {
    CTempDir root;
    // Each of these characters means something to the shell, so one unquoted path in the script
    // would break the swap.
    const std::string folder = root / "My \"Games\" $HOME 'x'";
    ASSERT_TRUE(kolib::file::CreateDirectoryTree(folder));
    const std::string program = folder + "/Launcher";
    const std::string oldBuild = "#!/bin/sh\necho old build\n";
    WriteFile(program, oldBuild);
    chmod(program.c_str(), 0755);

    std::string privateKey, publicKey, otherPrivate, otherPublic;
    ASSERT_TRUE(app::GenerateSigningKeyPair(privateKey, publicKey));
    ASSERT_TRUE(app::GenerateSigningKeyPair(otherPrivate, otherPublic));
    // The signature covers all bytes that come before the trailer, including the package packed
    // into the executable.
    const auto sign = [](const std::string& bytes, const std::string& key) {
        return bytes +
               app::MakeSignatureTrailer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), key);
    };
    // Builds whose own package names a version; the running one is 1.9.
    const auto build = [&root](const std::string& settingsLines) {
        const std::string path = root / "build";
        EXPECT_TRUE(testing_support::PackExecutable(
            path, testing_support::MinimalPackage(testing_support::MinimalSettings(settingsLines))));
        return ReadFile(path);
    };
    const std::string newBuild = build("version=1.10");
    const std::string signedBuild = sign(newBuild, privateKey);

    struct Case {
        const char* name;
        bool ok;
        std::string body;
        std::string key;
    };
    // The first five cases fail at the download, the signature or the key. The rest are properly
    // signed, and their own package is the reason: it is older, equal (1.09 against 1.9), has no
    // version, is missing or would not start. So neither a good signature nor a newer number on
    // the server is enough.
    const Case refused[] = {
        {"download failed", false, "", publicKey},
        {"unsigned", true, newBuild, publicKey},
        {"signed by another key", true, sign(newBuild, otherPrivate), publicKey},
        {"truncated", true, signedBuild.substr(0, signedBuild.size() - 20), publicKey},
        {"no key in the package", true, signedBuild, ""},
        {"older by its own package", true, sign(build("version=1.8"), privateKey), publicKey},
        {"equal by its own package", true, sign(build("version=1.09"), privateKey), publicKey},
        {"no version in its package", true, sign(build(""), privateKey), publicKey},
        {"no package at all", true, sign("#!/bin/sh\necho new build\n", privateKey), publicKey},
        {"a package that would not start", true, sign(build("aesKey=short"), privateKey), publicKey},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        CRecordingSubmitter submitter;
        Recorded recorded;
        app::SelfUpdaterSettings settings;
        settings.exeUrl = "/Launcher_new";
        settings.version = "1.9";
        settings.programPath = program;
        settings.publicKeyPem = c.key;
        app::SelfUpdater updater(settings, submitter, RecordingActions(recorded));
        // The new executable is handed over directly, without a version check before it, so the
        // install step has to make all its checks by itself.
        updater.OnUpdateAnswer(app::kRequestNewExecutable, c.ok,
                               reinterpret_cast<const uint8_t*>(c.body.data()), c.body.size());
        EXPECT_TRUE(recorded.spawned.empty());
        EXPECT_TRUE(recorded.exits.empty());
        // A refused build must leave neither the download nor the script in the folder.
        EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"Launcher"});  // nothing left behind
        EXPECT_EQ(ReadFile(program), oldBuild);
    }

    CRecordingSubmitter submitter;
    Recorded recorded;
    app::SelfUpdaterSettings settings;
    // A backslash separates folders as well, so only Launcher_new goes into the local file name.
    settings.exeUrl = "dir\\Launcher_new";
    settings.version = "1.9";
    settings.programPath = program;
    settings.publicKeyPem = publicKey;
    app::SelfUpdater updater(settings, submitter, RecordingActions(recorded));
    updater.OnUpdateAnswer(app::kRequestNewExecutable, true,
                           reinterpret_cast<const uint8_t*>(signedBuild.data()), signedBuild.size());
    // One exit with code 0: the running program has to end so that the script can take its place.
    ASSERT_EQ(recorded.exits, std::vector<int>{0});
    const std::string script = folder + "/" + app::kUpdateScriptName;
    // The script's path is an argument of its own to sh, so the special characters in the folder
    // name need no quoting here.
    ASSERT_EQ(recorded.spawned, (std::vector<std::vector<std::string>>{{"/bin/sh", script}}));
    EXPECT_EQ(ReadFile(folder + "/123456Launcher_new"), signedBuild);

    // Run the swap as the detached process would.
    ASSERT_EQ(RunProgram({"/bin/sh", script}).exitCode, 0);
    // The program is the downloaded file byte for byte, trailer included.
    EXPECT_EQ(ReadFile(program), signedBuild);
    EXPECT_EQ(RunProgram({program}).exitCode, 0);
    EXPECT_EQ(ReadFile(folder + "/" + app::kUpdateBackupName), oldBuild);
    EXPECT_FALSE(kolib::file::FileExists(folder + "/123456Launcher_new"));
    EXPECT_FALSE(kolib::file::FileExists(folder + "/" + app::kUpdateNoteName));  // nothing went wrong
}

// The reason the updater logs names what was wrong with the build.
TEST(UpdateBuildCheck, SaysWhyABuildIsRefused) {
    CTempDir dir;
    std::string privateKey, publicKey;
    ASSERT_TRUE(app::GenerateSigningKeyPair(privateKey, publicKey));
    // Packs a build with the given settings, signs it and returns its path. The path is the same
    // for each call, so a build has to be checked before the next one is made.
    const auto signedBuild = [&](const std::string& settingsLines) {
        const std::string path = dir / "build";
        EXPECT_TRUE(testing_support::PackExecutable(
            path, testing_support::MinimalPackage(testing_support::MinimalSettings(settingsLines))));
        const std::string bytes = ReadFile(path);
        // The file is read first and then written again with the trailer behind it, as the
        // signature is made over the bytes without it.
        WriteFile(path, bytes + app::MakeSignatureTrailer(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                          bytes.size(), privateKey));
        return path;
    };
    app::UpdateBuildVerdict verdict = app::CheckUpdateBuild(signedBuild("version=2.1"), publicKey, "2.0");
    EXPECT_TRUE(verdict.accepted) << verdict.reason;
    EXPECT_EQ(verdict.buildVersion, "2.1");

    verdict = app::CheckUpdateBuild(signedBuild("version=1.99"), publicKey, "2.0");
    EXPECT_FALSE(verdict.accepted);
    // The reason shows each version twice, as the text in the settings and as the numbers it was
    // read as, so a misread version can be seen in the log.
    EXPECT_EQ(verdict.reason,
              "its own package says version \"1.99\" (1.99), not newer than the running \"2.0\" (2.0)");

    verdict = app::CheckUpdateBuild(signedBuild("aesKey=short"), publicKey, "2.0");
    EXPECT_FALSE(verdict.accepted);
    // The signature is good here, so the reason comes from reading the package with its short key.
    EXPECT_EQ(verdict.reason, "its own package would not start (len error)");

    verdict = app::CheckUpdateBuild(signedBuild("version=3.0"), "", "2.0");
    EXPECT_FALSE(verdict.accepted);
    // The version is newer and the build is signed, which leaves the missing key as the only
    // reason to refuse.
    EXPECT_EQ(verdict.reason, app::SignatureCheckText(app::SignatureCheck::kNoKey));
}

TEST(UpdateScript, QuotingAndDownloadName) {
    // A single quote is the hard one, since it would end a string in single quotes. The others are
    // characters that sh treats specially in some place.
    const std::string tricky = "a b'c\"d$e`f\\g";
    // The shell itself is the judge: printf with %s prints its argument unchanged and adds no
    // newline, so the output must equal the input.
    EXPECT_EQ(RunProgram({"/bin/sh", "-c", "printf %s " + app::ShellQuote(tricky)}).out, tricky);
    // The name is the tick followed by the last part of the URL path. The folder may come with or
    // without its trailing slash.
    EXPECT_EQ(app::UpdateDownloadPath("/opt/g", 42, "/x/y/New.bin"), "/opt/g/42New.bin");
    EXPECT_EQ(app::UpdateDownloadPath("/opt/g/", 7, "New.bin"), "/opt/g/7New.bin");
}

TEST(UpdateScript, OnlyTheWaitingAndSwappingRunAtIdlePriority) {
    CTempDir dir;
    const std::string program = dir / "Launcher";
    const std::string downloaded = dir / "42Launcher_new";
    WriteFile(program, "#!/bin/sh\necho old build\n");
    // The new build reports the priority it was started with.
    WriteFile(downloaded, "#!/bin/sh\nnice > '" + (dir / "niceness") + "'\n");
    // The last argument is the waiting time, and with 0 the script runs without a pause.
    const std::string text = app::UpdateScriptText(program, downloaded, 0);

    // Every step but the start of the new build is niced; the start is not.
    for (const std::string step : {"sleep ", "mv -f ", "chmod "}) {
        size_t count = 0;
        // Looks at each place where the step occurs. The prefix "nice -n 19 " is 11 characters
        // long, so the text 11 characters before the step has to be exactly that.
        for (size_t at = text.find(step); at != std::string::npos; at = text.find(step, at + 1), ++count) {
            EXPECT_EQ(text.compare(at - 11, 11, "nice -n 19 "), 0) << text.substr(at - 11, 40);
        }
        // Without this the loop would also pass for a script that lacks the step altogether.
        EXPECT_GT(count, 0u) << step;
    }
    // The newline before exec shows that the line begins with it, so nothing such as nice stands
    // in front.
    const size_t exec = text.find("\nexec ");
    ASSERT_NE(exec, std::string::npos);
    EXPECT_EQ(text.find('\n', exec + 1), text.size() - 1);  // the start is the last line

    // Started as the updater starts it, the new build runs at this process's priority, not at 19.
    const std::string script = dir / "update.sh";
    WriteFile(script, text);
    // This is the real starter and not the recording one. It does not wait for the script, which
    // is why the loop below has to.
    ASSERT_TRUE(app::DefaultSelfUpdaterActions().spawnScript({"/bin/sh", script}));
    // Waits for the new build's output for at most 400 times 25 milliseconds, which is 10 seconds,
    // and stops as soon as the file has text.
    for (int i = 0; i < 400 && ReadFile(dir / "niceness").empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // getpriority may return -1 as a proper priority, so errno has to be cleared before the call
    // and checked after it to tell an error apart.
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    // nice without arguments prints the priority it runs at. Had the script lowered its own
    // priority instead of that of single steps, the new build would have inherited it.
    EXPECT_EQ(ReadFile(dir / "niceness"), std::to_string(own) + "\n");
    EXPECT_EQ(ReadFile(dir / app::kUpdateBackupName), "#!/bin/sh\necho old build\n");
}

// The swap script run for real when the new build cannot take the program's place: the running build is
// put back under its own name and started, and the next start logs the script's note and removes it.
// A tool that fails is one of the test's own found first on the PATH, as the script finds its tools.
TEST(UpdateScript, AFailedSwapLeavesTheRunningBuildInPlace) {
    struct Case {
        const char* name;
        const char* failingTool;  // "" for none
        const char* refuses;      // its arguments it fails on, as a sh pattern
        bool downloaded;
        const char* toolSays;  // the start of the tool's message in the note
    };
    // The three cases stop the swap at different points: no file to move, a move that is refused,
    // and a run bit that cannot be set after the move has worked. In the last one the new build
    // already has the program's name and must be taken away again.
    const Case cases[] = {
        {"the download is missing", "", "", false, "mv: "},
        {"the move of the download fails", "mv", "*42Launcher_new*", true, "mv: cannot move"},
        {"the run bit cannot be set", "chmod", "*", true, "chmod: changing permissions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempDir dir;
        const std::string program = dir / "Launcher";
        const std::string downloaded = dir / "42Launcher_new";
        // Both builds write a word to the same file, so its content tells which one was started.
        const std::string oldBuild = "#!/bin/sh\necho old > '" + (dir / "started") + "'\n";
        WriteFile(program, oldBuild);
        ASSERT_EQ(chmod(program.c_str(), 0755), 0);
        if (c.downloaded) {
            WriteFile(downloaded, "#!/bin/sh\necho new > '" + (dir / "started") + "'\n");
        }
        // The failing tool refuses what the case names and does everything else.
        ASSERT_EQ(mkdir((dir / "tools").c_str(), 0755), 0);
        if (*c.failingTool != '\0') {
            const std::string tool = dir / "tools/" + c.failingTool;
            // The script in the tools folder compares all its arguments with the pattern. On a
            // match it complains on the error output and fails with 1, and otherwise it hands over
            // to the real tool in /bin. With "*42Launcher_new*" only the move of the download
            // fails, while the moves of the running build, away and back, still work.
            WriteFile(tool, std::string("#!/bin/sh\ncase \"$*\" in ") + c.refuses + ")\n    echo \"" +
                                c.toolSays +
                                " $*: Input/output error\" >&2\n    exit 1 ;;\nesac\nexec /bin/" +
                                c.failingTool + " \"$@\"\n");
            ASSERT_EQ(chmod(tool.c_str(), 0755), 0);
        }
        const std::string script = dir / app::kUpdateScriptName;
        WriteFile(script, app::UpdateScriptText(program, downloaded, 0));

        const char* path = getenv("PATH");
        // The tools folder comes first in PATH, so its tool is found before the system's. In the
        // first case the folder is empty and the real tools are used. The exit code is 0 although
        // the swap failed, because the running build is started at the end.
        ASSERT_EQ(RunProgram({"/bin/sh", script},
                             {{"PATH", (dir / "tools") + ":" + (path ? path : "/usr/bin:/bin")}})
                      .exitCode,
                  0);
        EXPECT_EQ(ReadFile(program), oldBuild);
        EXPECT_EQ(ReadFile(dir / "started"), "old\n");  // the player's program was started
        // The backup was moved back to the program's name, so no file is left under the backup
        // name.
        EXPECT_FALSE(kolib::file::FileExists(dir / app::kUpdateBackupName));
        const std::string note = ReadFile(dir / app::kUpdateNoteName);
        EXPECT_THAT(note, testing::HasSubstr(downloaded + " could not take the place of " + program +
                                             "; the running build is put back"));
        // Shows that the error output of the failing tool reaches the note.
        EXPECT_THAT(note, testing::HasSubstr(c.toolSays));  // the tool's own reason

        testing_support::CScopedLogCapture log;
        app::RemoveUpdateLeftovers(dir.Path());
        // The updater's sentence and the tool's message are logged as separate lines, each with
        // the same beginning, and each may appear only once.
        EXPECT_EQ(log.CountContaining("start-up: the last update did not complete: " + downloaded +
                                      " could not take the place of"),
                  1u);
        EXPECT_EQ(
            log.CountContaining(std::string("start-up: the last update did not complete: ") + c.toolSays),
            1u);
        EXPECT_FALSE(kolib::file::FileExists(dir / app::kUpdateNoteName));
        EXPECT_FALSE(kolib::file::FileExists(script));
        // The clean-up removes the note and the script but must leave the program alone.
        EXPECT_EQ(ReadFile(program), oldBuild);
    }
}
