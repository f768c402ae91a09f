#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::flash {

// A program module that another process of the user's must load from a file (the web engine loads its
// extensions only from a directory): written once into a directory of the user's own, which only the
// user may enter, and checked against the program's own bytes before every use.
class PrivateModuleFile {
public:
    // Makes `base`/`folder` (mode 0700; an existing one must be a real directory of this user's, not a
    // link, that nobody else may enter) and in it `name` holding exactly `size` bytes of `data` (written
    // beside and renamed over, so a reader never sees half a module). Answers the directory, or nothing
    // (the reason in `error`).
    static std::optional<std::string> Install(const std::string& base, const std::string& folder,
                                              const std::string& name, const uint8_t* data, size_t size,
                                              std::string& error);
};

}  // namespace platform::flash
