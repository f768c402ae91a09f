#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "prepare/IPrepareHost.h"

namespace prepare {

// Longest CDN address kept, in bytes.
inline constexpr size_t kMaxCdnAddressLength = 259;

// The URL of the game-parameter request: the game URL with "connectPort=<port>" (only when the port is
// above 0) and then "clientversionz=2" appended as query parameters.
std::string BuildParamUrl(const std::string& gameUrl, int connectPort);

// What a game-parameter answer holds, read as the loading window reads it.
struct GameParamsAnswer {
    enum class Status {
        kOk,
        kNotXml,        // ignored: the preparation waits for good
        kNoRoot,        // ignored as well
        kMissingValue,  // "xml param error"
    };
    Status status = Status::kNotXml;
    std::string flashVars, cdnUrl, asynUrl;  // set when present
    std::string problem;                     // what is wrong, in words (not kOk)
};
GameParamsAnswer ParseGameParams(const uint8_t* data, size_t length);

// The checksum file's address: `cdnUrl` as the answer gives it, a "/" unless it ends with one, `hashkey`.
std::string ChecksumFileUrl(const std::string& cdnUrl, const std::string& hashkey);

// The CDN address made of `text`: at most kMaxCdnAddressLength bytes kept, a final "\" turned into "/",
// otherwise a "/" appended when missing. Nothing when the text is shorter than 2 bytes.
std::optional<std::string> NormaliseCdnAddress(const std::string& text);

// Handles a good answer to the game-parameter request (XML with a "root" element holding "flashVars",
// "cdnUrl" and "asynUrl"): submits the notice request, stores the CDN address and the flash variables and
// submits the checksum-file request for `hashkey` under "cdnUrl". A body that is not XML or has no
// "root" is ignored; a missing or empty value shows "xml param error" and nothing else happens.
void ApplyGameParams(IPrepareHost& host, const uint8_t* data, size_t length, const std::string& hashkey);

// Normalises `text` (at most kMaxCdnAddressLength bytes kept, a final "\" turned into "/", otherwise a
// "/" appended when missing) and stores it with the host. Shorter than 2 bytes: shows
// "cdn address is nill" and stores nothing. Answers whether it stored an address.
bool SetCdnAddress(IPrepareHost& host, const std::string& text);

// The two numbers of the checksum file: A (game frame) and B (dictionary file).
struct ChecksumPair {
    int32_t frame = 0;
    int32_t dictionary = 0;
};

// Reads "A B" (one or more spaces between). Each number is converted as a signed 64-bit decimal and cut
// to its low 32 bits, so checksums above 2^31 - 1 may be written unsigned. Nothing when there is no
// space.
std::optional<ChecksumPair> ParseChecksumFile(const uint8_t* data, size_t length);

// Whether the body reads as a checksum file at all: both numbers ParseChecksumFile takes begin (after
// blanks and a sign) with a digit. A server's error page sent with status 200 does not.
bool IsChecksumFileText(const uint8_t* data, size_t length);

}  // namespace prepare
