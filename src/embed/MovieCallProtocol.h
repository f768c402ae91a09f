#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace embed {

// The two XML formats of the external-call channel between the game movie and the client.
//
// Movie to client: <invoke name="JsCallClient"><arguments><string>CODE</string>...</arguments></invoke>
// Client to movie: <invoke name="_InitGameParams"> with the game parameters as the only string, or
// <invoke name="ClientCallJs"> with a report code and the report's values.

inline constexpr const char* kMovieCommandFunction = "JsCallClient";
inline constexpr const char* kInitGameParamsFunction = "_InitGameParams";
inline constexpr const char* kMovieReportFunction = "ClientCallJs";

// A request takes at most this many bytes, its terminating zero included; longer ones are ignored.
inline constexpr size_t kMaxMovieRequestBytes = 1024;
// Values kept from one request; later ones are dropped.
inline constexpr size_t kMaxMovieArguments = 8;
// The formatted values of a report are cut to this many bytes before they are split at commas.
inline constexpr size_t kMaxReportTextBytes = 63;
// Values kept from that split.
inline constexpr size_t kMaxReportValues = 8;

// Report codes sent to the movie.
inline constexpr int kReportInitGameParams = 0;
inline constexpr int kReportRightButtonDown = 2;
inline constexpr int kReportRightButtonUp = 3;
inline constexpr int kReportMachineInfo = 5;
inline constexpr int kReportFunctionKey = 6;

// The string values of a movie's "JsCallClient" request, in order, at most kMaxMovieArguments of them.
// A string element without content is skipped (the values behind it move up). None when the request
// is to be ignored: too long, not well-formed XML, no top-level "invoke" or no "arguments" element, or
// a function name other than exactly "JsCallClient". An empty vector is a request without values.
std::optional<std::vector<std::string>> ParseMovieRequest(const std::string& request);

// A command code or sub-code read as a C-style decimal integer: leading blanks and one sign are
// allowed, reading stops at the first other character, and no digits give 0. Values beyond the range
// of int are clamped.
int ReadCommandCode(const std::string& text);

// The call that hands the game parameters to the movie. The text goes in as it stands: the movie side
// reads these calls without decoding entities, so nothing is escaped.
std::string BuildInitGameParamsCall(const std::string& gameParams);

// The values of a report: `text` cut to kMaxReportTextBytes (never inside a UTF-8 character), split
// at commas, empty pieces dropped, at most kMaxReportValues kept.
std::vector<std::string> SplitReportValues(const std::string& text);

// A "ClientCallJs" call: the code, then one string per value of SplitReportValues(text). Like the
// game parameters, values are not escaped.
std::string BuildReportCall(int code, const std::string& text);

// Report 2 (right button down) or 3 (right button up) at screen point (x, y); none when y is negative
// (a monitor above the primary one: the movie would take it for a point inside its own area).
std::optional<std::string> BuildPointerReport(int code, int x, int y);

// Report 5, the answer to the machine-information command. An empty source tag leaves the call with
// two values; commas in any piece split it further.
std::string BuildMachineInfoReport(const std::string& adapterAddress, const std::string& publicAddress,
                                   const std::string& sourceTag);

// Report 6: a function key, 0 for F1 up to 11 for F12.
std::string BuildFunctionKeyReport(int index);

}  // namespace embed
