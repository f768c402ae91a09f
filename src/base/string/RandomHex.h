#pragma once

#include <cstddef>
#include <string>

namespace kolib::string {

// `bytes` bytes from the system's random source as lower-case hex: for tokens and tickets another
// program must not guess. Empty when the source gives nothing.
std::string RandomHex(size_t bytes);

}  // namespace kolib::string
