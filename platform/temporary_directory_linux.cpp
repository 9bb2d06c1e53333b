#include "platform/temporary_directory.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "posix/accounts.h"
#include "posix/file_trust.h"

namespace tessark {

namespace {

// The session's runtime directory is private to the user when it is what it should be; anything
// else (a directory another user owns or may write into) would put our files back within their
// reach, and is passed over.
bool isPrivateDirectoryOfOurs(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && whyNotOurs(info, FileKind::Directory, Owners::Me) == Untrusted::Nothing;
}

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string homeOfThisProcess() {
  if (const char* home = std::getenv("HOME"); isAbsolute(home)) return home;
  const std::optional<Account> account = accountOf(::geteuid());
  return account && isAbsolute(account->home.c_str()) ? account->home : std::string();
}

}  // namespace

std::string temporaryDirectory() {
  // As the platform's own reader does off Apple systems: only an absolute $TMPDIR is trusted.
  // Without one, the shared /tmp comes last: there, any other user can take our names first.
  const char* fromEnvironment = std::getenv("TMPDIR");
  const char* runtimeDirectory = std::getenv("XDG_RUNTIME_DIR");
  std::string directory = isAbsolute(fromEnvironment) ? fromEnvironment
                          : isAbsolute(runtimeDirectory) && isPrivateDirectoryOfOurs(runtimeDirectory)
                              ? runtimeDirectory
                              : "/tmp";
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

// As the XDG base directory rules place a user's cache; the folders are made private to the user
// when first used.
std::string privateTemporaryDirectory() {
  if (const char* cacheHome = std::getenv("XDG_CACHE_HOME"); isAbsolute(cacheHome)) {
    return std::string(cacheHome) + "/tessark";
  }
  const std::string home = homeOfThisProcess();
  return home.empty() ? std::string() : home + "/.cache/tessark";
}

}  // namespace tessark
