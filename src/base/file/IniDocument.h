#pragma once

// The settings document: SimpleIni over 8-bit text kept as UTF-8 bytes. No character conversion is
// needed, so the header is used without its UTF conversion library, and with its templates' bodies
// (SI_IMPLEMENTATION): they are built into the program instead of coming from the shared libsimpleini,
// which players do not have.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
