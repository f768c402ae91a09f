/*
 * Keeps a companion window tied to its parent. Moved away, it goes back to the parent's position;
 * minimised or restored, it takes the parent along; on OK or Cancel it closes the parent before it
 * ends its own modal run.
 */
#include "skin/StandardDialog.h"

#include "base/Log.h"

namespace skin {

bool CStandardDialog::Create(platform::ui::CTopWindow* parent, const platform::ui::Rect& bounds) {
    platform::ui::WindowOptions options;
    options.bounds = bounds;
    options.transparent = true;
    options.taskbarEntry = false;
    options.owner = parent;
    if (!CreateWindow(options)) {
        return false;
    }
    m_parent = parent;
    // A control that could not be made is only logged; the window still opens.
    if (!OnInitDialog()) {
        kolib::Log(kolib::kLogWarning, "companion window: not every control could be made");
    }
    UpdateShape();
    return true;
}

void CStandardDialog::OnMoved(int x, int y) {
    if (m_parent == nullptr || !m_parent->IsCreated() || !m_parent->IsShown()) {
        return;
    }
    const platform::ui::Rect owner = m_parent->GetBounds();
    // Once the positions agree nothing is moved, so the move back does not start another.
    if (owner.x != x || owner.y != y) {
        Move(owner.x, owner.y);
    }
}

void CStandardDialog::OnMinimisedChanged(bool minimised) {
    // A parent already in the same state is left alone, so the two windows do not keep answering
    // each other.
    if (m_parent == nullptr || !m_parent->IsCreated() || !m_parent->IsShown() ||
        m_parent->IsMinimised() == minimised) {
        return;
    }
    if (minimised) {
        m_parent->Minimise();
    } else {
        m_parent->Restore();
    }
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
