#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessark::test {

// The host's log as one test sees it: the file a host run with this process's environment
// writes (see hostLogLocation). Other hosts (a browser's, an installed one) may append to it
// while a test runs: a test looks only at what was appended
// since it began, and of the hand-off entries only at those whose URL carries its own marker.
// A word no other run uses, for a test to put in its page addresses: letters, digits and
// hyphens only, which the capture URL carries as they are.
std::string uniqueMarker();

class HostLogWatch {
public:
  HostLogWatch() { restart(); }

  // Looks only at what is appended from now on.
  void restart();

  // The messages appended since restart() that belong to this test's requests, each without
  // its timestamp and separator: a "handing off" entry only when it contains `marker` (with an
  // empty marker, none), and a failed staging or open only beside a hand-off of ours.
  std::vector<std::string> messages(std::string_view marker = {}) const;

  // Why the host can't write a log for this user, if it can't: the shared file is another
  // user's (root's, say) and no home folder is known for a private one, so there is nothing to see.
  static std::optional<std::string> whyNotOurs();

private:
  std::string path_;  // where the host logged when the watch (re)started; empty: nowhere
  std::size_t sizeBefore_ = 0;
};

}  // namespace tessark::test
