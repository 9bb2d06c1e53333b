#include "registration/registry/host_program_rule.h"

namespace tessark::registration {

// Both programs read frames on their standard streams here: TessarkExtension is the stand-in for
// the Safari extension's port, for extensions that keep one open with connectNative.
std::optional<Error> refusalAsHost(std::string_view) { return std::nullopt; }

}  // namespace tessark::registration
