#include "embed/ui/WebUIController.h"

#include "base/Log.h"
#include "platform/web/WebView.h"

namespace embed {

const char* CWebUIController::StyleSheet() {
    // The page fills its area flat: the document shows no scroll bars of its own and no frame border,
    // but still scrolls by keys and wheel; scrolling elements inside it keep theirs.
    return "html::-webkit-scrollbar, body::-webkit-scrollbar { display: none !important; width: 0 !important;"
           " height: 0 !important; }\n"
           "html, body { border: 0 !important; }\n";
}

const char* CWebUIController::Script() {
    // Pages of the launcher get no host object.
    return "(function () {\n"
           "  try { Object.defineProperty(window, 'external', {value: undefined, configurable: true}); }\n"
           "  catch (e) {}\n"
           "})();\n";
}

CWebUIController::~CWebUIController() {
    ConnectBrowser(nullptr);
}

bool CWebUIController::ConnectBrowser(platform::web::CWebView* browser) {
    if (m_browser != nullptr) {
        m_browser->RemoveNavigateCompleteListener(m_listener);
        m_browser->RemoveUserContent();
        m_browser->SetContextMenuEnabled(true);
        m_listener = 0;
        m_browser = nullptr;
    }
    if (browser == nullptr) {
        return true;
    }
    m_browser = browser;
    m_listener =
        browser->AddNavigateCompleteListener([this](const std::string& url) { OnNavigateComplete(url); });
    // Installed before the area's page starts, so its first document is tailored from its start.
    Install();
    return true;
}

void CWebUIController::Install() {
    m_browser->SetContextMenuEnabled(false);
    m_browser->RemoveUserContent();
    m_browser->AddUserStyleSheet(StyleSheet());
    m_browser->AddUserScript(Script());
}

void CWebUIController::OnNavigateComplete(const std::string& url) {
    // The style sheet and the script reach every frame of the new document; the count records that this
    // document was covered.
    ++m_tailored;
    kolib::Log(kolib::kLogInfo, "web area %d: page tailored %s", m_browser->GetId(), url.c_str());
}

}  // namespace embed
