// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>

struct group {
  char* gr_name;
  char* gr_passwd;
  gid_t gr_gid;
  char** gr_mem;
};
__TESSARK_BEGIN_DECLS
struct group* getgrgid(gid_t);
struct group* getgrnam(const char*);
__TESSARK_END_DECLS
