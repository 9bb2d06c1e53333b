#include "platform/random_uuid.h"
// stub
