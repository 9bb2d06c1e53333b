#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

namespace tessark {

// An open descriptor that is closed when its owner goes away.
class UniqueFd {
public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { static_cast<void>(close()); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Closes now and says whether the close worked: some file systems only report a failed write
  // there. Closing an empty one succeeds.
  bool close();

private:
  int fd_ = -1;
};

// Waits, however long it takes, until `fd` can be read from (`forWriting` false) or written to
// without blocking, or has hung up or failed; the next read or write then tells which. For
// descriptors that someone else put in non-blocking mode, such as the pipes a browser hands over.
void waitUntilReady(int fd, bool forWriting);

// Writes all of `bytes`, carrying on after short writes and interruptions, and waiting whenever a
// non-blocking descriptor is full. False on a failure,
// with errno saying why (EIO when the system wrote nothing and gave no reason).
bool writeAll(int fd, std::string_view bytes);

// Reads into `into` until `count` bytes arrived or the input ended, carrying on after short reads
// and interruptions, and waiting whenever a non-blocking descriptor is empty for now. Returns how
// many bytes arrived (fewer than `count` only at the end of input), or -1 with errno saying why.
ssize_t readUpTo(int fd, char* into, std::size_t count);

// Appends what `fd` holds, up to its end, to `text`. False on a failure, with errno saying why:
// EFBIG as soon as `text` would grow beyond `maxBytes`, which keeps a huge or endless file from
// costing its size in memory.
bool readToEnd(int fd, std::string& text, std::size_t maxBytes);

}  // namespace tessark
