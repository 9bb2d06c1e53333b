// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
// dyld(3): the running program's path. Fills buf and returns 0, or returns -1 and sets *bufsize
// to the size needed.
#pragma once
#include <_tessark_sdk.h>
__TESSARK_BEGIN_DECLS
int _NSGetExecutablePath(char* buf, uint32_t* bufsize);
__TESSARK_END_DECLS
