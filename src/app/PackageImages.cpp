/*
 * Reads a picture entry from the package and decodes it into the caller's pointer. Both loaders
 * share one decoding step and differ in whether a decoding failure is also shown to the user.
 */
#include "app/PackageImages.h"

#include "app/StartupMessages.h"
#include "base/Log.h"
#include "platform/ui/MessageBox.h"

namespace app {

bool DecodePackagePicture(const std::string& name, const std::vector<uint8_t>& bytes,
                          std::unique_ptr<platform::ui::CImage>& out, bool tellUser) {
    // Replaces the caller's earlier picture even when decoding fails, so `out` is null after a
    // false answer.
    out = platform::ui::CImage::Decode(bytes.data(), bytes.size());
    if (out) {
        return true;
    }
    kolib::Log(kolib::kLogWarning, "package: %s is not a picture that can be decoded", name.c_str());
    if (tellUser) {
        platform::ui::ShowMessage(messages::kEntryMissing, messages::kStartupFailedCaption);
    }
    return false;
}

bool LoadPackageImage(LauncherConfig& config, const std::string& name,
                      std::unique_ptr<platform::ui::CImage>& out) {
    std::vector<uint8_t> bytes;
    if (!config.ReadPackageEntry(name, bytes)) {
        // Drops any picture passed in, so a failed read leaves `out` as empty as a failed decode
        // does.
        out.reset();
        return false;
    }
    return DecodePackagePicture(name, bytes, out, false);
}

bool LoadPackageGdiplusImage(LauncherConfig& config, const std::string& name,
                             std::unique_ptr<platform::ui::CImage>& out) {
    std::vector<uint8_t> bytes;
    if (!config.ReadPackageEntry(name, bytes)) {
        out.reset();
        return false;
    }
    // The message box appears for bytes that were read but cannot be decoded; a failed read has
    // already returned above.
    return DecodePackagePicture(name, bytes, out, true);
}

}  // namespace app
