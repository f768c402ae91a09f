#pragma once

#include <string>

namespace app {

// Submits a GET whose answer comes back through the HTTP client's completion dispatch, routed by `type`.
// The application implements it.
class IRequestSubmitter {
public:
    virtual ~IRequestSubmitter() = default;
    virtual void SubmitRequest(int type, const std::string& url) = 0;
};

}  // namespace app
