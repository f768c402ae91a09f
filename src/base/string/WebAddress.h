#pragma once

#include <string>

namespace kolib::string {

// True for an http:// or https:// address with something after the scheme; the scheme is compared
// without regard to letter case. Addresses that reach a download, the file service's resource base or
// the desktop's default handler from outside the program pass this check first: any other scheme
// (file:, javascript:, ...) could read local files or run code.
bool IsWebAddress(const std::string& address);

// `path` as a URL path: every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") and "/"
// becomes "%XX", so a space, "#", "?" or "%" in a file name reaches the server as part of the name.
std::string EncodeUrlPath(const std::string& path);

}  // namespace kolib::string
