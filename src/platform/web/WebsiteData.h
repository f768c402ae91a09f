#pragma once

#include "platform/sys/WebDataFolders.h"

typedef struct _WebKitWebContext WebKitWebContext;

namespace platform::web {

// Where the program's web views keep what they keep between runs: the pages' cookies, local storage and
// other website data under "<data>/pages" with their cache under "<cache>/pages", the Flash controls'
// (the movies' saved data lives in their local storage) under ".../flash". Call once at start-up,
// before the first web view is made; programs that never call it keep nothing between runs.
void SetWebDataFolders(const platform::sys::WebDataFolders& folders);

// The web context of the pages the program shows (its web areas), made on first use.
WebKitWebContext* PageContext();

// A new web context whose website data and cache live in the subfolder `kind` of the folders above
// (nothing kept when none are set). The caller owns it.
WebKitWebContext* NewWebContext(const char* kind);

// Cleans the web cache: removes the cached copies of web resources, on disk and in memory, of the pages
// and of every other context made by NewWebContext that is still alive (the Flash controls'). Cookies,
// local storage and the movies' saved data stay. Runs in the background; entries in use may stay;
// nothing is reported.
void ClearWebsiteData();

}  // namespace platform::web
