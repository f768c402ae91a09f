#pragma once

#include <memory>

#include "platform/ui/Image.h"

namespace windows {

// The program's icon (tray and window lists): a round badge with a play mark, drawn rather than shipped
// so the executable carries no extra file.
std::unique_ptr<platform::ui::CImage> MakeProgramIcon();

}  // namespace windows
