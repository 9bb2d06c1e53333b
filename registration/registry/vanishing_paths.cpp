#include "registration/registry/vanishing_paths.h"

#include <string>

namespace tessark::registration {

namespace {

bool hasComponent(std::string_view path, std::string_view component) {
  const std::string inside = "/" + std::string(component) + "/";
  return path.find(inside) != std::string_view::npos;
}

}  // namespace

std::optional<Error> whyProgramPathVanishes(std::string_view path, OperatingSystem system) {
  if (system != OperatingSystem::MacOS) return std::nullopt;
  // Gatekeeper runs a downloaded application opened where it lies from a read-only copy under
  // a random folder (App Translocation), which is gone once the application quits or the user
  // logs out.
  if (hasComponent(path, "AppTranslocation")) {
    return Error{
        "is in a translocated copy of the application (AppTranslocation), which macOS removes when the "
        "application quits or the user logs out"};
  }
  // Disk images and other removable volumes are mounted under /Volumes; the start-up disk shows
  // there only as a link to /, which resolved paths never go through.
  if (path.starts_with("/Volumes/")) {
    return Error{"is on a mounted volume such as a disk image (/Volumes), which is gone once it is ejected"};
  }
  return std::nullopt;
}

}  // namespace tessark::registration
