#include "windows/ui/ProgramIcon.h"

#include "platform/ui/Canvas.h"

namespace windows {

std::unique_ptr<platform::ui::CImage> MakeProgramIcon() {
    std::unique_ptr<platform::ui::CImage> icon = platform::ui::CImage::Create(32, 32);
    if (!icon) {
        return nullptr;
    }
    // An orange disc with a white ring and a white "play" triangle.
    platform::ui::Canvas canvas(*icon);
    canvas.Disc(16, 16, 15, 0xD9731A, 2, 0xFFFFFF);
    canvas.Polygon({{12, 9}, {23, 16}, {12, 23}}, 0xFFFFFF);
    return icon;
}

}  // namespace windows
