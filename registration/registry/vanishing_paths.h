#pragma once

// Places on macOS from which a program is gone later, so that a manifest naming a program there
// leaves browsers a host that is not there. Pure: only the path and the system decide.

#include <optional>
#include <string_view>

#include "common/error.h"
#include "registration/registry/browsers.h"

namespace tessark::registration {

// Why a program at `path` (absolute) will not stay there on `system`, in words that follow the
// program's path ("/Volumes/Tessark/... is on a mounted disk image ..."); absent when it stays.
std::optional<Error> whyProgramPathVanishes(std::string_view path, OperatingSystem system);

}  // namespace tessark::registration
