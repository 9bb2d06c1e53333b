// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>

// Lets a caller wait on several descriptors: it fills fd and events in a pollfd array, and poll
// answers through revents.
#define POLLIN 0x0001
#define POLLPRI 0x0002
#define POLLOUT 0x0004
#define POLLRDNORM 0x0040
#define POLLWRNORM POLLOUT
#define POLLERR 0x0008
#define POLLHUP 0x0010
#define POLLNVAL 0x0020
typedef unsigned int nfds_t;
struct pollfd {
  int fd;
  short events;
  short revents;
};
__TESSARK_BEGIN_DECLS
int poll(struct pollfd*, nfds_t, int);
__TESSARK_END_DECLS
