#pragma once

#include <cstddef>

namespace config {

// Converts a NUL-terminated 8-bit text into the program's display and path encoding (UTF-8), into one
// shared buffer, and answers it. From UTF-8 (`utf8` true) invalid sequences become U+FFFD; otherwise
// the text is taken from the locale's character set. The answer stays valid until the next call: copy
// it to keep it. User-interface thread only. Null on a conversion failure.
// The name is the one every caller knows from the package reader's contract, where the program's text was
// UTF-16; here the program's text is UTF-8, so "wide" text is UTF-8 and the conversion only re-encodes
// locale text and mends invalid sequences.
const char* ToWide(const char* text, bool utf8);

// Frees the shared buffer of ToWide (at configuration shutdown).
void ReleaseWideBuffer();

// Copies a text in the program's encoding into a caller's buffer for the console (UTF-8 here). Answers
// false, writing nothing, when the buffer of `size` bytes cannot hold the text and its terminator.
bool WideToOem(const char* text, char* buffer, size_t size);

}  // namespace config
