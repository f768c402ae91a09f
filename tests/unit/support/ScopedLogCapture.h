#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/Log.h"

namespace testing_support {

// Keeps every log line written while it lives, from any thread, and puts back the sink that was
// installed before it (a test's log file, say) when it ends, also when an assertion leaves the test
// early. The log sink is process-wide, so one capture at a time.
class CScopedLogCapture {
public:
    CScopedLogCapture();
    ~CScopedLogCapture();
    CScopedLogCapture(const CScopedLogCapture&) = delete;
    CScopedLogCapture& operator=(const CScopedLogCapture&) = delete;

    // The lines so far as "<level> <text>", in order.
    std::vector<std::string> Lines() const;
    // The lines so far, text only.
    std::vector<std::string> Texts() const;
    // How many lines so far contain `part`.
    size_t CountContaining(const std::string& part) const;

private:
    static int Keep(int level, const char* text, size_t length);

    kolib::LogSink m_previous;
};

}  // namespace testing_support
