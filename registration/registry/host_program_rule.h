#pragma once

// Which of our programs may serve browsers as a native-messaging host on each system.

#include <optional>
#include <string_view>

#include "common/error.h"
#include "registration/registry/browsers.h"

namespace tessark::registration {

// Why the program named `programName` (TessarkNativeHost or TessarkExtension) cannot be a
// browser's native-messaging host on `system`, in one sentence; absent when it can.
std::optional<Error> refusalAsHost(std::string_view programName, OperatingSystem system);

}  // namespace tessark::registration
