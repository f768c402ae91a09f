#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace prepare {

// Receives the answers of the game preparation's requests (types 1 to 5); the loading window implements it.
class IPrepareAnswerSink {
public:
    virtual ~IPrepareAnswerSink() = default;
    virtual void OnPrepareResponse(int type, bool ok, const uint8_t* body, size_t length,
                                   const std::string& url) = 0;
};

}  // namespace prepare
