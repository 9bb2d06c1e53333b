// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>

// Compiles a pattern into a regex_t, which regexec matches against and regfree must release.
typedef off_t regoff_t;
typedef struct {
  int re_magic;
  size_t re_nsub;
  const char* re_endp;
  void* re_g;
} regex_t;
typedef struct {
  // Offsets are half-open: matching "b" in "abc" gives 1 and 2. An unused slot holds -1 in both.
  regoff_t rm_so;
  regoff_t rm_eo;
} regmatch_t;
#define REG_BASIC 0000
#define REG_EXTENDED 0001
#define REG_ICASE 0002
#define REG_NOSUB 0004
#define REG_NEWLINE 0010
#define REG_NOMATCH 1
#define REG_NOTBOL 00001
#define REG_NOTEOL 00002
__TESSARK_BEGIN_DECLS
int regcomp(regex_t*, const char*, int);
size_t regerror(int, const regex_t*, char*, size_t);
int regexec(const regex_t*, const char*, size_t, regmatch_t[], int);
void regfree(regex_t*);
__TESSARK_END_DECLS
