// TEST DECLARATIONS ONLY, standing where Apple's header is on a Mac: see apple_sdk_declarations.h.
#include "../../apple_sdk_declarations.h"
