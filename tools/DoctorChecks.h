#pragma once

#include <string>

#include "DoctorFetcher.h"
#include "DoctorReport.h"
#include "config/LauncherConfig.h"

namespace tools {

struct DoctorOptions {
    std::string packedClient;
    int port = -1;          // the port put into the game-parameter request; below 0: `connectPort`
    std::string gameUrl;    // the game address when neither `firstUrl` nor a launcher page gives one
    bool deep = false;      // fetch every resource of the dictionary
    bool progress = false;  // draw a progress bar on standard error while fetching resources
};

// The package checks: the settings as start-up reads them, the pictures the windows read, the update key
// when updates are configured, the launcher movie when BoPlaySwf is on. False when the settings cannot
// be used (nothing else can then be checked). `updateKey` receives a usable publisher key, if any.
bool CheckPackage(config::LauncherConfig& config, const DoctorOptions& options, CDoctorReport& report,
                  std::string& updateKey);

// What a client of this package does on the network, step by step: the launcher pages, the game
// parameters, the CDN (checksum file, dictionary, game frame, with `deep` every resource) and the
// self-update (version text and update build). Only GET requests are sent.
void CheckDeployment(const config::Settings& settings, const std::string& updateKey,
                     const DoctorOptions& options, CDoctorFetcher& fetcher, CDoctorReport& report);

}  // namespace tools
