#pragma once

#include "platform/ui/TopWindow.h"

namespace skin {

class CTranslucentDialog;

// The companion of a picture window: a see-through layer laid exactly over it that carries the
// controls. Only its controls and what it paints itself are seen and hit; everywhere else the picture
// beneath shows and takes the clicks. Closing it closes the pair. The layer lives inside the picture
// window's native window, so the pair moves, stacks and minimises as one.
class CStandardDialog : public platform::ui::CTopWindow {
public:
    CStandardDialog() = default;
    ~CStandardDialog() override = default;

    void SetOwner(CTranslucentDialog* owner) { m_owner = owner; }
    CTranslucentDialog* GetOwner() const { return m_owner; }

    // Creates the window over `parent` (its owner window) at `bounds`, then runs OnInitDialog.
    bool Create(platform::ui::CTopWindow* parent, const platform::ui::Rect& bounds);

    // Destroys the controls and other resources before the pair goes.
    virtual void ReleaseControls() {}

    // Close the owner window first (which ends the pair's modal run), then end this one.
    void OnOK();
    void OnCancel();

protected:
    // Builds the controls; the answer is informational (false: not every control could be made).
    virtual bool OnInitDialog() { return true; }
    // The window system's close of the companion is a cancel.
    void OnClose() override { OnCancel(); }

private:
    void CloseParent();
    CTranslucentDialog* m_owner = nullptr;
    platform::ui::CTopWindow* m_parent = nullptr;
};

}  // namespace skin
