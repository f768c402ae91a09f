#pragma once

#include <memory>

#include "http/CurlHttpClient.h"
#include "prepare/FileService.h"
#include "prepare/ResourceDictionary.h"
#include "prepare/SuffixList.h"

namespace app {

// The services the program's windows share that need no window toolkit: the HTTP client, the resource
// dictionary, the suffix list and the file service. The application object owns one and hands each
// window and class the parts it uses; a test builds its own.
//
// The members are destroyed in the reverse of their order below, and that is the order shutdown needs:
// the file service first, because its data thread reads the dictionary and the suffix list, submits
// downloads to the HTTP client and, once it runs, is the thread that runs the client's completion
// dispatch; then the HTTP client, whose writer may still be storing bodies (transfers still running are
// abandoned, a name lookup that hangs is not waited for); the dictionary and the suffix list last.
class Services {
public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Makes the HTTP client and starts it; false (logged) when libcurl cannot be set up or the client
    // has been started already.
    bool StartHttpClient();
    // The client StartHttpClient made, or null before it or when it could not be made.
    http::CCurlHttpClient* HttpClient() { return m_http.get(); }

    // Set once at start-up from the settings, before the file service starts.
    prepare::SuffixList& Suffixes() { return m_suffixes; }
    prepare::ResourceDictionary& Dictionary() { return m_dictionary; }
    prepare::FileService& Files() { return m_files; }

private:
    prepare::SuffixList m_suffixes;
    prepare::ResourceDictionary m_dictionary;
    std::unique_ptr<http::CCurlHttpClient> m_http;
    prepare::FileService m_files;
};

}  // namespace app
