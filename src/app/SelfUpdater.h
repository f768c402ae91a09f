#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/RequestSubmitter.h"

namespace app {

// Request types of the self-update.
inline constexpr int kRequestVersionText = 6;
inline constexpr int kRequestNewExecutable = 7;

// What the updater needs to know about this installation.
struct SelfUpdaterSettings {
    std::string server;
    int port = 80;
    std::string versionUrl;
    std::string exeUrl;
    std::string version;       // this build's version
    std::string programPath;   // the running executable
    std::string publicKeyPem;  // the publisher's key from the package; empty: updates are never installed
};

// How the updater acts on the system; replaced in tests.
struct SelfUpdaterActions {
    std::function<uint64_t()> tick;  // milliseconds, names the download
    // Starts the swap script detached, at this process's priority: the script lowers only its own
    // waiting and copying, so the build it starts runs at the priority the player gave the game.
    std::function<bool(const std::vector<std::string>&)> spawnScript;
    std::function<void(int)> exitNow;  // ends the process at once
    // 0 when a file can be created in the folder, else the errno; unset: kolib::file::ProbeWritableDirectory,
    // and then a folder that other users may write is refused too.
    std::function<int(const std::string&)> probeFolder;
    int scriptDelaySeconds = 5;  // how long the swap script waits for this process to end
};

SelfUpdaterActions DefaultSelfUpdaterActions();

// Keeps the program current: asks the update server for its version text at start and, when that is
// newer, downloads the new executable, checks it (CheckUpdateBuild: the publisher's Ed25519 signature,
// and a `version` in its own package newer than this build's), writes the swap script beside the
// program, starts it and ends the process. Anything that fails leaves the
// program running as if nothing had happened (the reason goes to the log). A program whose folder cannot
// be written (an operator's system-wide installation, a read-only mount) is never updated: the check
// comes before the download, so no step of a swap that cannot finish is ever begun.
class SelfUpdater {
public:
    SelfUpdater(SelfUpdaterSettings settings, IRequestSubmitter& requests,
                SelfUpdaterActions actions = DefaultSelfUpdaterActions());

    void StartVersionCheck();
    void OnUpdateAnswer(int type, bool ok, const uint8_t* body, size_t length);

    const std::string& ProgramFolder() const { return m_programFolder; }

private:
    void OnVersionText(bool ok, const uint8_t* body, size_t length);
    void Install(bool ok, const uint8_t* body, size_t length);

    SelfUpdaterSettings m_settings;
    IRequestSubmitter& m_requests;
    SelfUpdaterActions m_actions;
    std::string m_programFolder;
};

}  // namespace app
