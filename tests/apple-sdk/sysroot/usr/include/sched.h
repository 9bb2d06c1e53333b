// TEST DECLARATIONS ONLY - NOT APPLE'S SDK: see _tessark_sdk.h.
#pragma once
#include <_tessark_sdk.h>

struct sched_param {
  int sched_priority;
  char __opaque[4];
};
__TESSARK_BEGIN_DECLS
int sched_yield(void);
int sched_get_priority_min(int);
int sched_get_priority_max(int);
__TESSARK_END_DECLS
