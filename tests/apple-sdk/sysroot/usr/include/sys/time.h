// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>
#include <time.h>

__TESSARK_BEGIN_DECLS
int gettimeofday(struct timeval*, void*);
int utimes(const char*, const struct timeval[2]);
__TESSARK_END_DECLS
