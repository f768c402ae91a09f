/*
 * Formats log lines and passes them to one process-wide sink, which may append them to a file. Log
 * and LogError both go through FormatAndSend, which formats into a shared buffer, optionally adds
 * the system's error text, escapes control characters into a second buffer and calls the sink with
 * the lock still held. That lock guards both buffers and the replacement of the log file, while
 * the sink pointer is atomic so that it can be tested without the lock.
 */
#include "base/Log.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace kolib {

namespace {

// Leaves out the terminating null, hence the + 1 on both line buffers.
constexpr size_t kLineCapacity = 32767;
constexpr size_t kSystemTextCapacity = 4096;

std::atomic<LogSink> g_sink{nullptr};
// Recursive because the sink runs with it held: a sink that logs on the same thread would
// otherwise deadlock. Such a nested call overwrites both buffers, so the sink must be done with
// its text first.
std::recursive_mutex g_logLock;
char g_line[kLineCapacity + 1];
char g_escaped[kLineCapacity + 1];

int g_logFile = -1;

// Drops trailing line breaks and blanks that some system texts carry.
void TrimRight(char* text) {
    size_t length = std::strlen(text);
    // Full stops go as well as blanks: "No such file. \n" becomes "No such file".
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' ||
                          text[length - 1] == '.')) {
        text[--length] = '\0';
    }
}

// Control characters become "\xNN": text that reaches the log from outside (a requested name, an
// address) can then neither end the line and forge the next one nor rewrite it on a terminal. An escape
// that no longer fits is left out whole.
size_t EscapeControls(const char* text, size_t length, char* out, size_t capacity) {
    static const char kHex[] = "0123456789ABCDEF";
    size_t put = 0;
    for (size_t i = 0; i < length; ++i) {
        // Unsigned, because a UTF-8 byte from 0x80 up would be negative as a signed char and count
        // as a control character.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            if (put + 4 > capacity) {
                break;
            }
            out[put++] = '\\';
            out[put++] = 'x';
            out[put++] = kHex[byte >> 4];
            out[put++] = kHex[byte & 15];
        } else {
            if (put + 1 > capacity) {
                break;
            }
            out[put++] = static_cast<char>(byte);
        }
    }
    // With put at its limit this writes out[capacity], so the buffer needs one byte more than
    // capacity.
    out[put] = '\0';
    return put;
}

int FormatAndSend(int level, int errorCode, bool withError, const char* format, va_list args) {
    // Loaded once, so the null test and the call below use the same pointer even if the sink is
    // replaced in between.
    LogSink sink = g_sink.load();
    if (sink == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> guard(g_logLock);
    int written = std::vsnprintf(g_line, sizeof g_line, format, args);
    // vsnprintf answers the length the whole text would have had, not what was stored: 40000 is
    // cut to 32767 here, and a negative result becomes an empty line.
    size_t length = written < 0 ? 0 : std::min(static_cast<size_t>(written), kLineCapacity);
    if (withError && length < kLineCapacity) {
        char systemText[kSystemTextCapacity];
        // The GNU strerror_r answers a pointer that may or may not be the buffer.
        const char* text = strerror_r(errorCode, systemText, sizeof systemText);
        char trimmed[kSystemTextCapacity];
        // TrimRight writes into its argument and the system text may be a constant string, so a
        // copy is trimmed.
        std::snprintf(trimmed, sizeof trimmed, "%s", text);
        TrimRight(trimmed);
        written = std::snprintf(g_line + length, sizeof g_line - length, " %d %s", errorCode, trimmed);
        length = std::min(length + static_cast<size_t>(written < 0 ? 0 : written), kLineCapacity);
    }
    const size_t escaped = EscapeControls(g_line, length, g_escaped, kLineCapacity);
    return sink(level, g_escaped, escaped);
}

int FileSink(int level, const char* text, size_t length) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char head[64];
    const int headLength = std::snprintf(head, sizeof head, "%d %lld.%03ld ", level,
                                         static_cast<long long>(now.tv_sec), now.tv_nsec / 1000000L);
    // One write per line, so lines of several threads and processes never interleave.
    char line[kLineCapacity + 80];
    // The 80 spare bytes cover the head, which is shorter than 64, and the line break, so a text
    // of full capacity still fits.
    std::memcpy(line, head, static_cast<size_t>(headLength));
    std::memcpy(line + headLength, text, length);
    line[headLength + length] = '\n';
    const ssize_t put = write(g_logFile, line, static_cast<size_t>(headLength) + length + 1);
    return put < 0 ? -1 : static_cast<int>(put);
}

}  // namespace

void SetLogSink(LogSink sink) {
    g_sink.store(sink);
}

LogSink GetLogSink() {
    return g_sink.load();
}

int Log(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = FormatAndSend(level, 0, false, format, args);
    va_end(args);
    return result;
}

int LogError(int errorCode, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int result = FormatAndSend(kLogWarning, errorCode, true, format, args);
    va_end(args);
    return result;
}

bool InstallLogFileSink(const char* path) {
    std::lock_guard<std::recursive_mutex> guard(g_logLock);
    // Opened before the old file is closed, so a failure leaves the former log in use.
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    if (g_logFile >= 0) {
        close(g_logFile);
    }
    g_logFile = fd;
    // Comes after the descriptor is set, so FileSink is not installed without an open file.
    SetLogSink(&FileSink);
    return true;
}

bool InstallLogFileSinkFromEnvironment() {
    const char* path = std::getenv("LAUNCHER_LOG");
    if (path == nullptr || *path == '\0') {
        return false;
    }
    return InstallLogFileSink(path);
}

}  // namespace kolib
