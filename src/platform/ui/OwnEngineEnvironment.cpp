#include "platform/ui/OwnEngineEnvironment.h"

#include <glib.h>

#include <algorithm>
#include <mutex>

namespace platform::ui {

namespace {

// The environment is one per process, and so is the record of what the program put into it.
std::mutex& NamesLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& Names() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

void SetForOwnEngine(const std::string& name, const std::string& value) {
    std::lock_guard<std::mutex> hold(NamesLock());
    g_setenv(name.c_str(), value.c_str(), TRUE);
    std::vector<std::string>& names = Names();
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
    }
}

std::vector<std::string> NamesSetForOwnEngine() {
    std::lock_guard<std::mutex> hold(NamesLock());
    return Names();
}

}  // namespace platform::ui
