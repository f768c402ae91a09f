#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace {

using platform::ui::Canvas;
using platform::ui::CImage;
using platform::ui::Rect;

constexpr uint32_t kOpaque = 0xFF000000u;

std::unique_ptr<CImage> Solid(int width, int height, uint32_t rgb) {
    std::unique_ptr<CImage> image = CImage::Create(width, height);
    Canvas(*image).Fill({0, 0, width, height}, rgb);
    return image;
}

TEST(Canvas, ShapesLandOnTheirPixels) {
    auto image = CImage::Create(8, 8);
    {
        Canvas canvas(*image, Canvas::Edges::kPixelExact);
        canvas.Fill({1, 1, 2, 2}, 0xFF0000);
        canvas.Frame({4, 4, 4, 4}, 0x00FF00);
        canvas.Line({{0, 7}, {3, 7}}, 0x0000FF);
    }
    struct Case {
        int x, y;
        uint32_t pixel;
    };
    const Case cases[] = {
        {1, 1, kOpaque | 0xFF0000}, {2, 2, kOpaque | 0xFF0000}, {3, 3, 0},  // the fill's last pixel is 2,2
        {4, 4, kOpaque | 0x00FF00}, {7, 7, kOpaque | 0x00FF00}, {5, 5, 0},  // a frame leaves its inside
        {0, 7, kOpaque | 0x0000FF}, {2, 7, kOpaque | 0x0000FF}, {0, 6, 0},  // one pixel thick
    };
    for (const Case& c : cases) {
        EXPECT_EQ(image->PixelAt(c.x, c.y), c.pixel) << c.x << "," << c.y;
    }
}

TEST(Canvas, ClipsAndOffsetsEndWithTheirPopOrTheCanvas) {
    auto image = CImage::Create(6, 2);
    {
        Canvas canvas(*image);
        canvas.PushClip({0, 0, 2, 2});
        canvas.PushOffset(1, 0);
        canvas.Fill({0, 0, 6, 1}, 0xFF0000);  // offset by one and cut at x 2: only pixel 1 of row 0
        canvas.Pop();
        canvas.Pop();
        canvas.Fill({4, 1, 1, 1}, 0x00FF00);  // neither the clip nor the offset holds any more
        canvas.PushClip({0, 0, 1, 1});        // left pushed: undone when the canvas goes
    }
    EXPECT_EQ(image->PixelAt(0, 0), 0u);
    EXPECT_EQ(image->PixelAt(1, 0), kOpaque | 0xFF0000);
    EXPECT_EQ(image->PixelAt(2, 0), 0u);
    EXPECT_EQ(image->PixelAt(4, 1), kOpaque | 0x00FF00);
    // A later canvas on the same picture is not clipped by the one that went.
    Canvas(*image).Fill({5, 1, 1, 1}, 0x0000FF);
    EXPECT_EQ(image->PixelAt(5, 1), kOpaque | 0x0000FF);
}

TEST(Canvas, PicturesBlendStretchTileAndMask) {
    const auto red = Solid(2, 2, 0xFF0000);
    auto target = Solid(8, 4, 0x00FF00);
    {
        Canvas canvas(*target);
        canvas.StretchedPicture(*red, {0, 0, 4, 2});                        // 2x2 -> 4x2, smoothed
        canvas.TiledPicture(*red, {4, 2, 3, 1}, {4, 2});                    // repeated
        canvas.Picture(*CImage::Create(1, 1), 7, 3, Canvas::Blend::kCopy);  // a transparent pixel copied
        canvas.Picture(*CImage::Create(1, 1), 6, 0, Canvas::Blend::kOver);  // laid over: nothing changes
    }
    EXPECT_EQ(target->PixelAt(2, 1), kOpaque | 0xFF0000);
    EXPECT_EQ(target->PixelAt(4, 1), kOpaque | 0x00FF00);
    EXPECT_EQ(target->PixelAt(6, 2), kOpaque | 0xFF0000);
    EXPECT_EQ(target->PixelAt(7, 2), kOpaque | 0x00FF00);
    EXPECT_EQ(target->PixelAt(7, 3), 0u);
    EXPECT_EQ(target->PixelAt(6, 0), kOpaque | 0x00FF00);

    // A colour-keyed mask: its white pixels let the background through, stretched with the picture.
    auto mask = Solid(4, 1, 0xFFFFFF);
    { Canvas(*mask).Fill({0, 0, 2, 1}, 0x000000); }
    const auto alpha = mask->OpaqueWhereNot(0xFFFFFF);
    ASSERT_TRUE(alpha);
    EXPECT_EQ(alpha->PixelAt(1, 0), kOpaque);
    EXPECT_EQ(alpha->PixelAt(2, 0), 0u);
    auto masked = Solid(8, 1, 0x00FF00);
    {
        Canvas(*masked).StretchedPicture(*Solid(4, 1, 0xFF0000), {0, 0, 8, 1}, Canvas::Blend::kOver,
                                         alpha.get());
    }
    EXPECT_EQ(masked->PixelAt(2, 0), kOpaque | 0xFF0000);
    EXPECT_EQ(masked->PixelAt(5, 0), kOpaque | 0x00FF00);
}

}  // namespace
