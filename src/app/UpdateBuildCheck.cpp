/*
 * Decides whether a downloaded build may replace the running one, stopping at the first rule that
 * fails and recording the reason. The signature is checked first, so the package of a file that
 * fails it is never opened here.
 */
#include "app/UpdateBuildCheck.h"

#include <cstdint>
#include <vector>

#include "app/Startup.h"
#include "app/UpdateSignature.h"
#include "app/UpdateVersion.h"
#include "config/LauncherConfig.h"

namespace app {

namespace {

// Writes the parsed numbers, so major 3 and minor 12 give "3.12".
std::string VersionText(const Version& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor);
}

}  // namespace

UpdateBuildVerdict CheckUpdateBuild(const std::string& path, const std::string& publicKeyPem,
                                    const std::string& runningVersion) {
    UpdateBuildVerdict verdict;
    const SignatureCheck signature = VerifySignedFile(path, publicKeyPem);
    if (signature != SignatureCheck::kValid) {
        verdict.reason = SignatureCheckText(signature);
        return verdict;
    }
    config::LauncherConfig build(config::LauncherConfig::Messages::kLogOnly);
    std::vector<uint8_t> picture;
    if (!OpenConfiguration(build, path, picture)) {
        // OpenConfiguration fails without a message only for a linkCount below 1, so an empty text
        // is reported as that case.
        const std::string& message = build.LastMessage();
        verdict.reason = "its own package would not start (" +
                         (message.empty() ? std::string("linkCount in [global] is below 1") : message) + ")";
        return verdict;
    }
    // Stored before the comparison, so a build refused as too old still reports its version.
    verdict.buildVersion = build.GetSettings().version;
    const Version candidate = ParseVersion(verdict.buildVersion);
    const Version current = ParseVersion(runningVersion);
    if (!IsNewerVersion(candidate, current)) {
        // Gives both the raw version texts and the parsed numbers, because the comparison used the
        // numbers.
        verdict.reason = "its own package says version \"" + verdict.buildVersion + "\" (" +
                         VersionText(candidate) + "), not newer than the running \"" + runningVersion +
                         "\" (" + VersionText(current) + ")";
        return verdict;
    }
    verdict.accepted = true;
    return verdict;
}

}  // namespace app
