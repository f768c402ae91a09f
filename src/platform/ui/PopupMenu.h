#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform::ui {

struct MenuItem {
    int id = 0;
    std::string text;
};

// Shows a popup menu at the pointer; when the user chooses an item, `chosen` runs with its id (after
// the menu has closed). Nothing runs when the menu is dismissed.
void ShowPopupMenu(const std::vector<MenuItem>& items, std::function<void(int id)> chosen);

}  // namespace platform::ui
