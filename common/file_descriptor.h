#pragma once

#include <string_view>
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

// Writes all of `bytes`, carrying on after short writes and interruptions. False on a failure,
// with errno saying why (EIO when the system wrote nothing and gave no reason).
bool writeAll(int fd, std::string_view bytes);

}  // namespace tessark
