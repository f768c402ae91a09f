#include "skin/ui/TranslucentDialog.h"

#include <algorithm>

#include "base/Log.h"
#include "platform/ui/Toolkit.h"

namespace skin {

using platform::ui::CImage;
using platform::ui::Rect;

CTranslucentDialog::CTranslucentDialog(std::unique_ptr<CImage> background)
    : m_background(std::move(background)) {}

CTranslucentDialog::~CTranslucentDialog() {
    if (m_companion) {
        m_companion->ReleaseControls();
        m_companion->DestroyWindow();
        m_companion.reset();
    }
    // The window goes before the picture it shows.
    SetPicture(nullptr);
    DestroyWindow();
    m_composition.reset();
    m_background.reset();
}

bool CTranslucentDialog::Create() {
    if (IsCreated()) {
        return true;
    }
    const int width = m_background ? m_background->Width() : 0;
    const int height = m_background ? m_background->Height() : 0;
    Rect bounds{0, 0, width, height};
    if (m_centreOnCreate) {
        // The window has no frame, so its outer size is the picture's size.
        const platform::ui::Point corner =
            platform::ui::CentreInArea(platform::ui::GetWorkArea(), width, height);
        bounds.x = corner.x;
        bounds.y = corner.y;
    }
    platform::ui::WindowOptions options;
    options.bounds = bounds;
    options.transparent = true;
    if (!CreateWindow(options)) {
        kolib::Log(kolib::kLogWarning, "picture window: the window cannot be created");
        return false;
    }
    m_companion = CreateCompanionDialog();
    if (m_companion) {
        if (m_companion->Create(this, bounds)) {
            m_companion->Show();
        } else {
            kolib::Log(kolib::kLogWarning, "picture window: the companion cannot be created");
            m_companion.reset();
        }
    }
    Move(bounds.x, bounds.y);
    Resize(width, height);
    if (m_companion) {
        m_companion->Move(bounds.x, bounds.y);
        m_companion->Resize(width, height);
    }
    OnInitDialog();
    kolib::Log(kolib::kLogInfo, "picture window: %dx%d at %d,%d", width, height, bounds.x, bounds.y);
    return true;
}

int CTranslucentDialog::DoModal() {
    if (!Create()) {
        return -1;
    }
    const int result = RunModal();
    // Ending the picture window ends the pair, however it was closed.
    if (m_companion) {
        m_companion->Hide();
    }
    return result;
}

bool CTranslucentDialog::OnInitDialog() {
    InitRenderChildren();
    Compose();
    return true;
}

void CTranslucentDialog::Compose() {
    if (!m_background) {
        return;
    }
    const int width = m_background->Width();
    const int height = m_background->Height();
    std::unique_ptr<CImage> surface = CImage::Create(width, height);
    if (!surface) {
        // Nothing could be drawn: the window keeps what it showed.
        return;
    }
    {
        platform::ui::Canvas canvas(*surface, platform::ui::Canvas::Edges::kPixelExact);
        canvas.Picture(*m_background, 0, 0);
        for (IRenderChild* child : m_children) {
            if (child->IsRenderVisible()) {
                child->RenderTo(canvas);
            }
        }
    }  // the composition is complete once its canvas is gone
    SetPicture(surface.get());
    m_composition = std::move(surface);
    ++m_composeCount;
}

void CTranslucentDialog::AddRenderChild(IRenderChild* child) {
    child->SetRenderListener(this);
    m_children.push_back(child);
}

void CTranslucentDialog::RemoveRenderChild(IRenderChild* child) {
    child->SetRenderListener(nullptr);
    auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found != m_children.end()) {
        m_children.erase(found);
    }
}

void CTranslucentDialog::SuspendCompose() {
    if (m_suspended) {
        ResumeCompose();
    }
    m_suspended = true;
}

void CTranslucentDialog::ResumeCompose() {
    if (m_suspended) {
        Compose();
        m_suspended = false;
    }
}

void CTranslucentDialog::OnRenderRequest(IRenderChild* /*child*/) {
    if (!m_suspended) {
        Compose();
    }
}

void CTranslucentDialog::OnMoved(int x, int y) {
    if (m_companion) {
        m_companion->Move(x, y);
    }
}

void CTranslucentDialog::OnResized(int width, int height) {
    if (m_companion) {
        m_companion->Resize(width, height);
    }
}

void CTranslucentDialog::OnMouseDown(const platform::ui::MouseEvent& event) {
    // A press on the picture where no control lies moves the pair; the window manager carries out the
    // move, so it works where a program may not place its windows.
    if (m_dragByBackground && event.button == 1) {
        BeginMoveDrag(event);
    }
}

}  // namespace skin
