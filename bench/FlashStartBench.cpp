// How soon a game window's movie talks: from creating the Flash control to the movie's first external
// call, with a cold player (created with the window) and a warm one (started earlier, as the loading
// window does, then handed to the window). Also the memory of all processes with a movie running.
// Needs a display: without one it runs itself on a virtual display.
#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "embed/FlashEvents.h"
#include "embed/ShockwaveFlash.h"
#include "platform/ui/Toolkit.h"
#include "platform/ui/TopWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

class CProbeWindow : public platform::ui::CTopWindow, public embed::IFlashEventSink {
public:
    void OnFlashCall(int, const std::string&) override { ++calls; }
    int calls = 0;
};

bool PumpUntil(const std::function<bool()>& done, double seconds = 60) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        platform::ui::ProcessPendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool Load(embed::CShockwaveFlash& flash, const std::string& movie) {
    return embed::LoadMovieFromMemory(&flash, reinterpret_cast<const uint8_t*>(movie.data()),
                                      static_cast<uint32_t>(movie.size()));
}

// Seconds from the start of the control to the movie's first call; negative on failure.
double Run(const std::string& movie, bool warm) {
    CProbeWindow window;
    window.CreateWindow({{50, 50, 320, 240}, "bench"});
    window.Show();
    embed::CShockwaveFlash flash;
    if (warm) {
        if (!flash.CreateWarm() || !PumpUntil([&] { return flash.Control().IsPlayerRunning(); })) {
            return -1;
        }
    }
    const auto start = Clock::now();
    const bool created = warm ? flash.Adopt(true, {0, 0, 320, 240}, &window, 170)
                              : flash.Create("", true, {0, 0, 320, 240}, &window, 170);
    if (!created || !Load(flash, movie) || !PumpUntil([&] { return window.calls > 0; })) {
        return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Resident memory of this process and its descendants (the web and network processes), in MiB.
double TreeMemoryMiB() {
    const std::string self = std::to_string(getpid());
    double kib = 0;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc != nullptr ? readdir(proc) : nullptr) {
        const std::string pid = entry->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // Walk up the parents to see whether this process descends from us.
        std::string at = pid;
        bool ours = false;
        for (int depth = 0; depth < 8 && !at.empty() && at != "0" && at != "1"; ++depth) {
            if (at == self) {
                ours = true;
                break;
            }
            std::ifstream status("/proc/" + at + "/status");
            std::string line;
            at.clear();
            while (std::getline(status, line)) {
                if (line.rfind("PPid:", 0) == 0) {
                    at = std::to_string(std::atoi(line.c_str() + 5));
                }
            }
        }
        std::ifstream status("/proc/" + pid + "/status");
        std::string line;
        while (ours && std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) {
                kib += std::atof(line.c_str() + 6);
            }
        }
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return kib / 1024;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        execlp("bash", "bash", WITH_DISPLAY, argv[0], nullptr);
        std::perror("bash");
        return 1;
    }
    if (!platform::ui::InitToolkit(&argc, &argv)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const std::string movie = testing_support::ReadFile(PROBE_MOVIE);
    // The first start pays for the engine's caches; measure the second of each kind.
    Run(movie, false);
    const double cold = Run(movie, false);
    const double warm = Run(movie, true);
    if (cold < 0 || warm < 0) {
        std::fprintf(stderr, "flash start: the movie never called\n");
        return 1;
    }
    bench::Report("flash control to first movie call", "warm", warm, "cold", cold);

    CProbeWindow window;
    window.CreateWindow({{50, 50, 320, 240}, "bench"});
    window.Show();
    embed::CShockwaveFlash flash;
    flash.Create("", true, {0, 0, 320, 240}, &window, 170);
    Load(flash, movie);
    PumpUntil([&] { return window.calls > 0; });
    std::printf("%-34s %.0f MiB resident, all processes, one movie running\n", "flash control memory",
                TreeMemoryMiB());
    return 0;
}
