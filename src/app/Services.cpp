/*
 * Constructs the shared services and starts the HTTP client on request.
 */
#include "app/Services.h"

#include "base/Log.h"

namespace app {

// Both arguments are declared before m_files, so they are already constructed here.
Services::Services() : m_files(m_dictionary, m_suffixes) {}

Services::~Services() = default;

bool Services::StartHttpClient() {
    // A client made by an earlier call is kept and not replaced.
    if (!m_http) {
        m_http = http::CCurlHttpClient::Create();
    }
    if (!m_http || !m_http->Start()) {
        kolib::Log(kolib::kLogWarning, "start-up: the HTTP client could not be started");
        return false;
    }
    return true;
}

}  // namespace app
