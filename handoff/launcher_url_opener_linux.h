#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "handoff/launcher_spawn_linux.h"
#include "handoff/url_opener.h"

namespace tessark::launch {

// Linux's opener: each open gets a tessark-url-launcher of its own, started by `start`
// (startLauncher, or a stand-in in tests).
class LauncherUrlOpener final : public UrlOpener {
public:
  using Starter = std::function<Result<LauncherProcess>()>;
  explicit LauncherUrlOpener(Starter start = startLauncher) : start_(std::move(start)) {}

  // Starts the launcher now, so its start-up and its loading of GIO overlap the caller's own
  // work. Its start is the capture's one attempt: a failure is kept for open() to report, since
  // trying again at once would only fail the same way, twice as slowly.
  void prepare() override;

  void open(const std::string& url, const OpenConfiguration& configuration, OpenCompletion completion) override;

private:
  Result<LauncherProcess> takePreparedOrStart();

  Starter start_;
  std::mutex mutex_;
  std::optional<Result<LauncherProcess>> prepared_;
};

}  // namespace tessark::launch
