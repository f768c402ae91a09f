#pragma once

#include <string>
#include <vector>

#include "prepare/IPrepareHost.h"

namespace testing_support {

// Records what the preparation routines report, one line per call, in order.
class CRecordingHost : public prepare::IPrepareHost {
public:
    void SetGameParams(const std::string& flashVars) override { calls.push_back("params " + flashVars); }
    void SetCdnAddress(const std::string& address) override { calls.push_back("cdn " + address); }
    void SubmitRequest(int type, const std::string& url) override {
        calls.push_back("request " + std::to_string(type) + " " + url);
    }
    void SetDictionaryReady() override { calls.push_back("dictionary ready"); }

    std::vector<std::string> calls;
};

}  // namespace testing_support
