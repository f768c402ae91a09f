// The platform windows and the picture window pair on a real (virtual) display: what the unit tests
// cannot see without one.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toolkit.h"
#include "platform/ui/TopWindow.h"
#include "skin/ui/ProgressCtrlST.h"
#include "skin/ui/SkinButton.h"
#include "skin/ui/TranslucentDialog.h"

// The native widget of a control, for the checks that ask the toolkit directly.
class platform::ui::CWidgetAccess {
public:
    // A qualified definition like this needs CWidgetAccess to be declared in platform::ui already,
    // and it forwards the control's own Widget() to free functions such as Render.
    static GtkWidget* Of(const CControl& control) { return control.Widget(); }
};

namespace {

using platform::ui::CImage;
using platform::ui::MouseEvent;
using platform::ui::Rect;

using display_test::PumpUntil;

// Writes its presses into the same log as CFilteringWindow, so one vector shows the order in which
// window and control saw them.
class CRecordingControl : public platform::ui::CPaintControl {
public:
    explicit CRecordingControl(std::vector<std::string>& log) : m_log(log) {}

protected:
    void OnButtonDown(const MouseEvent& event) override {
        m_log.push_back("control " + std::to_string(event.button));
    }

private:
    // Held by reference: the vector must be declared before the control and outlive it, as the
    // test does.
    std::vector<std::string>& m_log;
};

class CFilteringWindow : public platform::ui::CTopWindow {
public:
    explicit CFilteringWindow(std::vector<std::string>& log) : m_log(log) {}

protected:
    // Logs before deciding, so a press that is kept back still leaves its "filter" entry; the
    // return value true keeps the press from the control.
    bool OnMouseFilter(const MouseEvent& event) override {
        m_log.push_back("filter " + std::to_string(event.button));
        return event.button == 3;  // right presses never reach the controls
    }

private:
    std::vector<std::string>& m_log;
};

// A real click through the X server at a screen position.
void Click(int x, int y, unsigned button) {
    // Coordinates are absolute screen pixels, not relative to a window, so callers add the
    // window's and the control's offsets themselves.
    const std::string command = "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                                " click " + std::to_string(button);
    // A fatal assertion in a helper returns only from the helper: the test is marked failed but
    // goes on after Click.
    ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST(WindowDisplay, MouseFilterSeesPressesBeforeTheControlsAndCanKeepThem) {
    std::vector<std::string> log;
    CFilteringWindow window(log);
    ASSERT_TRUE(window.CreateWindow({Rect{100, 100, 200, 150}, "filter"}));
    window.EnableMouseFilter();
    CRecordingControl control(log);
    // With the window at 100,100 and the control at 20,20 inside it, the click at 130,130 is meant
    // to land about 10,10 into the control.
    ASSERT_TRUE(control.Create(&window, Rect{20, 20, 100, 60}, 7, true));
    window.Show();
    ASSERT_TRUE(PumpUntil([&] { return gtk_widget_get_mapped(platform::ui::CWidgetAccess::Of(control)); }));

    PumpUntil([] { return false; }, 1);  // let the window settle on screen
    Click(130, 130, 1);
    ASSERT_TRUE(PumpUntil([&] { return log.size() >= 2; })) << testing::PrintToString(log);
    Click(130, 130, 3);
    // Waits for one entry more than expected, so a wrongly delivered "control 3" has time to
    // arrive; when the filter works this runs out its two seconds, and the result is ignored on
    // purpose.
    PumpUntil([&] { return log.size() >= 4; });
    EXPECT_EQ(log, (std::vector<std::string>{"filter 1", "control 1", "filter 3"}));
}

class CTestCompanion : public skin::CStandardDialog {};

class CTestPair : public skin::CTranslucentDialog {
public:
    explicit CTestPair(std::unique_ptr<CImage> picture, bool hidden = false)
        : CTranslucentDialog(std::move(picture)), m_hidden(hidden) {}
    // Not owning: it stays null until CreateCompanionDialog runs and is valid only while the
    // dialog handed to the base class lives.
    CTestCompanion* companion = nullptr;

protected:
    std::unique_ptr<skin::CStandardDialog> CreateCompanionDialog() override {
        auto made = std::make_unique<CTestCompanion>();
        made->SetOwner(this);
        // The raw pointer is taken before the unique_ptr is returned, since ownership leaves this
        // method with it.
        companion = made.get();
        return made;
    }
    void InitRenderChildren() override {}
    // Answering false vetoes the showing, which is how the hidden pair is tested.
    bool OnBeforeShow() override { return !m_hidden; }

private:
    bool m_hidden;
};

std::unique_ptr<CImage> Picture(int width, int height) {
    std::unique_ptr<CImage> image = CImage::Create(width, height);
    cairo_t* cr = cairo_create(image->Surface());
    cairo_set_source_rgba(cr, 0.2, 0.3, 0.6, 1);
    // Leaves a 10-pixel border unpainted: a 300 by 200 picture is filled from 10,10 up to 290,190.
    cairo_rectangle(cr, 10, 10, width - 20, height - 20);
    cairo_fill(cr);
    cairo_destroy(cr);
    return image;
}

TEST(WindowDisplay, PairIsCentredGluedAndClosedThroughTheCompanion) {
    CTestPair pair(Picture(300, 200));
    ASSERT_TRUE(pair.Create());
    ASSERT_NE(pair.companion, nullptr);
    const Rect work = platform::ui::GetWorkArea();
    // Halves the free space on each side within the work area; a 1280 by 720 area at 0,0 would
    // give 490,260.
    EXPECT_EQ(pair.GetBounds(),
              (Rect{work.x + (work.width - 300) / 2, work.y + (work.height - 200) / 2, 300, 200}));
    EXPECT_EQ(pair.companion->GetBounds(), pair.GetBounds());
    EXPECT_EQ(pair.ComposeCount(), 1);

    pair.Move(40, 50);
    EXPECT_EQ(pair.companion->GetBounds(), (Rect{40, 50, 300, 200}));
    // Only the size may change here; the position from the Move before it must survive in the
    // companion too.
    pair.Resize(320, 210);
    EXPECT_EQ(pair.companion->GetBounds(), (Rect{40, 50, 320, 210}));

    // The companion's OK closes the picture window too, which ends the pair's modal run with cancel.
    g_timeout_add(
        100,
        [](gpointer data) -> gboolean {
            // Runs from the main loop inside DoModal, so the timer has to be set before that call
            // blocks; `pair` outlives it because it is a local of the test.
            static_cast<CTestPair*>(data)->companion->OnOK();
            return G_SOURCE_REMOVE;
        },
        &pair);
    EXPECT_EQ(pair.DoModal(), platform::ui::kResultCancel);
    EXPECT_FALSE(pair.IsShown());
    EXPECT_FALSE(pair.companion->IsShown());
}

TEST(WindowDisplay, AWindowThatRefusesToShowStaysHidden) {
    CTestPair pair(Picture(100, 100), true);
    ASSERT_TRUE(pair.Create());
    pair.Show();
    // The condition never holds, so events run for a full second and a late showing would still be
    // caught.
    PumpUntil([] { return false; }, 1);
    EXPECT_FALSE(pair.IsShown());
}

std::unique_ptr<CImage> Solid(int width, int height, double r, double g, double b) {
    std::unique_ptr<CImage> image = CImage::Create(width, height);
    cairo_t* cr = cairo_create(image->Surface());
    // The rgb form is opaque, so full green reads back as 0xFF00FF00 in the pixel checks.
    cairo_set_source_rgb(cr, r, g, b);
    cairo_paint(cr);
    cairo_destroy(cr);
    return image;
}

// What a control draws, as a picture of its size.
std::unique_ptr<CImage> Render(platform::ui::CControl& control) {
    const Rect bounds = control.GetBounds();
    std::unique_ptr<CImage> image = CImage::Create(bounds.width, bounds.height);
    cairo_t* cr = cairo_create(image->Surface());
    // Draws with the control's top left at the origin of the context, so PixelAt takes coordinates
    // within the control; GTK draws nothing for an unmapped widget, so callers show the window and
    // wait first.
    gtk_widget_draw(platform::ui::CWidgetAccess::Of(control), cr);
    cairo_destroy(cr);
    return image;
}

TEST(WindowDisplay, ProgressBarTilesItsPatternOverTheDonePart) {
    platform::ui::CTopWindow window;
    ASSERT_TRUE(window.CreateWindow({Rect{0, 0, 300, 100}, "progress"}));
    skin::CProgressCtrlST bar;
    ASSERT_TRUE(bar.Create(&window, Rect{10, 10, 202, 20}, 350, true));
    window.Show();
    PumpUntil([&] { return gtk_widget_get_mapped(platform::ui::CWidgetAccess::Of(bar)); });
    bar.SetRange(0, 1000);
    // The bar is 202 wide with a one-pixel inset on each side, leaving 200 columns; 500 of 1000
    // fills 100 of them, columns 1 to 100.
    bar.SetPos(500);
    EXPECT_EQ(bar.SetPatternBitmap(Solid(3, 3, 0, 1, 0), true), 0);
    const auto picture = Render(bar);
    EXPECT_EQ(picture->PixelAt(1, 5), 0xFF00FF00u);                   // inside the inset, done
    EXPECT_EQ(picture->PixelAt(100, 15), 0xFF00FF00u);                // the last done column
    EXPECT_NE(picture->PixelAt(101, 15), 0xFF00FF00u);                // the rest keeps the background
    EXPECT_NE(picture->PixelAt(0, 5), 0xFF00FF00u);                   // the inset
    EXPECT_EQ(bar.SetPatternBitmap(CImage::Create(0, 0), false), 0);  // null: no pattern
}

TEST(WindowDisplay, SkinButtonDrawsItsStatePictures) {
    platform::ui::CTopWindow window;
    ASSERT_TRUE(window.CreateWindow({Rect{0, 0, 200, 100}, "button"}));
    skin::CxSkinButton button;
    ASSERT_TRUE(button.Create(&window, "", Rect{10, 10, 40, 20}, 201, true));
    window.Show();
    PumpUntil([&] { return gtk_widget_get_mapped(platform::ui::CWidgetAccess::Of(button)); });
    EXPECT_EQ(Render(button)->PixelAt(5, 5), 0xFFF0F0F0u);  // no pictures: the plain face
    // Both pictures match the button's 40 by 20 size, and their different colours tell which one
    // was drawn: red must show in both checks below, blue in neither.
    button.SetStateImages(Solid(40, 20, 1, 0, 0), Solid(40, 20, 0, 0, 1), nullptr, nullptr, nullptr, nullptr,
                          skin::CxSkinButton::kDrawNatural);
    EXPECT_EQ(Render(button)->PixelAt(5, 5), 0xFFFF0000u);
    button.SetEnabled(false);
    EXPECT_EQ(Render(button)->PixelAt(5, 5), 0xFFFF0000u);  // no disabled picture: the normal one
}

}  // namespace
