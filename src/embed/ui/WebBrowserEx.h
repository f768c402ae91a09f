#pragma once

#include "embed/ui/WebUIController.h"
#include "platform/web/WebView.h"

namespace embed {

// A web area of a window with its tailoring controller, which lives and dies with it.
class CWebBrowserEx : public platform::web::CWebView {
public:
    CWebBrowserEx() = default;
    ~CWebBrowserEx() override { m_controller.ConnectBrowser(nullptr); }

    // Makes the controller tailor every page this area shows; false when the area has no view yet.
    bool AttachUIController() { return IsCreated() && m_controller.ConnectBrowser(this); }
    const CWebUIController& Controller() const { return m_controller; }

private:
    CWebUIController m_controller;
};

}  // namespace embed
