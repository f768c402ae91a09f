// Reads arbitrary bytes as the movie's external call the way the game window does: the control's
// lenient invoke reader, the "JsCallClient" request parser, the command codes and the command decision.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "embed/MovieCallProtocol.h"
#include "embed/MovieCommand.h"
#include "platform/flash/InvokeXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::flash::InvokeRequest request;
    platform::flash::ReadInvokeRequest(text, request);

    const auto values = embed::ParseMovieRequest(text);
    if (!values) {
        return 0;
    }
    // The request is read as a C string: its length is up to the first zero byte.
    if (std::strlen(text.c_str()) >= embed::kMaxMovieRequestBytes ||
        values->size() > embed::kMaxMovieArguments) {
        __builtin_trap();
    }
    for (const std::string& value : *values) {
        embed::ReadCommandCode(value);
    }
    for (const bool fullScreen : {false, true}) {
        embed::MovieWindowState window;
        window.fullScreen = fullScreen;
        embed::DispatchMovieCommand(*values, window, "title");
    }
    return 0;
}
