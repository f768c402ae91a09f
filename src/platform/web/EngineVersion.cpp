/*
 * Joins the version numbers of the WebKitGTK library loaded at run time, not those compiled
 * against.
 */
#include "platform/web/EngineVersion.h"

#include <webkit2/webkit2.h>

namespace platform::web {

std::string EngineVersionText() {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
           "." + std::to_string(webkit_get_micro_version());
}

}  // namespace platform::web
