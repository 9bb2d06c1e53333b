#include "platform/url_opener.h"
// stub
