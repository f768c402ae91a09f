#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/TopWindow.h"
#include "skin/ui/RenderListener.h"
#include "skin/ui/StandardDialog.h"

namespace skin {

// A window that is a picture: its whole content is one background picture with per-pixel alpha, composed
// off-screen together with its render children. Fully transparent pixels are neither drawn nor hit.
// Controls cannot live on it; they go on its companion (CStandardDialog), which it creates with itself,
// keeps at its own position and size, and destroys with itself.
class CTranslucentDialog : public platform::ui::CTopWindow, public IRenderListener {
public:
    explicit CTranslucentDialog(std::unique_ptr<platform::ui::CImage> background);
    ~CTranslucentDialog() override;

    // Creates the window (centred on the work area unless told otherwise), its companion and the first
    // composition. False when the window cannot be made.
    bool Create();
    // Creates the pair when needed and runs it modally; answers the modal result.
    int DoModal();

    // Draws the background and the visible render children into a fresh surface and shows it.
    void Compose();
    void AddRenderChild(IRenderChild* child);
    void RemoveRenderChild(IRenderChild* child);
    void SuspendCompose();
    void ResumeCompose();
    bool IsComposeSuspended() const { return m_suspended; }
    void OnRenderRequest(IRenderChild* child) override;

    CStandardDialog* Companion() const { return m_companion.get(); }
    const platform::ui::CImage* Background() const { return m_background.get(); }
    const platform::ui::CImage* Composition() const { return m_composition.get(); }
    int ComposeCount() const { return m_composeCount; }

    void SetDragByBackground(bool drag) { m_dragByBackground = drag; }
    void SetCentreOnCreate(bool centre) { m_centreOnCreate = centre; }

protected:
    // A new companion whose window is not created yet, or null for none.
    virtual std::unique_ptr<CStandardDialog> CreateCompanionDialog() = 0;
    // Registers the render children, just before the first composition.
    virtual void InitRenderChildren() = 0;
    virtual bool OnInitDialog();

    void OnMoved(int x, int y) override;
    void OnResized(int width, int height) override;
    void OnMouseDown(const platform::ui::MouseEvent& event) override;

private:
    std::unique_ptr<platform::ui::CImage> m_background;
    std::unique_ptr<platform::ui::CImage> m_composition;
    std::unique_ptr<CStandardDialog> m_companion;
    std::vector<IRenderChild*> m_children;
    bool m_dragByBackground = true;
    bool m_centreOnCreate = true;
    bool m_suspended = false;
    int m_composeCount = 0;
};

}  // namespace skin
