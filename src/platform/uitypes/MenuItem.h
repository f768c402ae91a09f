#pragma once

#include <string>

namespace platform::ui {

// One item of a popup or tray menu.
struct MenuItem {
    int id = 0;
    std::string text;
    bool checkable = false;  // shows a check box, ticked when `checked`
    bool checked = false;
};

}  // namespace platform::ui
