// Reads arbitrary bytes as the movie's external call the way the game window does: the control's
// lenient invoke reader, the "JsCallClient" request parser, the command codes and the command decision.
// The values a request gives, written out again as a request, read back the same; each command code is
// the value C's decimal conversion gives, held to the range of int.
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "embed/MovieCallProtocol.h"
#include "embed/MovieCommand.h"
#include "platform/flash/InvokeXml.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// Text as character data that reads back byte for byte: the markup characters and the carriage return
// (which XML would turn into a line feed) as references.
std::string AsCharacterData(const std::string& value) {
    std::string out;
    for (const char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A value of nothing but blanks has no form in a request: such text is not a node.
bool IsBlank(const std::string& value) {
    return value.find_first_not_of(" \t\n\r") == std::string::npos;
}

int Reference(const std::string& value) {
    errno = 0;
    const long long number = std::strtoll(value.c_str(), nullptr, 10);
    if (number > INT_MAX) {
        return INT_MAX;
    }
    if (number < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(number);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::flash::InvokeRequest request;
    platform::flash::ReadInvokeRequest(text, request);

    const auto values = embed::ParseMovieRequest(text);
    if (!values) {
        return 0;
    }
    // The request is read as a C string: its length is up to the first zero byte.
    Check(std::strlen(text.c_str()) < embed::kMaxMovieRequestBytes &&
          values->size() <= embed::kMaxMovieArguments);

    std::vector<std::string> kept;
    std::string written = "<invoke name=\"JsCallClient\" returntype=\"xml\"><arguments>";
    for (const std::string& value : *values) {
        Check(value.find('\0') == std::string::npos);
        if (!IsBlank(value)) {
            kept.push_back(value);
            written += "<string>" + AsCharacterData(value) + "</string>";
        }
    }
    written += "</arguments></invoke>";
    if (written.size() < embed::kMaxMovieRequestBytes) {
        const auto again = embed::ParseMovieRequest(written);
        Check(again && *again == kept);
    }

    for (const std::string& value : *values) {
        Check(embed::ReadCommandCode(value) == Reference(value));
    }
    for (const bool fullScreen : {false, true}) {
        embed::MovieWindowState window;
        window.fullScreen = fullScreen;
        embed::DispatchMovieCommand(*values, window, "title");
    }
    return 0;
}
