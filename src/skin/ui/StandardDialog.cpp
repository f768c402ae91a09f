#include "skin/ui/StandardDialog.h"

#include "base/Log.h"

namespace skin {

bool CStandardDialog::Create(platform::ui::CTopWindow* parent, const platform::ui::Rect& bounds) {
    platform::ui::WindowOptions options;
    options.bounds = bounds;
    options.transparent = true;
    options.taskbarEntry = false;
    // Laid over the picture window inside its native window: one window to the window manager, so the
    // controls stay on the picture wherever it is moved, stacked or minimised.
    options.overlayOf = parent;
    if (!CreateWindow(options)) {
        return false;
    }
    m_parent = parent;
    if (!OnInitDialog()) {
        kolib::Log(kolib::kLogWarning, "companion window: not every control could be made");
    }
    UpdateShape();
    return true;
}

void CStandardDialog::CloseParent() {
    if (m_parent != nullptr && m_parent->IsCreated()) {
        m_parent->Close();
    }
}

void CStandardDialog::OnOK() {
    CloseParent();
    EndModal(platform::ui::kResultOk);
}

void CStandardDialog::OnCancel() {
    CloseParent();
    EndModal(platform::ui::kResultCancel);
}

}  // namespace skin
