// The frame reader with a deadline, as the doctor reads a host's reply.

#include <gtest/gtest.h>

#include <unistd.h>

#include "common/native_messaging_frame.h"
#include "tests/support/frames.h"
#include "tests/support/pipe.h"

namespace tessark {
namespace {

using Clock = std::chrono::steady_clock;

// Builds a whole frame around a body of the given length and keeps its first four bytes, the
// length prefix. A case can so declare more than it sends: header(10) + "abc" promises ten bytes
// and delivers three.
std::string header(std::uint32_t length) { return test::frame(std::string(length, 'x')).substr(0, 4); }

TEST(NativeMessagingFrame, ReadsOneReplyBeforeTheDeadline) {
  struct Case {
    const char* name;
    std::string written;
    bool writerStaysOpen;  // a peer still running, that may yet write
    TimedFrameStatus status;
    // Stays 0 until a whole header has arrived, then holds the announced length even if the body
    // is cut short or refused.
    std::uint32_t declaredBytes;
    std::string body;
  };
  const Case cases[] = {
      {"a whole frame, and more after it", test::frame("{}") + "rest", false, TimedFrameStatus::Complete, 2, "{}"},
      {"an empty frame", header(0), false, TimedFrameStatus::Complete, 0, ""},
      {"exactly the largest taken", test::frame(std::string(64, 'a')), false, TimedFrameStatus::Complete, 64,
       std::string(64, 'a')},
      {"one byte more than taken, its body never read", header(65) + "abc", true, TimedFrameStatus::TooLarge, 65, ""},
      {"nothing, then the end", "", false, TimedFrameStatus::Ended, 0, ""},
      {"the end inside the header", "\x02\x00", false, TimedFrameStatus::Ended, 0, ""},
      {"the end inside the body", header(10) + "abc", false, TimedFrameStatus::Ended, 10, ""},
      {"nothing while the peer runs on", "", true, TimedFrameStatus::TimedOut, 0, ""},
      {"half a header while the peer runs on", "\x02\x00", true, TimedFrameStatus::TimedOut, 0, ""},
      {"half a body while the peer runs on", header(10) + "abc", true, TimedFrameStatus::TimedOut, 10, ""},
  };
  for (const Case& c : cases) {
    int fds[2];
    ASSERT_TRUE(test::makeCloseOnExecPipe(fds));
    ASSERT_EQ(::write(fds[1], c.written.data(), c.written.size()), static_cast<ssize_t>(c.written.size())) << c.name;
    // Closing the only write end gives the reader its end of file, hence Ended. Left open, a short
    // frame can finish only by the deadline, hence TimedOut.
    if (!c.writerStaysOpen) ::close(fds[1]);
    // The last argument is the largest body taken: 64 passes, 65 is refused.
    const TimedFrame frame = readFrameBefore(fds[0], Clock::now() + std::chrono::milliseconds(100), 64);
    EXPECT_EQ(frame.status, c.status) << c.name;
    EXPECT_EQ(frame.declaredBytes, c.declaredBytes) << c.name;
    EXPECT_EQ(frame.body, c.body) << c.name;
    // The three bytes of "abc" must still be in the pipe, which shows that the reader stopped
    // after the header.
    if (c.status == TimedFrameStatus::TooLarge) {
      char rest[8];
      EXPECT_EQ(::read(fds[0], rest, sizeof rest), 3) << c.name << ": the refused body was read";
    }
    ::close(fds[0]);
    // Closed only if still open, since the number may have been reused after the first close.
    if (c.writerStaysOpen) ::close(fds[1]);
  }
}

}  // namespace
}  // namespace tessark
