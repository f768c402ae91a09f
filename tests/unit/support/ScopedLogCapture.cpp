#include "support/ScopedLogCapture.h"

#include <mutex>
#include <utility>

namespace testing_support {

namespace {

// The sink is a plain function, so the lines live here rather than in the object; threads of the
// code under test log while the test reads them.
std::mutex g_mutex;
std::vector<std::pair<int, std::string>> g_lines;

}  // namespace

CScopedLogCapture::CScopedLogCapture() : m_previous(kolib::GetLogSink()) {
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        g_lines.clear();
    }
    kolib::SetLogSink(&Keep);
}

CScopedLogCapture::~CScopedLogCapture() {
    kolib::SetLogSink(m_previous);
}

int CScopedLogCapture::Keep(int level, const char* text, size_t length) {
    std::lock_guard<std::mutex> guard(g_mutex);
    g_lines.emplace_back(level, std::string(text, length));
    return 0;
}

std::vector<std::string> CScopedLogCapture::Lines() const {
    std::lock_guard<std::mutex> guard(g_mutex);
    std::vector<std::string> lines;
    for (const auto& [level, text] : g_lines) {
        lines.push_back(std::to_string(level) + " " + text);
    }
    return lines;
}

std::vector<std::string> CScopedLogCapture::Texts() const {
    std::lock_guard<std::mutex> guard(g_mutex);
    std::vector<std::string> texts;
    for (const auto& line : g_lines) {
        texts.push_back(line.second);
    }
    return texts;
}

size_t CScopedLogCapture::CountContaining(const std::string& part) const {
    std::lock_guard<std::mutex> guard(g_mutex);
    size_t count = 0;
    for (const auto& line : g_lines) {
        count += line.second.find(part) != std::string::npos ? 1 : 0;
    }
    return count;
}

}  // namespace testing_support
