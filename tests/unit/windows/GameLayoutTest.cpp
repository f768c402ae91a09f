#include <gtest/gtest.h>

#include <map>

#include "windows/GameFrameHitTest.h"
#include "windows/GameLayout.h"

namespace {

using platform::ui::Point;
using platform::ui::Rect;
using namespace windows;

// A frame whose eight pictures all differ in size, so a mixed-up edge shows: corners 1/3/6/8, top 2,
// left 4, right 5, bottom 7.
config::Settings FrameSettings() {
    config::Settings settings;
    settings.pictures = {
        {0, 0, 6, 30, 0, 0},       // 1 top-left corner: W1 = 6
        {0, 0, 1, 28, 0, 0},       // 2 top edge: H2 = 28
        {0, 0, 8, 32, 0, 0},       // 3 top-right corner: W3 = 8
        {0, 0, 4, 1, 0, 0},        // 4 left edge: W4 = 4
        {0, 0, 3, 1, 0, 0},        // 5 right edge: W5 = 3
        {0, 0, 7, 9, 0, 0},        // 6 bottom-left corner
        {0, 0, 1, 5, 0, 0},        // 7 bottom edge: H7 = 5
        {0, 0, 10, 11, 0, 0},      // 8 bottom-right corner
        {100, 200, 24, 20, 2, 3},  // 9 a button picture
    };
    settings.edgeImage = {1, 2, 3, 4, 5, 6, 7, 8};
    return settings;
}

TEST(GameLayout, EdgeSizesComeFromTheNamedPictures) {
    config::Settings settings = FrameSettings();
    settings.edgeImage[4] = 9;   // right edge from the button picture
    settings.edgeImage[6] = 0;   // no such picture
    settings.edgeImage[7] = 10;  // one past the last
    const EdgeSizes edges = EdgeSizesFromSettings(settings);
    EXPECT_EQ(edges.W(1), 6);
    EXPECT_EQ(edges.H(2), 28);
    EXPECT_EQ(edges.TitleStripHeight(), 28);
    EXPECT_EQ(edges.W(5), 24);
    EXPECT_EQ(edges.H(5), 20);
    EXPECT_EQ(edges.H(7), 0);
    EXPECT_EQ(edges.W(8), 0);
}

TEST(GameLayout, NormalFrameFillsTheSpansBetweenTheCorners) {
    const EdgeSizes e = EdgeSizesFromSettings(FrameSettings());
    const auto placed = FrameEdges(e, DisplayState::kNormal, 1000, 700);
    ASSERT_EQ(placed.size(), 8u);
    std::map<int, Rect> byImage;
    for (const EdgePlacement& p : placed) {
        byImage[p.image] = p.rect;
    }
    // Drawing order: corners and top first, the bottom edge last.
    EXPECT_EQ(placed.front().image, 1);
    EXPECT_EQ(placed.back().image, 7);
    EXPECT_EQ(byImage[1], (Rect{0, 0, 6, 30}));
    EXPECT_EQ(byImage[3], (Rect{992, 0, 8, 32}));
    // With W1 = 6 and W3 = 8 the top edge spans exactly 6 … 1000 − 8.
    EXPECT_EQ(byImage[2], (Rect{6, 0, 986, 28}));
    EXPECT_EQ(byImage[4], (Rect{0, 30, 4, 700 - 30 - 9}));
    EXPECT_EQ(byImage[5], (Rect{997, 32, 3, 700 - 32 - 11}));
    EXPECT_EQ(byImage[6], (Rect{0, 691, 7, 9}));
    EXPECT_EQ(byImage[8], (Rect{990, 689, 10, 11}));
    EXPECT_EQ(byImage[7], (Rect{7, 695, 1000 - 7 - 10, 5}));
}

TEST(GameLayout, MaximisedDrawsOnlyTheTopEdgeAndFullScreenNothing) {
    const EdgeSizes e = EdgeSizesFromSettings(FrameSettings());
    const auto maximised = FrameEdges(e, DisplayState::kMaximised, 1280, 1000);
    ASSERT_EQ(maximised.size(), 1u);
    EXPECT_EQ(maximised[0].image, 2);
    EXPECT_EQ(maximised[0].rect, (Rect{0, 0, 1280, 28}));
    EXPECT_TRUE(FrameEdges(e, DisplayState::kFullScreen, 1280, 1024).empty());
}

TEST(GameLayout, MovieFillsTheInteriorOfEachState) {
    const EdgeSizes e = EdgeSizesFromSettings(FrameSettings());
    EXPECT_EQ(MovieRect(e, DisplayState::kNormal, 1000, 700), (Rect{4, 28, 1000 - 4 - 3, 700 - 28 - 5}));
    EXPECT_EQ(MovieRect(e, DisplayState::kMaximised, 1280, 1000), (Rect{0, 28, 1280, 972}));
    EXPECT_EQ(MovieRect(e, DisplayState::kFullScreen, 1280, 1024), (Rect{0, 0, 1280, 1024}));
}

TEST(GameLayout, ButtonsAreMeasuredFromTheRightEdge) {
    const config::Settings settings = FrameSettings();
    const EdgeSizes e = EdgeSizesFromSettings(settings);
    const config::PictureRecord& picture = settings.pictures[8];
    struct Case {
        int recordX;
        bool maximised;
        int width;
        int x;
    };
    const Case cases[] = {
        {-28, false, 1000, 969},  // inside the right edge (W5 = 3)
        {-28, true, 1000, 972},   // no frame when maximised
        {10, false, 1000, 1007},  // positive x lies beyond the window
        {-28, false, 800, 769},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        config::GameButtonRecord record;
        record.x = c.recordX;
        record.y = 4;
        EXPECT_EQ(TitleButtonRect(record, picture, e, c.maximised, c.width), (Rect{c.x, 4, 24, 20}));
    }
}

TEST(GameLayout, ButtonPlansTakeThreePicturesAndOnlyLinkTypesTheirUrl) {
    config::Settings settings = FrameSettings();
    auto button = [](int type, int image) {
        config::GameButtonRecord record;
        record.type = type;
        record.image = image;
        record.url = "http://u/" + std::to_string(type);
        record.title = "t" + std::to_string(type);
        record.color = 0x123456;
        return record;
    };
    settings.gameButtons = {button(1, 9),  button(5, 9),  button(12, 9), button(7, 0),
                            button(13, 9), button(6, 10), button(10, 9)};
    const auto plans = PlanTitleButtons(settings);
    ASSERT_EQ(plans.size(), 5u);  // image 0 and image 10 name no picture
    EXPECT_EQ(plans[0].record, 0u);
    EXPECT_EQ(plans[0].controlId, 181);
    EXPECT_EQ(plans[0].url, "http://u/1");
    EXPECT_EQ(plans[0].caption, "t1");
    EXPECT_EQ(plans[0].captionColour, 0x123456u);
    // Pictures 24 × 20 at (100, 200), interval 2: pressed 22 and hover 44 pixels below.
    EXPECT_EQ(plans[0].normal, (Rect{100, 200, 24, 20}));
    EXPECT_EQ(plans[0].pressed, (Rect{100, 222, 24, 20}));
    EXPECT_EQ(plans[0].hover, (Rect{100, 244, 24, 20}));
    EXPECT_EQ(plans[1].url, "");  // the close button opens nothing
    EXPECT_EQ(plans[2].url, "http://u/12");
    EXPECT_EQ(plans[3].record, 4u);
    EXPECT_EQ(plans[3].controlId, 193);
    EXPECT_EQ(plans[3].url, "");  // the movie gives it its address
    EXPECT_TRUE(plans[3].startsHidden);
    EXPECT_FALSE(plans[2].startsHidden);
    EXPECT_EQ(plans[4].record, 6u);
    EXPECT_EQ(plans[4].controlId, 190);
}

TEST(GameLayout, LogoTitleAndFullScreenRectangles) {
    config::Settings settings;
    settings.logx = 12;
    settings.logy = 3;
    settings.titlex = 140;
    settings.titley = 7;
    settings.titleWidth = 10;  // narrower than the text: not a clip
    EXPECT_EQ(LogoRect(settings, 90, 24), (Rect{12, 3, 90, 24}));
    EXPECT_EQ(TitleTextPosition(settings), (Point{140, 7}));
    // A borderless window: the client area is the window.
    EXPECT_EQ(FullScreenRect({100, 50, 800, 600}, {100, 50, 800, 600}, 1280, 1024), (Rect{0, 0, 1280, 1024}));
    // A window frame of 5 and a caption of 20 stay outside the screen.
    EXPECT_EQ(FullScreenRect({100, 50, 810, 625}, {105, 70, 800, 600}, 1280, 1024),
              (Rect{-5, -20, 1290, 1049}));
}

TEST(GameFrameHitTest, CornersWinOverEdgesAndBoundsAreInclusive) {
    const EdgeSizes e = EdgeSizesFromSettings(FrameSettings());
    const Rect window{100, 50, 1000, 700};  // right 1100, bottom 750
    struct Case {
        Point point;
        FrameHit hit;
    };
    const Case cases[] = {
        {{106, 80}, FrameHit::kTopLeft},  // x ≤ L + W1 (6), y ≤ T + H1 (30)
        {{107, 80}, FrameHit::kClient},   // one right of the corner, beyond the left edge (W4 = 4)
        {{106, 81}, FrameHit::kClient},   // below the corner, inside its width but beyond W4
        {{104, 81}, FrameHit::kLeft},
        {{104, 400}, FrameHit::kLeft},  // x ≤ L + W4
        {{105, 400}, FrameHit::kClient},
        {{1092, 82}, FrameHit::kTopRight},  // x ≥ R − W3 (8), y ≤ T + H3 (32)
        {{1092, 83}, FrameHit::kClient},    // below that corner, left of the right edge (W5 = 3)
        {{1097, 400}, FrameHit::kRight},    // x ≥ R − W5
        {{1096, 400}, FrameHit::kClient},
        {{107, 741}, FrameHit::kBottomLeft},    // x ≤ L + W6 (7), y ≥ B − H6 (9)
        {{1090, 739}, FrameHit::kBottomRight},  // x ≥ R − W8 (10), y ≥ B − H8 (11)
        {{600, 745}, FrameHit::kBottom},        // y ≥ B − H7 (5)
        {{600, 744}, FrameHit::kClient},
        {{600, 51}, FrameHit::kClient},   // the title strip: no top edge
        {{600, 750}, FrameHit::kBottom},  // the bound itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(HitTestFrame(e, DisplayState::kNormal, window, c.point), c.hit);
    }
}

TEST(GameFrameHitTest, MaximisedAndFullScreenHaveNoFrame) {
    const EdgeSizes e = EdgeSizesFromSettings(FrameSettings());
    const Rect window{0, 0, 1280, 1000};
    for (const Point p : {Point{0, 500}, Point{1279, 500}, Point{0, 0}, Point{1279, 999}}) {
        EXPECT_EQ(HitTestFrame(e, DisplayState::kMaximised, window, p), FrameHit::kClient);
        EXPECT_EQ(HitTestFrame(e, DisplayState::kFullScreen, window, p), FrameHit::kClient);
        EXPECT_EQ(CursorForHit(HitTestFrame(e, DisplayState::kMaximised, window, p)), FrameCursor::kArrow);
    }
    EXPECT_FALSE(StartsResize(FrameHit::kClient));
    EXPECT_TRUE(StartsResize(FrameHit::kBottomLeft));
}

TEST(GameFrameHitTest, CursorsFollowTheEdge) {
    const std::pair<FrameHit, FrameCursor> cases[] = {
        {FrameHit::kLeft, FrameCursor::kSizeHorizontal},
        {FrameHit::kRight, FrameCursor::kSizeHorizontal},
        {FrameHit::kTop, FrameCursor::kSizeVertical},
        {FrameHit::kBottom, FrameCursor::kSizeVertical},
        {FrameHit::kTopLeft, FrameCursor::kSizeFallingDiagonal},
        {FrameHit::kBottomRight, FrameCursor::kSizeFallingDiagonal},
        {FrameHit::kTopRight, FrameCursor::kSizeRisingDiagonal},
        {FrameHit::kBottomLeft, FrameCursor::kSizeRisingDiagonal},
        {FrameHit::kClient, FrameCursor::kArrow},
    };
    for (const auto& [hit, cursor] : cases) {
        EXPECT_EQ(CursorForHit(hit), cursor);
    }
}

TEST(GameFrameHitTest, MinimumTrackSizeIsBoundByTheWorkArea) {
    EXPECT_EQ(MinimumTrackSize(800, 600, {0, 0, 1280, 1000}), (TrackSize{800, 600}));
    EXPECT_EQ(MinimumTrackSize(1400, 600, {0, 0, 1280, 550}), (TrackSize{1280, 550}));
    const TrackSize minimum{800, 600};
    EXPECT_EQ(ApplyMinimumTrack({50, 40, 700, 500}, minimum), (Rect{50, 40, 800, 600}));
    EXPECT_EQ(ApplyMinimumTrack({50, 40, 900, 500}, minimum), (Rect{50, 40, 900, 600}));
    EXPECT_EQ(ApplyMinimumTrack({50, 40, 900, 700}, minimum), (Rect{50, 40, 900, 700}));
}

}  // namespace
