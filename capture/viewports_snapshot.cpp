#include "capture/viewports_snapshot.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "common/json_reader.h"

namespace tessark {

namespace {

// Reads the whole of a regular file. The snapshot sits in a directory anyone can write, so a
// FIFO or device planted at the path must neither hang us (O_NONBLOCK on open) nor feed us
// without end (only regular files are read, and only as far as their size at open).
std::optional<PaddedBuffer> readRegularFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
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
  std::optional<PaddedBuffer> bytes = readRegularFile(path);
  if (!bytes) return std::nullopt;
  std::optional<JsonValue> parsed = parseJson(*bytes);
  if (!parsed || !parsed->isArray()) return std::nullopt;
  for (const JsonValue& element : *parsed->array()) {
    if (!element.isObject()) return std::nullopt;  // one bad element spoils the whole snapshot
  }
  return std::move(*parsed->array());
}

}  // namespace tessark
