#include "host/framing.h"
// stub
