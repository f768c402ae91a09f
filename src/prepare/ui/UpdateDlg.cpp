/*
 * Shows the loading window, drives the preparation steps and, when they are done, starts the file
 * service and lets the game open. DoModal builds everything through Initialise, which begins the
 * steps and a timer. Each tick delivers HTTP answers, which OnPrepareResponse passes to the steps,
 * and calls Finish once these are ready. The flag g_active gates the answers: Initialise raises
 * it, and Finish, both close handlers and the destructor lower it.
 */
#include "prepare/ui/UpdateDlg.h"

#include <atomic>

#include "base/Log.h"
#include "base/MessageBox.h"
#include "config/PackageEntries.h"
#include "http/CurlHttpClient.h"
#include "platform/sys/Process.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toolkit.h"

namespace prepare {

namespace {

constexpr int kProgressId = 350;
constexpr int kCloseId = 352;
constexpr unsigned kTickMs = 300;
constexpr uint32_t kKeyColour = 0xFFFFFF;
constexpr int kStatusX = 58;
constexpr int kStatusY = 52;
// The window's colours (settings-style values with red in the low byte, turned into 0xRRGGBB).
constexpr uint32_t kStatusColour = 0xFF8020;
constexpr uint32_t kPercentColour = 0xFFFFFA;
constexpr uint32_t kProgressBackground = 0x0B0B04;
const platform::ui::FontSpec kStatusFont{13, true};

// 1 while a loading window is up and takes answers; changed only by compare-exchange.
std::atomic<int> g_active{0};

}  // namespace

UpdateDlg::UpdateDlg(ILoadingHost& host, http::CCurlHttpClient* http, FileService& files,
                     ResourceDictionary& dictionary, const SuffixList& suffixes)
    : m_host(host),
      m_http(http),
      m_files(files),
      m_dictionary(dictionary),
      m_suffixes(suffixes),
      m_settings(host.GetSettings()) {}

UpdateDlg::~UpdateDlg() {
    // The timer goes first, since its callback holds `this`; the controls go before the window
    // they were created in.
    m_timer.Stop();
    int expected = 1;
    g_active.compare_exchange_strong(expected, 0);
    m_close.reset();
    m_progress.reset();
    DestroyWindow();
}

// Exchanging 1 for 1 changes nothing, so this is a plain read of the flag. On failure only the
// local `expected` is overwritten.
bool UpdateDlg::IsActive() {
    int expected = 1;
    return g_active.compare_exchange_strong(expected, 1);
}

int UpdateDlg::DoModal() {
    // Every run starts afresh, as a dialog's window is made anew for each modal run.
    if (IsCreated()) {
        // The same order as in the destructor, plus the steps, so nothing of an earlier run
        // receives this run's answers.
        m_timer.Stop();
        m_close.reset();
        m_progress.reset();
        m_steps.reset();
        DestroyWindow();
    }
    // A false result does not prevent the modal run. The timer was not started then, so Finish is
    // never reached and the run ends through a close handler.
    if (!Initialise()) {
        kolib::Log(kolib::kLogWarning, "loading window: built only in part; nothing is prepared");
    }
    return RunModal();
}

bool UpdateDlg::Initialise() {
    m_picture = m_host.LoadPackageImage(config::kLoadingPictureEntry);
    // Centred on the primary monitor, wherever that monitor lies among the others.
    const platform::ui::Rect screen = platform::ui::GetScreenArea();
    // Without the picture a window of 372 by 87 is still created before the check below gives up,
    // so DoModal has something to run.
    const int width = m_picture ? m_picture->Width() : 372;
    const int height = m_picture ? m_picture->Height() : 87;
    const platform::ui::Point corner = platform::ui::CentreInAreaFromCorner(screen, width, height);
    const platform::ui::Rect bounds{corner.x, corner.y, width, height};
    platform::ui::WindowOptions options;
    options.bounds = bounds;
    options.title = m_settings.title;
    options.transparent = true;
    if (!CreateWindow(options)) {
        return false;
    }
    EnableMouseFilter();
    if (!m_picture) {
        return false;
    }
    // The white pixels of the picture are see-through and let clicks through.
    m_picture = m_picture->WithColourTransparent(kKeyColour);
    // The window gets a bare pointer; m_picture remains the owner and is replaced by its
    // transparent copy before this call, not after.
    SetPicture(m_picture.get());
    // From here on m_steps may exist without having begun, as the early returns below leave it in
    // place.
    m_steps =
        std::make_unique<CLoadingSteps>(m_settings, m_host, *this, m_host.GetDataDirectory(), m_suffixes);
    SetStatusText(LoadingStatusText(m_settings.tipmsg, 0, true, 0, ""));

    std::unique_ptr<platform::ui::CImage> sheet = m_host.LoadPackageImage("config/style.png");
    const config::PictureRecord* barPlace = config::FindPicture(m_settings, 17);
    const config::PictureRecord* barPicture = config::FindPicture(m_settings, 18);
    const config::PictureRecord* closePlace = config::FindPicture(m_settings, 19);
    if (!sheet || barPlace == nullptr || barPicture == nullptr || closePlace == nullptr) {
        return false;
    }
    // The bar's record holds its left, top, right and bottom edges.
    m_progress = std::make_unique<skin::CProgressCtrlST>();
    // A record with x 20 and width 320 gives a bar 300 wide. The record of the bar's pattern is
    // different: its width and height are used as sizes.
    if (!m_progress->Create(
            this, {barPlace->x, barPlace->y, barPlace->width - barPlace->x, barPlace->height - barPlace->y},
            kProgressId, true)) {
        return false;
    }
    m_progress->SetPercentColor(kPercentColour);
    m_progress->ShowPercent(true);
    m_progress->SetBackgroundColour(kProgressBackground);
    m_progress->SetPatternBitmap(
        sheet->Crop(barPicture->x, barPicture->y, barPicture->width, barPicture->height), true);
    m_progress->SetRange(0, 1000);
    // Four steps of 250 fill the range of 1000.
    m_progress->SetStep(250);
    m_progress->SetPos(0);

    std::unique_ptr<platform::ui::CImage> normal =
        m_host.LoadPackageImage(config::ButtonPictureEntry(closePlace->count, false));
    std::unique_ptr<platform::ui::CImage> pressed =
        m_host.LoadPackageImage(config::ButtonPictureEntry(closePlace->count, true));
    // Only the normal picture is required, because the button takes its size from it; a missing
    // pressed picture is passed on as null.
    if (!normal) {
        return false;
    }
    m_close = std::make_unique<skin::CxSkinButton>();
    if (!m_close->Create(this, "", {closePlace->x, closePlace->y, normal->Width(), normal->Height()},
                         kCloseId, true)) {
        return false;
    }
    // Both pictures are moved away here, so the size had to be read from `normal` before this
    // call.
    m_close->SetStateImages(std::move(normal), std::move(pressed), nullptr, nullptr, nullptr, nullptr,
                            skin::CxSkinButton::kDrawNatural);
    UpdateShape();

    // Begun only now that the bar exists: StepProgress silently ignores a step that comes while
    // there is none.
    m_steps->Begin(m_gameUrl);
    int expected = 0;
    g_active.compare_exchange_strong(expected, 1);
    m_timer.Start(kTickMs, [this] { OnTick(); });
    return true;
}

void UpdateDlg::OnPrepareResponse(int type, bool ok, const uint8_t* body, size_t length,
                                  const std::string& url) {
    // Requests outlive the window's interest in them: an answer can still come in after Finish or
    // a close handler has lowered the flag, and the steps must not act on it.
    if (!IsActive() || !m_steps) {
        kolib::Log(kolib::kLogInfo, "loading window: answer %d for %s dropped", type, url.c_str());
        return;
    }
    m_steps->OnAnswer(type, ok, body, length, url);
}

void UpdateDlg::OnTick() {
    // The answers of the HTTP client are delivered here, on the user-interface thread.
    if (m_http != nullptr) {
        m_http->DispatchCompleted();
    }
    // The timer is asked after the dispatch, so if it was stopped meanwhile Finish does not run.
    if (m_steps && m_steps->IsReady() && m_timer.IsRunning()) {
        // Stopped before Finish, so that no later tick runs it a second time, not even while its
        // message box is open.
        m_timer.Stop();
        Finish();
    }
}

void UpdateDlg::Finish() {
    const std::string data = m_host.GetDataDirectory();
    // An unreadable dictionary is only logged; the service starts all the same.
    if (!m_dictionary.Load(data + m_settings.hashdicttxt)) {
        kolib::Log(kolib::kLogWarning, "loading window: the dictionary %s%s could not be read", data.c_str(),
                   m_settings.hashdicttxt.c_str());
    }
    // The service is the game movie's alone (its sockets come through the Flash control's relay, inside
    // this process), and no download it makes replaces the files this window prepared.
    m_files.ServeOnlyOwnConnections();
    m_files.ProtectNames({m_settings.swf, m_settings.hashdicttxt, m_settings.hashdictzip});
    // Both restrictions above are set before the port opens, as a connection may arrive at once.
    // The host is told the port returned here, not the configured one.
    const int port = m_files.Start(m_settings.connectPort, data, m_host.GetCdnAddress(), m_http);
    // The timer is already stopped, so the start is not tried again in this run.
    if (port <= 0) {
        kolib::ShowMessage("Bind port fail", m_settings.title);
        return;  // the window stays; the player leaves through the close button
    }
    m_files.SetCacheDirectory(data);
    m_files.SetResourceBase(m_host.GetCdnAddress());
    m_host.SetFileServicePort(port);
    kolib::Log(kolib::kLogInfo, "loading window: prepared; the file service listens on %d", port);
    int expected = 1;
    g_active.compare_exchange_strong(expected, 0);
    // Told before the modal loop ends, so the host already knows when DoModal returns.
    m_host.SetStartGame();
    EndModal(platform::ui::kResultOk);
}

void UpdateDlg::SetStatusText(const std::string& text) {
    kolib::Log(kolib::kLogInfo, "loading window: %s", text.c_str());
    // Kept because OnPaint draws the text anew at each repaint; Invalidate only asks for one.
    m_status = text;
    Invalidate();
}

void UpdateDlg::StepProgress() {
    if (m_progress) {
        m_progress->StepIt();
    }
}

void UpdateDlg::OnPaint(platform::ui::Canvas& canvas) {
    canvas.Text(m_status, kStatusFont, kStatusX, kStatusY, kStatusColour);
}

bool UpdateDlg::OnMouseFilter(const platform::ui::MouseEvent& event) {
    return event.button == 3;  // a right click does nothing
}

void UpdateDlg::OnMouseDown(const platform::ui::MouseEvent& event) {
    if (event.button == 1) {
        BeginMoveDrag(event);
    }
}

void UpdateDlg::OnCommand(int id) {
    if (id != kCloseId) {
        return;
    }
    int expected = 1;
    // Flag and timer are dealt with first, so neither a late answer nor a tick can carry the
    // preparation on while the program is started again.
    g_active.compare_exchange_strong(expected, 0);
    m_timer.Stop();
    // The new process is started before this run ends. If that fails it is logged, and the window
    // closes anyway.
    if (!platform::sys::SpawnDetached({m_host.GetExecutablePath()})) {
        kolib::LogError(0, "loading window: cannot start %s again", m_host.GetExecutablePath().c_str());
    }
    EndModal(platform::ui::kResultCancel);
}

// Shuts down as the close button does, but does not start the program again.
void UpdateDlg::OnClose() {
    int expected = 1;
    g_active.compare_exchange_strong(expected, 0);
    m_timer.Stop();
    EndModal(platform::ui::kResultCancel);
}

}  // namespace prepare
