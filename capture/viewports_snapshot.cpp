#include "capture/viewports_snapshot.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "common/json_reader.h"
#include "common/json_writer.h"

namespace tessark {

namespace {

// Reads the whole of a regular file of ours of at most `maxBytes`. The host's snapshot sits in a
// directory anyone can write: a FIFO or device planted at the path must neither hang us
// (O_NONBLOCK on open) nor feed us without end (only regular files are read, and only as far as
// their size at open); a link or another user's file must not pass for the application's
// snapshot; and a huge (perhaps sparse) file must not cost its size in memory.
std::optional<PaddedBuffer> readOwnRegularFile(const std::string& path, std::size_t maxBytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_size < 0 ||
      static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    ::close(fd);
    return std::nullopt;
  }
  PaddedBuffer buffer(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  while (got < buffer.capacity()) {
    const ssize_t count = ::read(fd, buffer.data() + got, buffer.capacity() - got);
    if (count > 0) {
      got += static_cast<std::size_t>(count);
    } else if (count == 0) {
      break;  // the file shrank while we read; what arrived is parsed and judged as it is
    } else if (errno != EINTR) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  buffer.setSize(got);
  return buffer;
}

}  // namespace

std::optional<JsonArray> readViewportsSnapshot(const std::string& path) {
  std::optional<PaddedBuffer> bytes = readOwnRegularFile(path, kMaxViewportsSnapshotBytes);
  if (!bytes) return std::nullopt;
  std::optional<JsonValue> parsed = parseJson(*bytes);
  if (!parsed || !parsed->isArray()) return std::nullopt;
  for (const JsonValue& element : *parsed->array()) {
    if (!element.isObject()) return std::nullopt;  // one bad element spoils the whole snapshot
  }
  // Written out, the array can outgrow the file ("/" becomes "\/", say); what counts is the reply.
  const std::optional<std::string> written = writeJson(*parsed);
  if (!written || written->size() > kMaxViewportsSnapshotBytes) return std::nullopt;
  return std::move(*parsed->array());
}

}  // namespace tessark
