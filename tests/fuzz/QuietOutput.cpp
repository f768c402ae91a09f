// Linked into every fuzz target: the parsers log and show messages for bad input, which is every
// input here, so both go nowhere and the fuzzer's own output stays readable.
#include <cstddef>
#include <string>

#include "base/Log.h"
#include "base/MessageBox.h"

namespace {

int DiscardLog(int /*level*/, const char* /*text*/, size_t /*length*/) {
    return 0;
}

class CQuietMessageBox : public kolib::IMessageBox {
public:
    void Show(const std::string& /*text*/, const std::string& /*caption*/) override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    static CQuietMessageBox box;
    kolib::SetMessageBox(&box);
    kolib::SetLogSink(&DiscardLog);
    return 0;
}
