#include "capture/capture_url.h"
// stub
