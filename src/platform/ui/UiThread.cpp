#include "platform/ui/UiThread.h"

#include <glib.h>

namespace platform::ui {

void PostToUiThread(std::function<void()> task) {
    // The default main context is the one the windows' event loop (and every modal run) iterates.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace platform::ui
