#include "platform/unnamed_file.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tessark {

UnnamedFile openUnnamedFile(int directory, mode_t mode) {
  // Without O_EXCL, so that the file may be linked in afterwards.
  const int fd = ::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0) return {UnnamedFile::Status::Opened, fd, 0};
  // How a kernel or file system without O_TMPFILE answers: an old kernel takes the flag for
  // O_DIRECTORY and refuses to open a directory for writing.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return {UnnamedFile::Status::NotOffered, -1, errno};
  return {UnnamedFile::Status::Failed, -1, errno};
}

bool linkUnnamedFile(int file, int directory, const std::string& name) {
  // Through /proc any user may link the file in; AT_EMPTY_PATH needs no /proc, but before
  // Linux 6.10 only a process with CAP_DAC_READ_SEARCH may use it.
  const std::string self = "/proc/self/fd/" + std::to_string(file);
  if (::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  return ::linkat(file, "", directory, name.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace tessark
