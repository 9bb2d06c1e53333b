#include "posix/directories.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix/file_trust.h"

namespace tessark {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool isTrustedOwner(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

// A link made by root or by us, in a folder of root's or ours that nobody else can write (or
// only into, as in a sticky /tmp, where nobody else can replace our entries): it says what its
// maker meant, and nobody else can swap it between this look and the open that follows it.
bool mayFollowLink(int parent, const std::string& name) {
  struct stat folder {};
  struct stat link {};
  if (::fstat(parent, &folder) != 0 || ::fstatat(parent, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISLNK(link.st_mode) || !isTrustedOwner(link.st_uid) || !isTrustedOwner(folder.st_uid)) return false;
  return !othersMayWrite(folder.st_mode) || (folder.st_mode & S_ISVTX) != 0;
}

UniqueFd openComponent(int parent, const std::string& name, bool last) {
  UniqueFd directory(::openat(parent, name.c_str(), kDirectoryFlags | O_NOFOLLOW));
  if (!directory.valid() && errno == ENOENT) {
    ::mkdirat(parent, name.c_str(), 0700);  // whatever stands there afterwards is opened as above
    directory = UniqueFd(::openat(parent, name.c_str(), kDirectoryFlags | O_NOFOLLOW));
  }
  if (directory.valid() || last || (errno != ELOOP && errno != ENOTDIR)) return directory;
  const int refusal = errno;
  if (!mayFollowLink(parent, name)) {
    errno = refusal;
    return directory;
  }
  return UniqueFd(::openat(parent, name.c_str(), kDirectoryFlags));
}

}  // namespace

UniqueFd openPrivateDirectories(const std::string& path) {
  if (path.empty() || path.front() != '/') {
    errno = EINVAL;
    return UniqueFd();
  }
  UniqueFd directory(::open("/", kDirectoryFlags));
  std::size_t start = 1;
  while (directory.valid() && start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    const bool last = path.find_first_not_of('/', end) == std::string::npos;
    directory = openComponent(directory.get(), name, last);
  }
  return directory;
}

}  // namespace tessark
