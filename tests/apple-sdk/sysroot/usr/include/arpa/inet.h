// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
// Internet address conversions as POSIX states them.
#pragma once
#include <_tessark_sdk.h>
#include <sys/socket.h>

__TESSARK_BEGIN_DECLS
const char* inet_ntop(int, const void*, char*, socklen_t);
int inet_pton(int, const char*, void*);
__TESSARK_END_DECLS
