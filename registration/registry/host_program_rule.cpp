#include "registration/registry/host_program_rule.h"

#include <string>

#include "registration/registry/host_manifest.h"

namespace tessark::registration {

std::optional<Error> refusalAsHost(std::string_view programName, OperatingSystem system) {
  // On Linux both programs read frames on their standard streams: TessarkExtension is the
  // stand-in for the Safari extension's port, for extensions that keep one open with
  // connectNative. On macOS it is the app-extension program inside TessarkExtension.appex: it
  // hands the process to NSExtensionMain and never reads a frame, so a browser starting it would
  // wait for a reply that never comes.
  if (system != OperatingSystem::MacOS || programName != kExtensionProgramName) return std::nullopt;
  return Error{std::string(kExtensionProgramName) +
               " is the Safari extension's program on macOS and does not answer native messages; "
               "register TessarkNativeHost instead"};
}

}  // namespace tessark::registration
