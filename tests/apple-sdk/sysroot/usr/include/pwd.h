// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>

// Looks up account records by name or uid; the plain calls return storage a later call may
// overwrite, while the _r forms use the caller's buffer.
struct passwd {
  char* pw_name;
  char* pw_passwd;
  uid_t pw_uid;
  gid_t pw_gid;
  time_t pw_change;
  char* pw_class;
  char* pw_gecos;
  char* pw_dir;
  char* pw_shell;
  time_t pw_expire;
};
__TESSARK_BEGIN_DECLS
struct passwd* getpwnam(const char*);
struct passwd* getpwuid(uid_t);
int getpwnam_r(const char*, struct passwd*, char*, size_t, struct passwd**);
int getpwuid_r(uid_t, struct passwd*, char*, size_t, struct passwd**);
__TESSARK_END_DECLS
