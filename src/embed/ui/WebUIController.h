#pragma once

#include <string>

namespace platform::web {
class CWebView;
}

namespace embed {

// Makes the pages of a web area look like part of the skinned window: no context menu, no border, no
// scroll bars and no `window.external` object, in the page and in every frame of it. It connects to one
// browser at a time; each committed navigation of that browser (a link followed inside the page
// included) is tailored.
class CWebUIController {
public:
    CWebUIController() = default;
    ~CWebUIController();
    CWebUIController(const CWebUIController&) = delete;
    CWebUIController& operator=(const CWebUIController&) = delete;

    // Withdraws from the browser connected before, then connects to `browser` (null: stays unconnected).
    // Answers true.
    bool ConnectBrowser(platform::web::CWebView* browser);
    platform::web::CWebView* ConnectedBrowser() const { return m_browser; }
    // Documents whose navigation completed while connected.
    int TailoredDocuments() const { return m_tailored; }

    // What every frame of a tailored page gets.
    static const char* StyleSheet();
    static const char* Script();

private:
    void OnNavigateComplete(const std::string& url);
    void Install();

    platform::web::CWebView* m_browser = nullptr;
    int m_listener = 0;
    int m_tailored = 0;
};

}  // namespace embed
