// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
// The deployment target as macros, from what the compiler was given (-mmacosx-version-min).
#pragma once
#include <os/availability.h>
#define __MAC_10_15 101500
#define __MAC_11_0 110000
#define __MAC_12_0 120000
#define __MAC_13_0 130000
#define __MAC_14_0 140000
#define __MAC_15_0 150000
#define __MAC_26_0 260000
#define __MAC_OS_X_VERSION_MIN_REQUIRED __ENVIRONMENT_MAC_OS_X_VERSION_MIN_REQUIRED__
#define __MAC_OS_X_VERSION_MAX_ALLOWED __MAC_26_0
