// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>
typedef int jmp_buf[48];
__TESSARK_BEGIN_DECLS
int setjmp(jmp_buf);
void longjmp(jmp_buf, int) __attribute__((__noreturn__));
__TESSARK_END_DECLS
