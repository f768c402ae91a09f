/*
 * Carries a self-update from the version question to the swap script. StartVersionCheck submits
 * the first request; its answer enters through OnUpdateAnswer and goes to OnVersionText, which
 * submits the download only when every precondition holds. The second answer goes to Install,
 * which writes the build, has it checked, writes the script, starts it and ends the process. Each
 * stage returns early on failure, so the order of the checks decides how little is left behind.
 */
#include "app/SelfUpdater.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/UpdateBuildCheck.h"
#include "app/UpdateLeftovers.h"
#include "app/UpdateScript.h"
#include "app/UpdateSignature.h"
#include "app/UpdateVersion.h"
#include "base/Log.h"
#include "base/Tick.h"
#include "base/file/FileHelpers.h"
#include "base/file/PrivateFile.h"
#include "base/file/WritableDirectory.h"
#include "base/stream/FileStream.h"
#include "platform/sys/Process.h"

namespace app {

namespace {

// Repeats write() because one call may take only part of the data: if 4 of 10 bytes go out, the
// pointer moves on by 4 and 6 remain. A length of 0 succeeds without writing. After false the file
// may hold part of the bytes, so the caller has to deal with it.
bool WriteAll(int fd, const uint8_t* bytes, size_t length) {
    while (length > 0) {
        const ssize_t put = write(fd, bytes, length);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // Zero progress counts as failure too, since retrying it could loop forever.
        if (put <= 0) {
            return false;
        }
        bytes += put;
        length -= static_cast<size_t>(put);
    }
    return true;
}

}  // namespace

// Leaves probeFolder unset on purpose of the checks in OnVersionText: only then do they use the
// real folder probe and also refuse a folder that other users may write.
SelfUpdaterActions DefaultSelfUpdaterActions() {
    SelfUpdaterActions actions;
    actions.tick = [] { return kolib::GetTickMs(); };
    actions.spawnScript = [](const std::vector<std::string>& argv) {
        return platform::sys::SpawnDetached(argv);
    };
    actions.exitNow = [](int code) { platform::sys::ExitProcessNow(code); };
    return actions;
}

// The folder is computed from m_settings, not from the `settings` parameter, which has been moved
// from by then. This relies on m_settings being declared before m_programFolder. The added "/"
// lets file names be appended directly.
SelfUpdater::SelfUpdater(SelfUpdaterSettings settings, IRequestSubmitter& requests,
                         SelfUpdaterActions actions)
    : m_settings(std::move(settings)),
      m_requests(requests),
      m_actions(std::move(actions)),
      m_programFolder(kolib::file::GetDirectoryPart(m_settings.programPath) + "/") {}

void SelfUpdater::StartVersionCheck() {
    const std::string url = BuildUpdateUrl(m_settings.server, m_settings.port, m_settings.versionUrl);
    kolib::Log(kolib::kLogInfo, "update: asking %s for the version",
               url.empty() ? "(no server)" : url.c_str());
    m_requests.SubmitRequest(kRequestVersionText, url);
}

void SelfUpdater::OnUpdateAnswer(int type, bool ok, const uint8_t* body, size_t length) {
    if (type == kRequestVersionText) {
        OnVersionText(ok, body, length);
    } else if (type == kRequestNewExecutable) {
        Install(ok, body, length);
    }
}

void SelfUpdater::OnVersionText(bool ok, const uint8_t* body, size_t length) {
    if (!ok) {
        kolib::Log(kolib::kLogInfo, "update: no version text from the update server");
        return;
    }
    // The body comes as a pointer and a length, so the length must bound the text; no terminating
    // zero is assumed.
    const std::string text(reinterpret_cast<const char*>(body), length);
    const Version local = ParseVersion(m_settings.version);
    const Version remote = ParseVersion(text);
    // This comparison only decides whether to download. Install compares again, using the version
    // inside the downloaded build.
    if (!IsNewerVersion(remote, local)) {
        kolib::Log(kolib::kLogInfo, "update: version %d.%d is current (server has %d.%d)", local.major,
                   local.minor, remote.major, remote.minor);
        return;
    }
    if (!IsUpdatePublicKey(m_settings.publicKeyPem)) {
        // Nothing could ever be installed: downloading the build at every start would only waste the line.
        kolib::Log(kolib::kLogWarning,
                   "update: server has %d.%d, this is %d.%d, but the package holds no usable %s: not "
                   "downloading",
                   remote.major, remote.minor, local.major, local.minor, kUpdatePublicKeyEntry);
        return;
    }
    // The swap renames the program and writes beside it: where that cannot happen, nothing starts.
    const int folderError = m_actions.probeFolder ? m_actions.probeFolder(m_programFolder)
                                                  : kolib::file::ProbeWritableDirectory(m_programFolder);
    if (folderError != 0) {
        kolib::LogError(folderError,
                        "update: server has %d.%d, this is %d.%d, but the program's folder %s cannot be "
                        "written: not updating:",
                        remote.major, remote.minor, local.major, local.minor, m_programFolder.c_str());
        return;
    }
    // The build and the script lie in that folder until the swap, after this process has ended: nobody
    // else may be able to exchange them there. (A test's own probe stands in for both checks.)
    int statError = 0;
    if (!m_actions.probeFolder && kolib::file::OthersMayWriteFolder(m_programFolder, statError)) {
        kolib::LogError(statError,
                        "update: server has %d.%d, this is %d.%d, but other users may write the program's "
                        "folder %s: not updating",
                        remote.major, remote.minor, local.major, local.minor, m_programFolder.c_str());
        return;
    }
    kolib::Log(kolib::kLogInfo, "update: server has %d.%d, this is %d.%d: downloading", remote.major,
               remote.minor, local.major, local.minor);
    // The answer comes back to OnUpdateAnswer under this type and continues in Install.
    m_requests.SubmitRequest(kRequestNewExecutable,
                             BuildUpdateUrl(m_settings.server, m_settings.port, m_settings.exeUrl));
}

void SelfUpdater::Install(bool ok, const uint8_t* body, size_t length) {
    if (!ok) {
        kolib::Log(kolib::kLogWarning, "update: the new executable could not be downloaded");
        return;
    }
    // The tick goes into the name of the download, and the file is placed in the program's own
    // folder.
    const std::string downloaded = UpdateDownloadPath(m_programFolder, m_actions.tick(), m_settings.exeUrl);
    // Made afresh (never through a link planted at its name) and checked through the open file, so the
    // bytes checked are the bytes written.
    const int fd = kolib::file::CreateFreshFile(downloaded, 0700);
    if (fd < 0 || !WriteAll(fd, body, length)) {
        kolib::LogError(errno, "update: cannot write %s", downloaded.c_str());
        // Only a file created here is removed. With a negative descriptor nothing was created, and
        // whatever has that name is left alone.
        if (fd >= 0) {
            close(fd);
            unlink(downloaded.c_str());
        }
        return;
    }
    // Only what the publisher signed is ever run, and only when its own package says it is newer.
    const UpdateBuildVerdict verdict =
        CheckUpdateBuild("/proc/self/fd/" + std::to_string(fd), m_settings.publicKeyPem, m_settings.version);
    // The descriptor has to stay open until the check is done, because the check reads through it:
    // descriptor 9 is read as "/proc/self/fd/9". Closing it earlier would make that path invalid.
    close(fd);
    if (!verdict.accepted) {
        kolib::Log(kolib::kLogWarning, "update: %s refused, the running build stays: %s", downloaded.c_str(),
                   verdict.reason.c_str());
        // A refused build is deleted at once, before any script that names it exists.
        unlink(downloaded.c_str());
        return;
    }
    const std::string script = m_programFolder + kUpdateScriptName;
    const std::string text =
        UpdateScriptText(m_settings.programPath, downloaded, m_actions.scriptDelaySeconds);
    // Mode 0600 is enough, because the script is passed to /bin/sh as a file to read and is not
    // executed directly.
    const int scriptFd = kolib::file::CreateFreshFile(script, 0600);
    const bool written =
        scriptFd >= 0 && WriteAll(scriptFd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // Closed whether or not the write succeeded, and before the shell is started on the file.
    if (scriptFd >= 0) {
        close(scriptFd);
    }
    if (!written) {
        kolib::LogError(errno, "update: cannot write %s; %s stays", script.c_str(), downloaded.c_str());
        return;
    }
    // If the script cannot be started, the process must go on running, so the exit below is
    // reached only after a successful start.
    if (!m_actions.spawnScript({"/bin/sh", script})) {
        kolib::LogError(errno, "update: cannot start %s", script.c_str());
        return;
    }
    kolib::Log(kolib::kLogInfo, "update: %s verified, the swap script runs after this process ends",
               downloaded.c_str());
    // Has to come last: the script waits scriptDelaySeconds, 5 by default, for this process to end
    // before it swaps the files.
    m_actions.exitNow(0);
}

}  // namespace app
