// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>

#define DT_UNKNOWN 0
#define DT_FIFO 1
#define DT_CHR 2
#define DT_DIR 4
#define DT_BLK 6
#define DT_REG 8
#define DT_LNK 10
#define DT_SOCK 12
#define DT_WHT 14
// d_type can be DT_UNKNOWN on some file systems, and the caller then has to ask lstat.
struct dirent {
  ino_t d_ino;
  uint64_t d_seekoff;
  uint16_t d_reclen;
  uint16_t d_namlen;
  uint8_t d_type;
  char d_name[1024];
};
typedef struct __tessark_dir DIR;
__TESSARK_BEGIN_DECLS
int closedir(DIR*);
int dirfd(DIR*);
DIR* fdopendir(int) __TESSARK_INODE64(fdopendir);
DIR* opendir(const char*) __TESSARK_INODE64(opendir);
// Null means either the end or an error, so set errno to 0 before the call to tell them apart.
struct dirent* readdir(DIR*) __TESSARK_INODE64(readdir);
void rewinddir(DIR*) __TESSARK_INODE64(rewinddir);
__TESSARK_END_DECLS
