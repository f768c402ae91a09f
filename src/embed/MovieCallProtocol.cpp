/*
 * Translates between the XML text of the movie channel and plain strings, keeping no state and
 * sending nothing itself. Incoming requests become a list of values whose first entry is later
 * read as a number by ReadCommandCode. The report builders join their values with commas and pass
 * them to BuildReportCall, which splits them again, so the byte and count limits of
 * SplitReportValues apply to all reports alike. The game parameters bypass that split and go out
 * as one string.
 */
#include "embed/MovieCallProtocol.h"

#include <cctype>
#include <climits>
#include <cstring>

#include "base/string/Utf.h"
#include "base/xml/XmlDocument.h"

namespace embed {

std::optional<std::vector<std::string>> ParseMovieRequest(const std::string& request) {
    // The request is read as a C string: anything after an embedded zero is not part of it.
    const char* text = request.c_str();
    // The limit includes the terminating zero, so 1023 bytes of text pass and 1024 are refused.
    if (std::strlen(text) + 1 > kMaxMovieRequestBytes) {
        return std::nullopt;
    }
    kolib::CXmlDocument document;
    if (!document.Parse(text, std::strlen(text))) {
        return std::nullopt;
    }
    const kolib::CXmlNode invoke = document.Top().FirstChildElement("invoke");
    if (!invoke) {
        return std::nullopt;
    }
    const std::string* name = invoke.Attribute("name");
    if (name == nullptr || *name != kMovieCommandFunction) {
        return std::nullopt;
    }
    const kolib::CXmlNode arguments = invoke.FirstChildElement("arguments");
    if (!arguments) {
        return std::nullopt;
    }
    std::vector<std::string> values;
    // The limit counts stored values, not elements: empty ones are passed over without using up a
    // place.
    for (kolib::CXmlNode string = arguments.FirstChildElement("string");
         string && values.size() < kMaxMovieArguments; string = string.NextSiblingElement("string")) {
        const kolib::CXmlNode content = string.FirstChild();
        if (!content) {
            continue;  // <string/> or <string></string>: no value, not counted
        }
        values.push_back(content.Value());
    }
    return values;
}

int ReadCommandCode(const std::string& text) {
    size_t i = 0;
    // The cast matters here and for the digits: the character functions are undefined for negative
    // char values.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    // Digits past the limit are still consumed but no longer added. "99999999999" stops growing at
    // 9999999999, which fits in long long and is then clamped to INT_MAX. "-2147483648" reaches
    // 2147483648 before the sign is applied and so gives INT_MIN exactly.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Stop growing once beyond int: the result is clamped anyway.
        if (value <= static_cast<long long>(INT_MAX) + 1) {
            value = value * 10 + (text[i] - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

namespace {

void AppendString(std::string& call, const std::string& value) {
    call += "<string>";
    call += value;
    call += "</string>";
}

}  // namespace

// Commas in the parameters stay as they are and no length limit applies, unlike in a report.
std::string BuildInitGameParamsCall(const std::string& gameParams) {
    std::string call = "<invoke name=\"";
    call += kInitGameParamsFunction;
    call += "\"><arguments>";
    AppendString(call, gameParams);
    call += "</arguments></invoke>";
    return call;
}

std::vector<std::string> SplitReportValues(const std::string& text) {
    // The cut comes before the split, so the last value may arrive shortened.
    const std::string kept = text.substr(0, kolib::string::Utf8PrefixLength(text, kMaxReportTextBytes));
    std::vector<std::string> values;
    size_t start = 0;
    while (start <= kept.size() && values.size() < kMaxReportValues) {
        size_t comma = kept.find(',', start);
        if (comma == std::string::npos) {
            // Without this, npos + 1 would wrap to 0 and the loop would begin again at the first
            // piece.
            comma = kept.size();
        }
        // For "a,,b" the second piece starts and ends at 2 and is dropped, leaving "a" and "b".
        if (comma > start) {
            values.push_back(kept.substr(start, comma - start));
        }
        start = comma + 1;
    }
    return values;
}

std::string BuildReportCall(int code, const std::string& text) {
    std::string call = "<invoke name=\"";
    call += kMovieReportFunction;
    call += "\"><arguments>";
    // The code is added outside the split, so it uses none of the 63 bytes or eight values; a call
    // holds up to nine strings.
    AppendString(call, std::to_string(code));
    for (const std::string& value : SplitReportValues(text)) {
        AppendString(call, value);
    }
    call += "</arguments></invoke>";
    return call;
}

// A negative x is passed on. Code 2 at (10, 20) gives the strings "2", "10" and "20".
std::optional<std::string> BuildPointerReport(int code, int x, int y) {
    if (y < 0) {
        return std::nullopt;
    }
    return BuildReportCall(code, std::to_string(x) + "," + std::to_string(y));
}

// The three pieces share the 63 bytes. A 17-character adapter address, the 9-character fallback
// address and two commas take 28, which leaves 35 for the source tag. An empty public address is
// dropped by the split, so the tag moves up to its place.
std::string BuildMachineInfoReport(const std::string& adapterAddress, const std::string& publicAddress,
                                   const std::string& sourceTag) {
    return BuildReportCall(kReportMachineInfo, adapterAddress + "," + publicAddress + "," + sourceTag);
}

std::string BuildFunctionKeyReport(int index) {
    return BuildReportCall(kReportFunctionKey, std::to_string(index));
}

}  // namespace embed
