#include "capture/viewports_snapshot.h"

#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "common/json_reader.h"
#include "common/json_writer.h"
#include "posix/file_descriptor.h"
#include "posix/file_trust.h"

namespace tessark {

namespace {

// Reads the whole of a regular file of ours of at most `maxBytes`. The host's snapshot sits in a
// directory anyone can write: a FIFO or device planted at the path must neither hang us
// (O_NONBLOCK on open) nor feed us without end (only regular files are read, and only as far as
// their size at open); a link or another user's file must not pass for the application's
// snapshot; and a huge (perhaps sparse) file must not cost its size in memory. Who else may write
// it is the application's to decide, with its own umask: a group-writable snapshot has always
// been read, and the presets it holds only go back to the extension that asked.
bool isOursWhoeverElseMayWrite(Untrusted why) { return why == Untrusted::Nothing || why == Untrusted::OthersMayWrite; }

std::optional<PaddedBuffer> readOwnRegularFile(const std::string& path, std::size_t maxBytes) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0 ||
      !isOursWhoeverElseMayWrite(whyNotOurs(info, FileKind::RegularFile, Owners::Me)) || info.st_size < 0 ||
      static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    return std::nullopt;
  }
  PaddedBuffer buffer(static_cast<std::size_t>(info.st_size));
  // Fewer bytes than the size when the file shrank while we read: what arrived is parsed and
  // judged as it is.
  const ssize_t got = readUpTo(fd.get(), buffer.data(), buffer.capacity());
  if (got < 0) return std::nullopt;
  buffer.setSize(static_cast<std::size_t>(got));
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
