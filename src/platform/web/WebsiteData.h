#pragma once

namespace platform::web {

// Removes what the program's web views keep of the web sites they showed (cache, cookies, storage),
// those of the pages and those of the Flash controls alike. Runs in the background; entries in use may
// stay. Nothing is reported.
void ClearWebsiteData();

}  // namespace platform::web
