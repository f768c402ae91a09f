/*
 * Loads the window's pictures through the host and draws them on the canvas at each Paint.
 * LoadFrame fills the sheet that the edge pictures and Cut both draw from, while LoadLogo and
 * ShowTitle each switch on one more layer. Paint draws just the layers that are there: edges
 * first, then the logo, then the title.
 */
#include "windows/ui/GameFrameSkin.h"

#include "config/PackageEntries.h"
#include "platform/ui/Text.h"

namespace windows {

namespace {

const platform::ui::FontSpec kTitleFont{14, true};

}  // namespace

// Swaps the outer two bytes and leaves green in place: 0x332211 gives 0x112233. A fourth, top byte
// is dropped.
uint32_t RgbFromColourValue(int value) {
    const auto v = static_cast<uint32_t>(value);
    return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

GameFrameSkin::GameFrameSkin(const config::Settings& settings) : m_settings(settings) {}

bool GameFrameSkin::LoadFrame(IGameHost& host) {
    m_sheet = host.LoadPackageImage(config::kSpriteSheetEntry);
    if (!m_sheet) {
        return false;
    }
    m_edges = EdgeSizesFromSettings(m_settings);
    for (int n = 1; n <= 8; ++n) {
        // An edge without a picture record keeps a null image, which Paint skips, so a missing
        // record does not fail the load.
        if (const config::PictureRecord* p = config::FindPicture(m_settings, m_settings.edgeImage[n - 1])) {
            m_edgeImages[n - 1] = m_sheet->Crop(p->x, p->y, p->width, p->height);
        }
    }
    return true;
}

bool GameFrameSkin::LoadLogo(IGameHost& host) {
    m_logo = host.LoadPackageImage(config::kLogoEntry);
    if (!m_logo) {
        return false;
    }
    m_logoRect = LogoRect(m_settings, m_logo->Width(), m_logo->Height());
    return true;
}

void GameFrameSkin::ShowTitle() {
    m_title = m_settings.title;
    m_titlePosition = TitleTextPosition(m_settings);
    m_titleColour = RgbFromColourValue(m_settings.titleColor);
    m_showTitle = true;
}

std::unique_ptr<platform::ui::CImage> GameFrameSkin::Cut(const platform::ui::Rect& piece) const {
    return m_sheet ? m_sheet->Crop(piece.x, piece.y, piece.width, piece.height) : nullptr;
}

void GameFrameSkin::Paint(platform::ui::Canvas& canvas, DisplayState state, bool logoVisible, int width,
                          int height) const {
    if (state == DisplayState::kFullScreen) {
        return;
    }
    for (const EdgePlacement& edge : FrameEdges(m_edges, state, width, height)) {
        // Edge numbers start at 1 and the array at 0, so edge 1 is m_edgeImages[0].
        const platform::ui::CImage* image = m_edgeImages[edge.image - 1].get();
        if (image == nullptr || edge.rect.Empty()) {
            continue;
        }
        // Stretched over its place, copied opaque.
        canvas.StretchedPicture(*image, edge.rect, platform::ui::Canvas::Blend::kCopy);
    }
    if (m_logo && logoVisible) {
        canvas.Picture(*m_logo, m_logoRect.x, m_logoRect.y);
    }
    if (m_showTitle) {
        canvas.Text(m_title, kTitleFont, m_titlePosition.x, m_titlePosition.y, m_titleColour);
    }
}

}  // namespace windows
