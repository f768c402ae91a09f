/*
 * Runs the client's configuration check with a watching message box installed, so that a refusal
 * without a message can be told apart and explained here.
 */
#include "StartupCheck.h"

#include <cstdio>

#include "app/Startup.h"
#include "base/MessageBox.h"

namespace tools {

namespace {

// Passes messages on to standard error and remembers that one was shown.
class CWatchingMessageBox : public kolib::IMessageBox {
public:
    void Show(const std::string& text, const std::string& caption) override {
        m_shown = true;
        m_stderr.Show(text, caption);
    }
    bool Shown() const { return m_shown; }

private:
    kolib::CStderrMessageBox m_stderr;
    bool m_shown = false;
};

}  // namespace

bool CheckPackedExecutable(config::LauncherConfig& config, const std::string& path) {
    CWatchingMessageBox box;
    // The box is a local object, so it must be unregistered before this function returns.
    kolib::SetMessageBox(&box);
    std::vector<uint8_t> picture;
    const bool ok = app::OpenConfiguration(config, path, picture);
    kolib::SetMessageBox(nullptr);
    if (!ok && !box.Shown()) {
        // An open package means the file was read and the refusal came later, from the link count.
        if (config.Package().IsOpen()) {
            std::fprintf(
                stderr,
                "the client would end at start-up without a message: linkCount in [global] is below 1\n");
        } else {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
        }
    }
    return ok;
}

}  // namespace tools
