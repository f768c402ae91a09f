#pragma once

// The settings document: SimpleIni over 8-bit text kept as UTF-8 bytes. No character conversion is
// needed, so the header is used without its UTF conversion library.
#define SI_NO_CONVERSION
#include <SimpleIni.h>
