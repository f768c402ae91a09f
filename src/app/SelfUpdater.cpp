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
#include "base/file/WritableDirectory.h"
#include "base/stream/FileStream.h"
#include "platform/sys/Process.h"

namespace app {

SelfUpdaterActions DefaultSelfUpdaterActions() {
    SelfUpdaterActions actions;
    actions.tick = [] { return kolib::GetTickMs(); };
    actions.spawnScript = [](const std::vector<std::string>& argv) {
        return platform::sys::SpawnDetached(argv);
    };
    actions.exitNow = [](int code) { platform::sys::ExitProcessNow(code); };
    return actions;
}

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
    const std::string text(reinterpret_cast<const char*>(body), length);
    const Version local = ParseVersion(m_settings.version);
    const Version remote = ParseVersion(text);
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
    kolib::Log(kolib::kLogInfo, "update: server has %d.%d, this is %d.%d: downloading", remote.major,
               remote.minor, local.major, local.minor);
    m_requests.SubmitRequest(kRequestNewExecutable,
                             BuildUpdateUrl(m_settings.server, m_settings.port, m_settings.exeUrl));
}

void SelfUpdater::Install(bool ok, const uint8_t* body, size_t length) {
    if (!ok) {
        kolib::Log(kolib::kLogWarning, "update: the new executable could not be downloaded");
        return;
    }
    const std::string downloaded = UpdateDownloadPath(m_programFolder, m_actions.tick(), m_settings.exeUrl);
    {
        kolib::stream::CFileStream file(downloaded, kolib::stream::kFileModeCreate);
        if (!file.IsOpen() ||
            file.Write(body, static_cast<int64_t>(length)) != static_cast<int64_t>(length)) {
            kolib::LogError(errno, "update: cannot write %s", downloaded.c_str());
            unlink(downloaded.c_str());
            return;
        }
    }
    // Only what the publisher signed is ever run, and only when its own package says it is newer.
    const UpdateBuildVerdict verdict =
        CheckUpdateBuild(downloaded, m_settings.publicKeyPem, m_settings.version);
    if (!verdict.accepted) {
        kolib::Log(kolib::kLogWarning, "update: %s refused, the running build stays: %s", downloaded.c_str(),
                   verdict.reason.c_str());
        unlink(downloaded.c_str());
        return;
    }
    const std::string script = m_programFolder + kUpdateScriptName;
    {
        kolib::stream::CFileStream file(script, kolib::stream::kFileModeCreate);
        const std::string text =
            UpdateScriptText(m_settings.programPath, downloaded, m_actions.scriptDelaySeconds);
        if (!file.IsOpen() ||
            file.Write(text.data(), static_cast<int64_t>(text.size())) != static_cast<int64_t>(text.size())) {
            kolib::LogError(errno, "update: cannot write %s; %s stays", script.c_str(), downloaded.c_str());
            return;
        }
    }
    if (!m_actions.spawnScript({"/bin/sh", script})) {
        kolib::LogError(errno, "update: cannot start %s", script.c_str());
        return;
    }
    kolib::Log(kolib::kLogInfo, "update: %s verified, the swap script runs after this process ends",
               downloaded.c_str());
    m_actions.exitNow(0);
}

}  // namespace app
