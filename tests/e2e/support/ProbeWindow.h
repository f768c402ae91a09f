#pragma once

#include <glib.h>

#include <string>
#include <vector>

#include "base/Tick.h"
#include "embed/FlashEvents.h"
#include "platform/ui/TopWindow.h"

namespace display_test {

// The id the probe window gives its Flash control.
constexpr int kFlashId = 170;

// A top-level window that hosts a Flash control under test and keeps what its movie calls and the
// fscommands it sends, in order.
class CProbeWindow : public platform::ui::CTopWindow, public embed::IFlashEventSink {
public:
    void OnFlashCall(int controlId, const std::string& request) override {
        if (controlId == kFlashId) {
            calls.push_back(request);
        }
    }
    void OnFSCommand(int controlId, const std::string& command, const std::string& args) override {
        if (controlId == kFlashId) {
            calls.push_back("fscommand " + command + " " + args);
        }
    }
    void OnFlashCrash(int controlId, const std::string& cause) override {
        if (controlId == kFlashId) {
            crashes.push_back(cause);
        }
    }
    // Answers the first call whose text contains `part`, or "" when none came within the time.
    std::string WaitFor(const std::string& part, uint32_t timeoutMs = 60000) {
        const uint32_t start = kolib::GetTickMs();
        while (kolib::GetTickMs() - start < timeoutMs) {
            for (const std::string& call : calls) {
                if (call.find(part) != std::string::npos) {
                    return call;
                }
            }
            RunEventsFor(5);
        }
        return "";
    }
    // Runs the main loop until it has handled an event or `ms` passed: the socket relay (which runs on
    // this thread) carries each message as it comes, not in steps of a sleep.
    static void RunEventsFor(unsigned ms) {
        bool expired = false;
        const guint timer = g_timeout_add(
            ms,
            [](gpointer data) -> gboolean {
                *static_cast<bool*>(data) = true;
                return G_SOURCE_REMOVE;
            },
            &expired);
        g_main_context_iteration(nullptr, TRUE);
        if (!expired) {
            g_source_remove(timer);
        }
    }
    // Runs the main loop for `ms`, whatever comes meanwhile.
    static void RunEventsThroughout(unsigned ms) {
        for (const uint32_t start = kolib::GetTickMs(); kolib::GetTickMs() - start < ms;) {
            RunEventsFor(5);
        }
    }
    std::vector<std::string> calls;
    std::vector<std::string> crashes;
};

}  // namespace display_test
