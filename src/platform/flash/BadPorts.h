#pragma once

namespace platform::flash {

// Whether the web refuses HTTP to `port` (the Fetch standard's "bad port" list: mail, shell, printer,
// chat and other services that a request could be made to speak to). A movie's HTTP is refused there
// too, whatever host it names.
bool IsPortTheWebRefuses(int port);

}  // namespace platform::flash
