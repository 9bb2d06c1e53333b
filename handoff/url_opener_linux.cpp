#include "handoff/launcher_url_opener_linux.h"

#include <utility>

#include "handoff/launcher_reaping_linux.h"
#include "handoff/open_carrier_linux.h"

namespace tessark {

namespace launch {

void LauncherUrlOpener::prepare() {
  reapEndedLaunchers();
  std::lock_guard lock(mutex_);
  // A launcher prepared for a capture that never opened is still good for this one; a failed
  // start is this capture's own to make, not one kept from a capture that gave up before opening.
  if (!prepared_ || !prepared_->ok()) prepared_.emplace(start_());
}

void LauncherUrlOpener::open(const std::string& url, const OpenConfiguration& configuration,
                             OpenCompletion completion) {
  reapEndedLaunchers();
  Result<LauncherProcess> launcher = takePreparedOrStart();
  if (!launcher) {
    completion({std::move(launcher).takeError().text});
    return;
  }
  carryOpen(std::move(*launcher), url, configuration, std::move(completion));
}

Result<LauncherProcess> LauncherUrlOpener::takePreparedOrStart() {
  {
    std::lock_guard lock(mutex_);
    if (prepared_) {
      Result<LauncherProcess> launcher = std::move(*prepared_);
      prepared_.reset();
      return launcher;
    }
  }
  return start_();
}

}  // namespace launch

UrlOpener& systemUrlOpener() {
  // Never destroyed, so it stays usable for as long as any thread of the process runs.
  static launch::LauncherUrlOpener* const opener = new launch::LauncherUrlOpener;
  return *opener;
}

}  // namespace tessark
