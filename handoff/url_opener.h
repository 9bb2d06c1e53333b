#pragma once

#include <string>

#include "handoff/open_completion.h"

namespace tessark {

struct OpenConfiguration {
  // Whether the receiving application may come to the front. The platform default is true;
  // the capture hand-off always turns it off.
  bool activates = true;
  // Whether a failure that comes only after the caller stopped waiting (or exited) is written to
  // the host's log file, as the host's own lines are. The host wants it; the extension has no
  // such file.
  bool lateFailuresToHostLog = false;
  // The page staged for this URL alone, if any. When the open fails after the caller stopped
  // waiting, nobody will read it, and the caller can no longer remove it as it does a failure it
  // takes: an opener whose work outlives the caller removes it then.
  std::string stagedFile{};
};

// The system service that hands a URL to the application registered for its scheme.
class UrlOpener {
public:
  virtual ~UrlOpener() = default;

  // Says an open() is about to follow, so an opener with slow set-up can start it while the
  // caller still prepares the URL. Optional: an open() without it works the same.
  virtual void prepare() {}

  // Returns without waiting for the application. `completion` is called exactly once, whether
  // the open worked or not: normally later, on a thread of the opener's, possibly after the
  // caller stopped waiting; an opener that cannot start such a thread calls it before open()
  // returns.
  virtual void open(const std::string& url, const OpenConfiguration& configuration, OpenCompletion completion) = 0;
};

// The desktop's opener. On Linux it hands the URL to tessark-url-launcher, a helper in a session
// of its own that asks GIO for the scheme's handler as the desktop does, so a launch still
// pending when the caller exits carries on without it.
UrlOpener& systemUrlOpener();

}  // namespace tessark
