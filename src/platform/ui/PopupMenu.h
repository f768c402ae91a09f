#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/uitypes/MenuItem.h"

namespace platform::ui {

// Shows a popup menu at the pointer; when the user chooses an item, `chosen` runs with its id (after
// the menu has closed). Nothing runs when the menu is dismissed.
void ShowPopupMenu(const std::vector<MenuItem>& items, std::function<void(int id)> chosen);
// Shows a popup menu with its top-left corner at screen point (x, y). `closed`, when given, runs after
// the menu has closed, chosen or dismissed (after `chosen`).
void ShowPopupMenuAt(int x, int y, const std::vector<MenuItem>& items, std::function<void(int id)> chosen,
                     std::function<void()> closed = nullptr);

}  // namespace platform::ui
