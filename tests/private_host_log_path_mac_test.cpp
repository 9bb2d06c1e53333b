// Where the host keeps this user's own log on macOS. Built from host_log/private_host_log_path_mac.cpp
// on every system, so Linux checks it too.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host_log/host_log_location.h"

namespace tessark::host {
namespace {

TEST(PrivateHostLogPathOnMacos, IsInTheUsersLibraryLogsWhateverXdgSays) {
  const struct {
    const char* stateHome;
    const char* home;
    std::optional<std::string> expected;
  } cases[] = {
      {"", "/Users/ana", "/Users/ana/Library/Logs/Tessark/host.log"},
      {"/Users/ana/.local/state", "/Users/ana/", "/Users/ana/Library/Logs/Tessark/host.log"},
      {"/s", "", std::nullopt},
      {"", "relative/home", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("state home \"") + c.stateHome + "\", home \"" + c.home + "\"");
    EXPECT_EQ(privateHostLogPath({kHostLogPath, c.stateHome, c.home}), c.expected);
  }
}

}  // namespace
}  // namespace tessark::host
