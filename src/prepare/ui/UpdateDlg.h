#pragma once

#include <memory>
#include <string>

#include "platform/ui/Timer.h"
#include "platform/ui/TopWindow.h"
#include "prepare/FileService.h"
#include "prepare/IPrepareAnswerSink.h"
#include "prepare/LoadingSteps.h"
#include "prepare/ResourceDictionary.h"
#include "prepare/SuffixList.h"
#include "prepare/ui/LoadingHost.h"
#include "skin/ui/ProgressCtrlST.h"
#include "skin/ui/SkinButton.h"

namespace http {
class CCurlHttpClient;
}

namespace prepare {

// The loading window: one picture (its white pixels see-through), a status line, a progress bar and a
// close button. While it is up it prepares the game (parameters, checksum file, dictionary, game frame;
// see CLoadingSteps), runs the HTTP client's completion dispatch every 300 ms, and once both files are
// current loads the dictionary, starts the file service, closes and lets the game window open. The
// close button starts the program afresh instead.
//
// The services it is handed are the application's and must outlive the window: `http` (null: there is
// none) whose answers it dispatches, the file service it starts, the dictionary it loads for that
// service and the suffix list the preparation measures files by.
class UpdateDlg : public platform::ui::CTopWindow, public IPrepareAnswerSink, public ILoadingView {
public:
    UpdateDlg(ILoadingHost& host, http::CCurlHttpClient* http, FileService& files,
              ResourceDictionary& dictionary, const SuffixList& suffixes);
    ~UpdateDlg() override;

    void SetGameUrl(const std::string& url) { m_gameUrl = url; }
    // Builds the window and runs it until it closes; answers the modal result.
    int DoModal();

    // An answer to one of the preparation's requests (types 1 to 5); dropped unless the window is active.
    void OnPrepareResponse(int type, bool ok, const uint8_t* body, size_t length,
                           const std::string& url) override;

    // Whether a loading window is active in this process.
    static bool IsActive();

    // What the preparation steps show.
    void SetStatusText(const std::string& text) override;
    void StepProgress() override;
    void Refresh() override { Invalidate(); }

protected:
    void OnPaint(platform::ui::Canvas& canvas) override;
    bool OnMouseFilter(const platform::ui::MouseEvent& event) override;
    void OnMouseDown(const platform::ui::MouseEvent& event) override;
    void OnCommand(int id) override;
    void OnClose() override;

private:
    bool Initialise();
    void OnTick();
    void Finish();

    ILoadingHost& m_host;
    http::CCurlHttpClient* m_http;
    FileService& m_files;
    ResourceDictionary& m_dictionary;
    const SuffixList& m_suffixes;
    const config::Settings& m_settings;
    std::string m_gameUrl;
    std::unique_ptr<platform::ui::CImage> m_picture;
    std::string m_status;
    std::unique_ptr<skin::CProgressCtrlST> m_progress;
    std::unique_ptr<skin::CxSkinButton> m_close;
    std::unique_ptr<CLoadingSteps> m_steps;
    platform::ui::CTimer m_timer;
};

}  // namespace prepare
