#pragma once

#include <string>

namespace app {

// What the updater decided about a downloaded build.
struct UpdateBuildVerdict {
    bool accepted = false;
    std::string reason;        // why it was refused, in words for the log and the operator's tool
    std::string buildVersion;  // the `version` of the build's own package, when it could be read
};

// The rules a downloaded build must pass before it replaces the running one, in their order:
//  1. it carries a valid Ed25519 signature by `publicKeyPem` (no key, no install);
//  2. its own package opens and its settings are accepted exactly as start-up would (a build that
//     cannot start is no update);
//  3. the `version` of that package is newer than `runningVersion` by the comparison of the version
//     check. The version text of the update server is unsigned, so it cannot be trusted to say that a
//     signed build is newer: without this rule anyone who answers for the server could bring back an
//     older signed build with a known fault.
// Reads the file only; safe off the user-interface thread (nothing is shown, failures are logged).
UpdateBuildVerdict CheckUpdateBuild(const std::string& path, const std::string& publicKeyPem,
                                    const std::string& runningVersion);

}  // namespace app
