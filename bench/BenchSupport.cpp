/*
 * Makes a uniquely named directory and deletes it, contents included, at destruction.
 */
#include "BenchSupport.h"

#include <cstdlib>
#include <filesystem>

namespace bench {

CScratchDir::CScratchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/launcher-bench-XXXXXX";
    // mkdtemp fills in the X's in place; on failure m_path stays empty and the destructor removes
    // nothing.
    if (mkdtemp(pattern.data()) != nullptr) {
        m_path = pattern;
    }
}

CScratchDir::~CScratchDir() {
    std::error_code ignored;
    if (!m_path.empty()) {
        std::filesystem::remove_all(m_path, ignored);
    }
}

}  // namespace bench
