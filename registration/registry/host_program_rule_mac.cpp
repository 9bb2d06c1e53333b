#include "registration/registry/host_program_rule.h"

#include "registration/registry/host_manifest.h"

namespace tessark::registration {

// On macOS TessarkExtension is the app-extension program inside TessarkExtension.appex: it hands
// the process to NSExtensionMain and never reads a frame, so a browser starting it would wait for
// a reply that never comes.
std::optional<Error> refusalAsHost(std::string_view programName) {
  if (programName != kExtensionProgramName) return std::nullopt;
  return Error{std::string(kExtensionProgramName) +
               " is the Safari extension's program on macOS and does not answer native messages; "
               "register TessarkNativeHost instead"};
}

}  // namespace tessark::registration
