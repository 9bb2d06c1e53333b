/*
 * Checks which directory temporaryDirectory() picks for given values of TMPDIR and
 * XDG_RUNTIME_DIR. A table covers values, modes and ownership, and a separate test covers a path
 * that is not a directory. Both tests change the environment of the test process itself, so each
 * sets the variables before making the call.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/temporary_directory.h"
#include "tests/support/temp_dir.h"

namespace tessark {
namespace {

// An empty optional removes the variable, which is not the same as setting it to an empty string.
void setOrUnset(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

struct TemporaryDirectoryCase {
  const char* name;
  std::optional<std::string> tmpdir;
  std::optional<std::string> runtimeDirectory;  // "<private>" stands for a fresh directory of ours
  // Applied to the fresh directory in every row, even where XDG_RUNTIME_DIR doesn't name it.
  mode_t runtimeMode;
  bool runtimeOwnedBySomeoneElse;
  std::string expected;  // "<private>" as above
};

// Without $TMPDIR, the shared /tmp is taken only when the session has no private runtime
// directory: in /tmp any other user could have made our staging directory theirs first.
TEST(TemporaryDirectory, PrefersTmpdirThenAPrivateRuntimeDirectoryThenTmp) {
  // The first row also expects the trailing slash to go: "/var/tmp/" gives "/var/tmp". Among the
  // modes, 0755 passes because others can only read, while write permission for the group (0770)
  // or for everyone (0777) rules the directory out.
  const TemporaryDirectoryCase cases[] = {
      {"absolute TMPDIR wins", "/var/tmp/", "<private>", 0700, false, "/var/tmp"},
      {"no TMPDIR: the runtime directory", std::nullopt, "<private>", 0700, false, "<private>"},
      {"relative TMPDIR is passed over", "tmp", "<private>", 0700, false, "<private>"},
      {"readable by others is still private", std::nullopt, "<private>", 0755, false, "<private>"},
      {"nothing set", std::nullopt, std::nullopt, 0700, false, "/tmp"},
      {"relative runtime directory", std::nullopt, "run/user", 0700, false, "/tmp"},
      {"missing runtime directory", std::nullopt, "/nonexistent/run/user/1000", 0700, false, "/tmp"},
      {"world-writable runtime directory", std::nullopt, "<private>", 0777, false, "/tmp"},
      {"group-writable runtime directory", std::nullopt, "<private>", 0770, false, "/tmp"},
      {"someone else's runtime directory", std::nullopt, "<private>", 0700, true, "/tmp"},
  };
  const char* original = std::getenv("TMPDIR");
  // Copied into a string because the setenv calls below may invalidate the pointer getenv
  // returned.
  const std::optional<std::string> originalTmpdir = original ? std::optional<std::string>(original) : std::nullopt;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    setOrUnset("TMPDIR", originalTmpdir);  // the test's own directories go where they always do
    if (c.runtimeOwnedBySomeoneElse && ::geteuid() != 0) {
      std::cout << "skipped (needs root to give a directory away): " << c.name << "\n";
      continue;
    }
    test::TempDir runtime;
    // An explicit chmod gives the exact mode, whatever the umask is.
    ASSERT_EQ(::chmod(runtime.path().c_str(), c.runtimeMode), 0);
    if (c.runtimeOwnedBySomeoneElse) {
      // This row runs only as root, so any id but 0 makes the directory someone else's.
      ASSERT_EQ(::chown(runtime.path().c_str(), 65534, 65534), 0);
    }
    // Input and expectation go through the same lookup, so "<private>" means this row's directory
    // in both.
    const auto resolve = [&](const std::string& text) { return text == "<private>" ? runtime.path() : text; };
    setOrUnset("TMPDIR", c.tmpdir);
    setOrUnset("XDG_RUNTIME_DIR", c.runtimeDirectory ? std::optional(resolve(*c.runtimeDirectory)) : std::nullopt);
    EXPECT_EQ(temporaryDirectory(), resolve(c.expected));
  }
  setOrUnset("TMPDIR", originalTmpdir);
}

// The path is absolute, exists and is ours, so being a plain file is what rules it out.
TEST(TemporaryDirectory, APlainFileAsRuntimeDirectoryIsPassedOver) {
  test::TempDir dir;
  test::writeFile(dir.file("file"), "");
  ::unsetenv("TMPDIR");
  ::setenv("XDG_RUNTIME_DIR", dir.file("file").c_str(), 1);
  EXPECT_EQ(temporaryDirectory(), "/tmp");
}

}  // namespace
}  // namespace tessark
