/*
 * Reads and writes length-prefixed messages on a file descriptor. Both readers take the 4-byte
 * header first, check the length against a limit, and only then allocate the body and fill it.
 * readFrameBefore() polls against a deadline through fillBefore(), while readFrame() and
 * writeFrame() rely on readUpTo() and writeAll() and take no deadline.
 */
#include "common/native_messaging_frame.h"

#include "posix/file_descriptor.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <poll.h>
#include <unistd.h>

namespace tessark {

namespace {

using Clock = std::chrono::steady_clock;

// Reads exactly `count` bytes unless the stream ends or fails, or the deadline passes.
TimedFrameStatus fillBefore(int fd, char* into, std::size_t count, Clock::time_point deadline) {
  std::size_t got = 0;
  // A count of 0 completes without touching the descriptor, so an empty body passes even when the
  // deadline is over.
  while (got < count) {
    // Worked out again on each pass, so bytes trickling in cannot extend the wait. The cast drops
    // fractions: less than a whole millisecond left counts as timed out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return TimedFrameStatus::TimedOut;
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) return TimedFrameStatus::TimedOut;
    const ssize_t n = ::read(fd, into + got, count - got);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    // A closed stream also wakes poll(), and the read then returns 0.
    if (n <= 0) return TimedFrameStatus::Ended;
    got += static_cast<std::size_t>(n);
  }
  return TimedFrameStatus::Complete;
}

}  // namespace

TimedFrame readFrameBefore(int fd, Clock::time_point deadline, std::size_t maxBytes) {
  TimedFrame frame;
  char header[4];
  frame.status = fillBefore(fd, header, sizeof header, deadline);
  if (frame.status != TimedFrameStatus::Complete) return frame;
  std::memcpy(&frame.declaredBytes, header, sizeof header);  // native byte order, as browsers read it
  if (frame.declaredBytes > maxBytes) {
    frame.status = TimedFrameStatus::TooLarge;
    return frame;
  }
  frame.body.assign(frame.declaredBytes, '\0');
  frame.status = fillBefore(fd, frame.body.data(), frame.body.size(), deadline);
  // Bytes of a partial body are dropped, but declaredBytes still tells what the header announced.
  if (frame.status != TimedFrameStatus::Complete) frame.body.clear();
  return frame;
}

InboundFrame readFrame(int fd) {
  InboundFrame frame;
  unsigned char header[4];
  const ssize_t headerBytes = readUpTo(fd, reinterpret_cast<char*>(header), sizeof header);
  if (headerBytes < 0) {
    frame.status = FrameStatus::ReadError;
    return frame;
  }
  if (headerBytes < static_cast<ssize_t>(sizeof header)) {  // normal when none came: the browser closed our input
    frame.status = headerBytes == 0 ? FrameStatus::EndOfInput : FrameStatus::ShortHeader;
    return frame;
  }
  std::uint32_t length = 0;
  std::memcpy(&length, header, sizeof length);  // native byte order, as browsers write it
  // A length of 0 is refused here, unlike in readFrameBefore(), which accepts an empty body.
  if (length == 0 || length > kMaxRequestBytes) {
    frame.status = FrameStatus::BadLength;
    return frame;
  }
  frame.body = PaddedBuffer(length);
  const ssize_t bodyBytes = readUpTo(fd, frame.body.data(), length);
  if (bodyBytes < 0) {
    frame.body.setSize(0);
    frame.status = FrameStatus::ReadError;
    return frame;
  }
  // With 10 bytes declared and 7 received, the size becomes 7 and the status Truncated.
  frame.body.setSize(static_cast<std::size_t>(bodyBytes));
  frame.status = static_cast<std::size_t>(bodyBytes) == length ? FrameStatus::Complete : FrameStatus::Truncated;
  return frame;
}

bool writeFrame(int fd, std::string_view body) {
  // The 4-byte header can express no larger length. kMaxReplyBytes is not checked here, so keeping
  // to it is up to the caller.
  if (body.size() > std::numeric_limits<std::uint32_t>::max()) return false;
  const auto length = static_cast<std::uint32_t>(body.size());
  char header[4];
  std::memcpy(header, &length, sizeof header);
  return writeAll(fd, std::string_view(header, sizeof header)) && writeAll(fd, body);
}

}  // namespace tessark
