#pragma once

// Which of our programs may serve browsers as a native-messaging host on this system. The rule of
// each system sits in its own source (host_program_rule_<system>.cpp), chosen by the build.

#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"

namespace tessark::registration {

// Why the program named `programName` (TessarkNativeHost or TessarkExtension) cannot be a
// browser's native-messaging host here, in one sentence; absent when it can.
std::optional<Error> refusalAsHost(std::string_view programName);

}  // namespace tessark::registration
