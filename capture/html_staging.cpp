#include "capture/html_staging.h"
// stub
