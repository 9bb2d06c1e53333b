#pragma once

#include <functional>
#include <string>

namespace tessark {

struct OpenConfiguration {
  // Whether the receiving application may come to the front. The platform default is true;
  // the capture hand-off always turns it off.
  bool activates = true;
};

// The system service that hands a URL to the application registered for its scheme.
class UrlOpener {
public:
  virtual ~UrlOpener() = default;

  // Returns without waiting for the application. `completion` runs exactly once, whether the
  // open worked or not: normally later, on a thread of the opener's, possibly after the caller
  // stopped waiting; an opener that cannot start such a thread runs it before open() returns.
  virtual void open(const std::string& url, const OpenConfiguration& configuration,
                    std::function<void()> completion) = 0;
};

// The desktop's opener (GIO on Linux): resolves the scheme's handler as the desktop does.
UrlOpener& systemUrlOpener();

}  // namespace tessark
