#include "capture/capture_handler.h"
// stub
