// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>
#include <sys/time.h>

// Reads and sets per-process resource limits, and reports time and memory used by the process or
// its waited-for children.
#define RLIMIT_CPU 0
#define RLIMIT_FSIZE 1
#define RLIMIT_DATA 2
#define RLIMIT_STACK 3
#define RLIMIT_CORE 4
#define RLIMIT_AS 5
#define RLIMIT_RSS RLIMIT_AS
#define RLIMIT_MEMLOCK 6
#define RLIMIT_NPROC 7
#define RLIMIT_NOFILE 8
// Gives 2^63 - 1, the largest signed 64-bit value.
#define RLIM_INFINITY (((rlim_t)1 << 63) - 1)
#define RUSAGE_SELF 0
#define RUSAGE_CHILDREN -1

struct rlimit {
  rlim_t rlim_cur;
  rlim_t rlim_max;
};
struct rusage {
  struct timeval ru_utime;
  struct timeval ru_stime;
  // On Darwin ru_maxrss is in bytes, not the kilobytes Linux uses.
  long ru_maxrss, ru_ixrss, ru_idrss, ru_isrss, ru_minflt, ru_majflt, ru_nswap, ru_inblock, ru_oublock,
      ru_msgsnd, ru_msgrcv, ru_nsignals, ru_nvcsw, ru_nivcsw;
};
__TESSARK_BEGIN_DECLS
int getrlimit(int, struct rlimit*);
int setrlimit(int, const struct rlimit*);
int getrusage(int, struct rusage*);
__TESSARK_END_DECLS
