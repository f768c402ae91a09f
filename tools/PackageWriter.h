#pragma once

#include <string>
#include <vector>

namespace tools {

// One file to put into a package: its path on disk and its entry name ("/" separators).
struct PackageFile {
    std::string path;
    std::string name;
};

// Writes a ZIP archive of `files` (deflated) to `zipPath`.
bool WriteZip(const std::vector<PackageFile>& files, const std::string& zipPath, std::string& error);

// Writes to `outputPath` the image of `executablePath` (a package already appended to it is left out)
// followed by the archive at `zipPath`, with the executable's permission bits. Answers false with
// `error` set on failure, leaving nothing at `outputPath`.
bool AppendPackage(const std::string& executablePath, const std::string& zipPath,
                   const std::string& outputPath, std::string& error);

}  // namespace tools
