#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/LauncherConfig.h"
#include "platform/ui/Image.h"

namespace app {

// Reads a picture entry of the package and decodes it. A missing entry shows "读取图片失败" (through the
// package reader) and answers false; bytes that are no picture answer false and are logged.
bool LoadPackageImage(config::LauncherConfig& config, const std::string& name,
                      std::unique_ptr<platform::ui::CImage>& out);

// The same for the pictures that windows draw with per-pixel alpha (the launcher picture). A picture
// that cannot be decoded also shows "读取图片失败": a window made from it would have no size and could
// be neither seen nor closed.
bool LoadPackageGdiplusImage(config::LauncherConfig& config, const std::string& name,
                             std::unique_ptr<platform::ui::CImage>& out);

// Decodes picture bytes already read from the package (start-up reads the launcher picture early).
bool DecodePackagePicture(const std::string& name, const std::vector<uint8_t>& bytes,
                          std::unique_ptr<platform::ui::CImage>& out, bool tellUser);

}  // namespace app
