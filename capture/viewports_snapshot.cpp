#include "capture/viewports_snapshot.h"
// stub
