#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "config/Settings.h"
#include "prepare/IPrepareHost.h"
#include "prepare/SuffixList.h"

namespace prepare {

// What the loading steps show: the status line and the progress bar (four steps fill it).
class ILoadingView {
public:
    virtual ~ILoadingView() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void StepProgress() = 0;
    virtual void Refresh() = 0;
};

// The status line: kind 0 is the first tip; kind 2 with success the second tip with the step number put
// in for its "%d"; kind 2 with failure the third tip followed by `extra` (the URL that failed, or the
// local file that could not be written when the download itself was good). The tips
// are the operator's text: only "%d" (the first one) and "%%" are read in them, anything else stands as
// written, so no tip can make the program read what is not there.
std::string LoadingStatusText(const std::array<std::string, 5>& tips, int kind, bool ok, int step,
                              const std::string& extra);

// The preparation steps of the loading window: game parameters (1), checksum file (2), dictionary
// archive (3) and game frame (4), each answered through OnAnswer; a local copy that is current saves its
// download. It stands between the application (`host`: requests, game parameters, CDN address) and the
// window (`view`), and owns the two ready flags. `suffixes` (not owned) says how the local files'
// versions are measured.
class CLoadingSteps : public IPrepareHost {
public:
    CLoadingSteps(const config::Settings& settings, IPrepareHost& host, ILoadingView& view,
                  std::string dataDirectory, const SuffixList& suffixes);

    // Shows the first tip and asks for the game parameters of `gameUrl`.
    void Begin(const std::string& gameUrl);
    // One answer (request types 1 to 4; others are not the loading window's).
    void OnAnswer(int type, bool ok, const uint8_t* data, size_t length, const std::string& url);
    bool IsReady() const { return m_frameReady && m_dictionaryReady; }
    bool IsFrameReady() const { return m_frameReady; }
    bool IsDictionaryReady() const { return m_dictionaryReady; }

    // IPrepareHost: the application's, except the dictionary flag, which is this object's.
    void SetGameParams(const std::string& flashVars) override { m_host.SetGameParams(flashVars); }
    void SetCdnAddress(const std::string& address) override {
        m_cdnAddress = address;
        m_host.SetCdnAddress(address);
    }
    void SubmitRequest(int type, const std::string& url) override { m_host.SubmitRequest(type, url); }
    void SetDictionaryReady() override { m_dictionaryReady = true; }

private:
    void ShowStep(bool ok, int step, const std::string& url);
    void CheckLocalFiles(int32_t frameChecksum, int32_t dictionaryChecksum);
    enum class FrameStore { kStored, kWrongContent, kNotWritten };
    // Writes a downloaded game frame when its checksum is the one the checksum file lists; a mismatch
    // (the download's fault) and a failed write (the local disk's) are told apart, both logged.
    FrameStore StoreGameFrame(const uint8_t* data, size_t length, const std::string& url);

    const config::Settings& m_settings;
    IPrepareHost& m_host;
    ILoadingView& m_view;
    std::string m_dataDirectory;
    const SuffixList& m_suffixes;
    std::string m_cdnAddress;
    // The game frame's checksum from the checksum file, once it has been read.
    std::optional<int32_t> m_expectedFrameChecksum;
    bool m_frameReady = false;
    bool m_dictionaryReady = false;
};

}  // namespace prepare
