// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
// The process's environment, which Darwin's <unistd.h> does not declare as environ.
#pragma once
#include <_tessark_sdk.h>
__TESSARK_BEGIN_DECLS
char*** _NSGetEnviron(void);
char*** _NSGetArgv(void);
int* _NSGetArgc(void);
__TESSARK_END_DECLS
