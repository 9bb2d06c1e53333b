#include "host/native_host.h"

namespace tessark::host {

int runNativeHost() { return 1; }

}  // namespace tessark::host
