// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
// The sockets interface as POSIX states it (GoogleTest streams its results to a socket when asked).
#pragma once
#include <_tessark_sdk.h>

typedef unsigned char sa_family_t;
struct sockaddr {
  unsigned char sa_len;
  sa_family_t sa_family;
  char sa_data[14];
};
#define AF_UNSPEC 0
#define AF_UNIX 1
#define AF_INET 2
#define AF_INET6 30
#define SOCK_STREAM 1
#define SOCK_DGRAM 2

__TESSARK_BEGIN_DECLS
int socket(int, int, int);
int connect(int, const struct sockaddr*, socklen_t);
ssize_t send(int, const void*, size_t, int);
ssize_t recv(int, void*, size_t, int);
int shutdown(int, int);
__TESSARK_END_DECLS
