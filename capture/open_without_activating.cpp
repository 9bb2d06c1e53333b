#include "capture/open_without_activating.h"
// stub
