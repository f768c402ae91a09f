/*
 * Follows pictures from PNG bytes to a composed window: decoding and cropping, drawing a
 * background with its render children, and reading pictures out of a packed program. The PNGs are
 * drawn with cairo at run time, so the expected colour of a pixel follows from its column. A
 * child's render request goes to the window it was added to, which composes at once or, while
 * suspended, later. The test children write their ids into a shared vector, so the drawing order
 * can be checked as well as the pixels.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include "app/ui/PackageImages.h"
#include "config/LauncherConfig.h"
#include "platform/ui/Image.h"
#include "skin/ui/TranslucentDialog.h"
#include "support/TestSupport.h"

namespace {

using platform::ui::CImage;

// PNG bytes of a w x h picture: left half opaque red, right half fully transparent.
std::string RedHalfPng(int width, int height) {
    // A new ARGB32 surface starts fully transparent, so only the left half has to be painted.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    // Integer division: a width of 8 paints columns 0 to 3 and leaves 4 to 7 transparent.
    cairo_rectangle(cr, 0, 0, width / 2, height);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string bytes;
    // Cairo may deliver the PNG in several pieces, hence the append. The lambda captures nothing
    // because it must convert to a C function pointer; the string reaches it through the closure
    // argument.
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

// The result is null for bytes that are no picture, the empty string included, so tests check it
// before reading pixels.
std::unique_ptr<CImage> Decode(const std::string& bytes) {
    return CImage::Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(Picture, DecodeAndCropKeepPixelsAndAlpha) {
    const auto image = Decode(RedHalfPng(8, 4));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 8);
    EXPECT_EQ(image->Height(), 4);
    // Pixels read as alpha, red, green, blue from the top byte down: opaque red is 0xFFFF0000 and
    // full transparency is 0.
    EXPECT_EQ(image->PixelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(image->PixelAt(7, 3), 0u);

    // Takes columns 2 to 5 and rows 1 to 2 of the source, so the border between red and
    // transparent falls between columns 1 and 2 of the part.
    const auto part = platform::ui::CropBitmap(*image, 2, 1, 4, 2);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->Width(), 4);
    EXPECT_EQ(part->Height(), 2);
    EXPECT_EQ(part->PixelAt(1, 0), 0xFFFF0000u);  // x = 3 of the source
    EXPECT_EQ(part->PixelAt(2, 0), 0u);           // x = 4: the transparent half
    // A width of 0 yields no picture at all instead of an empty one.
    EXPECT_FALSE(platform::ui::CropBitmap(*image, 0, 0, 0, 5));

    EXPECT_FALSE(Decode("not a picture"));
    EXPECT_FALSE(Decode(""));
}

// The least that makes the dialog concrete: no companion and no children of its own, so a
// composition holds just the background and what the test adds.
class CTestPictureWindow : public skin::CTranslucentDialog {
public:
    using CTranslucentDialog::CTranslucentDialog;

protected:
    std::unique_ptr<skin::CStandardDialog> CreateCompanionDialog() override { return nullptr; }
    void InitRenderChildren() override {}
};

// Keeps a reference to the test's vector, not a copy, so several children log into one sequence.
// The vector must outlive them.
class CTestChild : public skin::IRenderChild {
public:
    CTestChild(std::vector<int>& order, int id, bool visible)
        : m_order(order), m_id(id), m_visible(visible) {}
    bool IsRenderVisible() const override { return m_visible; }
    void RenderTo(platform::ui::Canvas& canvas) override {
        m_order.push_back(m_id);
        // Column 6 lies in the transparent half of an 8 pixel wide background, so blue there can
        // only have come from a child.
        canvas.Fill({6, 0, 1, 1}, 0x0000FF);
    }
    // Lets a test raise a render request from outside the child.
    void Changed() { RequestRender(); }

private:
    std::vector<int>& m_order;
    int m_id;
    bool m_visible;
};

TEST(Picture, CompositionDrawsBackgroundThenVisibleChildrenInOrder) {
    CTestPictureWindow window(Decode(RedHalfPng(8, 4)));
    std::vector<int> order;
    CTestChild first(order, 1, true), hidden(order, 2, false), third(order, 3, true);
    window.AddRenderChild(&first);
    window.AddRenderChild(&hidden);
    window.AddRenderChild(&third);
    // Adding a child makes the window its listener; without that link a request from the child
    // would reach nobody. Removing it must clear the link again.
    EXPECT_EQ(first.GetRenderListener(), &window);

    window.Compose();
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    ASSERT_TRUE(window.Composition());
    EXPECT_EQ(window.Composition()->PixelAt(0, 0), 0xFFFF0000u);
    EXPECT_EQ(window.Composition()->PixelAt(6, 0), 0xFF0000FFu);  // a child drew on the transparent half
    EXPECT_EQ(window.Composition()->PixelAt(6, 1), 0u);

    window.RemoveRenderChild(&first);
    EXPECT_EQ(first.GetRenderListener(), nullptr);
    // Drops the ids of the first composition, so what follows shows the requested one alone.
    order.clear();
    third.Changed();  // a render request composes
    EXPECT_EQ(order, (std::vector<int>{3}));
}

TEST(Picture, SuspendedCompositionFoldsRequestsAndSuspendingTwiceComposesOnce) {
    CTestPictureWindow window(Decode(RedHalfPng(4, 4)));
    std::vector<int> order;
    CTestChild child(order, 1, true);
    window.AddRenderChild(&child);
    // Later counts are relative to this one, so compositions made during set-up do not matter.
    const int start = window.ComposeCount();

    window.SuspendCompose();
    child.Changed();
    child.Changed();
    EXPECT_EQ(window.ComposeCount(), start);
    window.SuspendCompose();  // resumes (one composition) and suspends again
    EXPECT_EQ(window.ComposeCount(), start + 1);
    EXPECT_TRUE(window.IsComposeSuspended());
    window.ResumeCompose();
    // No child asked for anything since the second suspend, yet the count rises: resuming composes
    // even without a waiting request.
    EXPECT_EQ(window.ComposeCount(), start + 2);
    window.ResumeCompose();  // not suspended: nothing
    EXPECT_EQ(window.ComposeCount(), start + 2);
}

TEST(Picture, PackagePicturesAreReadDecodedAndReportedWhenMissing) {
    testing_support::CTempDir dir;
    auto files = testing_support::MinimalPackage();
    files["config/1_n.png"] = RedHalfPng(10, 6);
    files["config/broken.png"] = "not a picture";
    ASSERT_TRUE(testing_support::PackExecutable(dir / "Launcher", files));
    config::LauncherConfig config;
    ASSERT_TRUE(config.OpenPackageFile(dir / "Launcher"));

    // Catches the message boxes, so the test can count what the user would have been told.
    testing_support::CCapturingMessageBox box;
    std::unique_ptr<CImage> image;
    EXPECT_TRUE(app::LoadPackageImage(config, "config/1_n.png", image));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 10);
    EXPECT_TRUE(box.Messages().empty());

    EXPECT_FALSE(app::LoadPackageImage(config, "config/1_N.png", image));  // letter case counts
    // The failed load also cleared the picture left by the successful one, so a caller cannot go
    // on showing a stale image.
    EXPECT_FALSE(image);
    ASSERT_EQ(box.Messages().size(), 1u);
    EXPECT_EQ(box.Messages()[0], "启动失败|读取图片失败");

    // Bytes that are no picture: the button reader answers false quietly, the window picture reader
    // tells the user.
    EXPECT_FALSE(app::LoadPackageImage(config, "config/broken.png", image));
    EXPECT_EQ(box.Messages().size(), 1u);
    EXPECT_FALSE(app::LoadPackageGdiplusImage(config, "config/broken.png", image));
    EXPECT_EQ(box.Messages().size(), 2u);
}

}  // namespace
