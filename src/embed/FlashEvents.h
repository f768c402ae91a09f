#pragma once

#include <string>

namespace embed {

// The events of a window's Flash controls, told apart by control id. A window that hosts a Flash
// control implements this; the control calls it on the user-interface thread, in the order the movie
// made the calls.
class IFlashEventSink {
public:
    virtual ~IFlashEventSink() = default;
    // The movie's ExternalInterface call as the control's invoke XML.
    virtual void OnFlashCall(int /*controlId*/, const std::string& /*request*/) {}
    // The movie's fscommand.
    virtual void OnFSCommand(int /*controlId*/, const std::string& /*command*/, const std::string& /*args*/) {
    }
    // The control's player ended for good (its process died, or it gave up on the movie); `cause` is for
    // the log. The control shows and plays nothing more: the window may destroy it here.
    virtual void OnFlashCrash(int /*controlId*/, const std::string& /*cause*/) {}
};

}  // namespace embed
