/*
 * Computes the game window's geometry from the settings and the current sizes, without keeping
 * state or touching a window. EdgeSizesFromSettings feeds the frame, movie and button rectangles,
 * so these agree on where the frame ends. PlanTitleButtons turns records into button descriptions,
 * whose places TitleButtonRect works out for a given window width.
 */
#include "windows/GameLayout.h"

namespace windows {

using platform::ui::Point;
using platform::ui::Rect;

EdgeSizes EdgeSizesFromSettings(const config::Settings& settings) {
    EdgeSizes edges;
    for (size_t i = 0; i < settings.edgeImage.size(); ++i) {
        // An unknown picture leaves this entry at the zero EdgeSizes starts with, so later sums
        // need no special case.
        if (const config::PictureRecord* picture = config::FindPicture(settings, settings.edgeImage[i])) {
            edges.width[i] = picture->width;
            edges.height[i] = picture->height;
        }
    }
    return edges;
}

std::vector<EdgePlacement> FrameEdges(const EdgeSizes& e, DisplayState state, int w, int h) {
    switch (state) {
        case DisplayState::kFullScreen:
            return {};
        case DisplayState::kMaximised:
            return {{2, Rect{0, 0, w, e.H(2)}}};
        case DisplayState::kNormal:
            break;
    }
    // The corners keep their size; the edges between them stretch.
    return {
        {1, Rect{0, 0, e.W(1), e.H(1)}},
        {3, Rect{w - e.W(3), 0, e.W(3), e.H(3)}},
        {2, Rect{e.W(1), 0, w - e.W(1) - e.W(3), e.H(2)}},
        {4, Rect{0, e.H(1), e.W(4), h - e.H(1) - e.H(6)}},
        {5, Rect{w - e.W(5), e.H(3), e.W(5), h - e.H(3) - e.H(8)}},
        {6, Rect{0, h - e.H(6), e.W(6), e.H(6)}},
        {8, Rect{w - e.W(8), h - e.H(8), e.W(8), e.H(8)}},
        {7, Rect{e.W(6), h - e.H(7), w - e.W(6) - e.W(8), e.H(7)}},
    };
}

Rect MovieRect(const EdgeSizes& e, DisplayState state, int w, int h) {
    switch (state) {
        case DisplayState::kNormal:
            return Rect{e.W(4), e.H(2), w - e.W(4) - e.W(5), h - e.H(2) - e.H(7)};
        case DisplayState::kMaximised:
            return Rect{0, e.H(2), w, h - e.H(2)};
        case DisplayState::kFullScreen:
            break;
    }
    return Rect{0, 0, w, h};
}

Rect TitleButtonRect(const config::GameButtonRecord& record, const config::PictureRecord& picture,
                     const EdgeSizes& edges, bool maximised, int windowWidth) {
    // The record's x is normally negative, as it counts from the right: width 800, x -30 and a
    // right edge of 4 give 766, or 770 when maximised.
    const int x = windowWidth + record.x - (maximised ? 0 : edges.W(5));
    return Rect{x, record.y, picture.width, picture.height};
}

std::vector<TitleButtonPlan> PlanTitleButtons(const config::Settings& settings) {
    std::vector<TitleButtonPlan> plans;
    for (size_t j = 0; j < settings.gameButtons.size(); ++j) {
        const config::GameButtonRecord& record = settings.gameButtons[j];
        const config::PictureRecord* p = config::FindPicture(settings, record.image);
        if (p == nullptr) {
            continue;
        }
        TitleButtonPlan plan;
        // Keeps the index in settings.gameButtons, which differs from the position in the plans
        // once a record has been skipped.
        plan.record = j;
        plan.type = record.type;
        plan.controlId = kTitleButtonIdBase + record.type;
        plan.caption = record.title;
        plan.captionColour = static_cast<unsigned>(record.color);
        // Distance from one sprite to the next: with height 20 and interval 2, the pressed picture
        // begins 22 below the normal one and the hover picture 44 below.
        const int step = p->height + p->interval;
        plan.normal = Rect{p->x, p->y, p->width, p->height};
        plan.pressed = Rect{p->x, p->y + step, p->width, p->height};
        plan.hover = Rect{p->x, p->y + 2 * step, p->width, p->height};
        if (record.type == kButtonLink || record.type == kButtonMovieLink) {
            plan.url = record.url;
        }
        plan.startsHidden = record.type == kButtonHiddenLink;
        plans.push_back(std::move(plan));
    }
    return plans;
}

Rect LogoRect(const config::Settings& settings, int logoWidth, int logoHeight) {
    return Rect{settings.logx, settings.logy, logoWidth, logoHeight};
}

Point TitleTextPosition(const config::Settings& settings) {
    return Point{settings.titlex, settings.titley};
}

Rect FullScreenRect(const Rect& window, const Rect& client, int screenWidth, int screenHeight) {
    // Adds the window's borders around the screen so that only the client area covers it. A client
    // 4 right of and 30 below the window's corner gives left -4 and top -30, and the right and
    // bottom borders are added to the screen size in the same way.
    const int left = window.x - client.x;
    const int top = window.y - client.y;
    const int right = window.Right() - client.Right() + screenWidth;
    const int bottom = window.Bottom() - client.Bottom() + screenHeight;
    return Rect{left, top, right - left, bottom - top};
}

}  // namespace windows
