#include "host/host_log.h"
// stub
