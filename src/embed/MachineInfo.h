#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace embed {

// The pieces of the machine-information report (report 5) that do not need the network.

using HardwareAddress = std::array<uint8_t, 6>;

// "xx-xx-xx-xx-xx-xx" in lowercase hexadecimal; six zero bytes when the machine has no adapter.
std::string FormatHardwareAddress(const std::optional<HardwareAddress>& address);

// Results of the outside-address lookup.
inline constexpr int kOutsideAddressFound = 0;
inline constexpr int kOutsidePageUnavailable = -1;
inline constexpr int kOutsideAddressMissing = -2;

// What the movie is told when the public address cannot be learned.
inline constexpr const char* kFallbackPublicAddress = "127.0.0.1";

// Reads the public address out of the text of the outside-address page: the first line that holds
// both a "[" and a "]" gives the text between the first "[" and the first "]" of that line (empty when
// the "]" comes first). Lines end at "\n"; a "\r" before it is not part of the line. Answers
// kOutsideAddressFound, or kOutsideAddressMissing when no line qualifies (`address` untouched then).
int ParseOutsideAddressPage(const std::string& page, std::string& address);

// The address for report 5 from the fetched page (none when it could not be fetched): the parsed
// address, or kFallbackPublicAddress on any failure.
std::string PublicAddressFromPage(const std::optional<std::string>& page);

}  // namespace embed
