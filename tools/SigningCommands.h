#pragma once

#include <string>
#include <vector>

namespace tools {

// launcher-tool keygen --out DIR
int RunKeygenCommand(const std::vector<std::string>& arguments);
// launcher-tool verify --key PUB PATH
int RunVerifyCommand(const std::vector<std::string>& arguments);
extern const char* const kKeygenHelp;
extern const char* const kVerifyHelp;

// Appends the Ed25519 signature trailer, made with the private key in `keyPath`, to the file at `path`.
bool SignFile(const std::string& path, const std::string& keyPath, std::string& error);

}  // namespace tools
