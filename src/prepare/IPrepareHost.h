#pragma once

#include <string>

namespace prepare {

// Request types of the game preparation; the application routes answers by them.
enum RequestType : int {
    kRequestGameParams = 1,
    kRequestChecksumFile = 2,
    kRequestDictionaryArchive = 3,
    kRequestGameFrame = 4,
    kRequestNotice = 5,
};

// What the preparation routines report to. The application object implements it (it owns the game
// parameters, the CDN address and the request submission); the loading window owns the dictionary-ready
// flag. Keeping it abstract lets the routines run and be tested without either.
class IPrepareHost {
public:
    virtual ~IPrepareHost() = default;

    // Stores the flash variables that the game window hands to the movie.
    virtual void SetGameParams(const std::string& flashVars) = 0;
    // Stores the normalised CDN address (it ends with "/"); a running file service takes it as its
    // resource base.
    virtual void SetCdnAddress(const std::string& address) = 0;
    // Submits a GET for `url` whose answer comes back through the completion dispatch with `type`.
    virtual void SubmitRequest(int type, const std::string& url) = 0;
    // The dictionary file in the data directory is current.
    virtual void SetDictionaryReady() = 0;
};

}  // namespace prepare
