#pragma once

#include <functional>

namespace platform::ui {

// Runs `task` on the user-interface thread, from its event loop, soon. Callable from any thread; tasks
// posted from one thread run in the order posted.
void PostToUiThread(std::function<void()> task);

}  // namespace platform::ui
