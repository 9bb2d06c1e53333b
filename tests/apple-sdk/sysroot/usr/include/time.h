// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>
#include <xlocale.h>

#define CLOCKS_PER_SEC 1000000
#define TIME_UTC 1
#define CLOCK_REALTIME 0
// The value for each clock is passed as the clockid_t of clock_gettime, clock_getres or
// clock_gettime_nsec_np. The numbers are sparse, so a new clock can't be given the next number in
// line.
#define CLOCK_MONOTONIC_RAW 4
#define CLOCK_MONOTONIC 6
#define CLOCK_UPTIME_RAW 8
#define CLOCK_PROCESS_CPUTIME_ID 12
#define CLOCK_THREAD_CPUTIME_ID 16

__TESSARK_BEGIN_DECLS
struct tm {
  // tm_year counts from 1900 and tm_mon from 0, so March 2024 is tm_year 124 and tm_mon 2.
  int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
  long tm_gmtoff;
  char* tm_zone;
};
char* asctime(const struct tm*);
clock_t clock(void);
char* ctime(const time_t*);
double difftime(time_t, time_t);
struct tm* gmtime(const time_t*);
// The _r forms fill the caller's struct; gmtime and localtime return shared storage that a later
// call may overwrite.
struct tm* gmtime_r(const time_t*, struct tm*);
struct tm* localtime(const time_t*);
struct tm* localtime_r(const time_t*, struct tm*);
time_t mktime(struct tm*);
time_t timegm(struct tm*);
size_t strftime(char*, size_t, const char*, const struct tm*);
size_t strftime_l(char*, size_t, const char*, const struct tm*, locale_t);
char* strptime(const char*, const char*, struct tm*);
time_t time(time_t*);
int timespec_get(struct timespec*, int);
int nanosleep(const struct timespec*, struct timespec*);
int clock_gettime(clockid_t, struct timespec*);
int clock_getres(clockid_t, struct timespec*);
uint64_t clock_gettime_nsec_np(clockid_t);
void tzset(void);
__TESSARK_END_DECLS
