/*
 * Turns package entries into decoded pictures. Both loaders read the entry's bytes through the
 * launcher configuration and hand them to DecodePackagePicture, differing only in whether a
 * decoding failure is also shown to the user. Whenever false is answered the output pointer is
 * empty, so a picture from an earlier call does not linger there.
 */
#include "app/ui/PackageImages.h"

#include "base/Log.h"
#include "base/MessageBox.h"
#include "config/StartupMessages.h"

namespace app {

bool DecodePackagePicture(const std::string& name, const std::vector<uint8_t>& bytes,
                          std::unique_ptr<platform::ui::CImage>& out, bool tellUser) {
    out = platform::ui::CImage::Decode(bytes.data(), bytes.size());
    if (out) {
        return true;
    }
    kolib::Log(kolib::kLogWarning, "package: %s is not a picture that can be decoded", name.c_str());
    // Concerns only bytes that were read but did not decode; after a failed read the loaders
    // return before calling this.
    if (tellUser) {
        kolib::ShowMessage(config::messages::kEntryMissing, config::messages::kStartupFailedCaption);
    }
    return false;
}

bool LoadPackageImage(config::LauncherConfig& config, const std::string& name,
                      std::unique_ptr<platform::ui::CImage>& out) {
    std::vector<uint8_t> bytes;
    if (!config.ReadPackageEntry(name, bytes)) {
        out.reset();
        return false;
    }
    return DecodePackagePicture(name, bytes, out, false);
}

bool LoadPackageGdiplusImage(config::LauncherConfig& config, const std::string& name,
                             std::unique_ptr<platform::ui::CImage>& out) {
    std::vector<uint8_t> bytes;
    if (!config.ReadPackageEntry(name, bytes)) {
        out.reset();
        return false;
    }
    return DecodePackagePicture(name, bytes, out, true);
}

}  // namespace app
