#pragma once

#include <cstddef>

namespace kolib {

enum LogLevel : int { kLogInfo = 2, kLogWarning = 3 };

// The log sink: takes a level and one formatted UTF-8 line (without line break) and answers an int.
using LogSink = int (*)(int level, const char* text, size_t length);

// Installs the process-wide sink (null removes it). Without a sink, log lines are dropped unformatted.
void SetLogSink(LogSink sink);
LogSink GetLogSink();

// Formats and passes a line to the sink; answers the sink's result, or 0 without a sink.
int Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The same at level 3 with " <code> <system text for code>" appended.
int LogError(int errorCode, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Installs a sink that appends "<level> <seconds.millis> <text>" lines to the file that the
// LAUNCHER_LOG environment variable names. Answers false when the variable is unset or the file cannot
// be opened.
bool InstallLogFileSinkFromEnvironment();

// Installs the same sink for a named file; answers false when it cannot be opened.
bool InstallLogFileSink(const char* path);

}  // namespace kolib
