/*
 * Checks the framing over real pipes from both sides: what readMessage accepts, refuses or leaves
 * in the pipe, and the exact bytes writeMessage puts out. A frame is a four-byte little-endian
 * length followed by a JSON object. Read cases go through FedPipe, whose thread writes the input
 * and closes its end while the test reads. Write cases go through written, which collects whatever
 * a reply left in a pipe.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <variant>
#include <unistd.h>

#include "common/json_reader.h"
#include "host/framing.h"
#include "tests/support/frames.h"
#include "tests/support/pipe.h"

namespace tessark::host {
namespace {

using test::frame;

// A pipe whose write end is fed from a thread, so inputs larger than the pipe buffer work.
class FedPipe {
public:
  explicit FedPipe(std::string input) : input_(std::move(input)) {
    int fds[2];
    if (!test::makeCloseOnExecPipe(fds)) std::abort();
    readFd_ = fds[0];
    writeFd_ = fds[1];
    // The thread works on this object's members, so both descriptors are set before it starts, and
    // the object must stay in place until the join.
    writer_ = std::thread([this] {
      std::size_t done = 0;
      while (done < input_.size()) {
        // One write may take only part of the input, so the loop carries on from done.
        const ssize_t n = ::write(writeFd_, input_.data() + done, input_.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::close(writeFd_);
    });
  }
  ~FedPipe() {
    // Joining before the read end closes keeps the writer from writing to a pipe without a reader.
    // Whatever a test leaves unread must fit in the pipe's buffer, or this join never returns.
    if (writer_.joinable()) writer_.join();
    ::close(readFd_);
  }
  int readFd() const { return readFd_; }

  // What was left unread, once the writer has finished.
  std::string rest() {
    // A thread can be joined only once, so call this at most once per pipe; the destructor checks
    // for that. The join also means the write end is closed, which ends the loop below.
    writer_.join();
    std::string left;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(readFd_, buffer, sizeof buffer)) > 0) left.append(buffer, static_cast<std::size_t>(n));
    return left;
  }

private:
  std::string input_;
  int readFd_ = -1;
  int writeFd_ = -1;
  std::thread writer_;
};

std::string header(std::uint32_t length) {
  std::string bytes(4, '\0');
  // Lowest byte first: 67108865 is 0x04000001 and becomes 01 00 00 04.
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return bytes;
}

// What readMessage made of its input, in words a failed case can show.
std::string outcome(const std::variant<JsonObject, UnreadRequest>& read) {
  if (std::holds_alternative<JsonObject>(read)) return "read";
  return std::get<UnreadRequest>(read) == UnreadRequest::TooManyValues ? "too many values" : "malformed";
}

struct ReadCase {
  const char* name;
  std::string input;
  const char* outcome;
};

// A getViewports request carrying `values` zeros it was never asked for, in the shape that costs a
// reader most for its size.
std::string withZeros(std::size_t values) {
  std::string zeros;
  zeros.reserve(values * 2);
  for (std::size_t i = 0; i < values; ++i) zeros += i ? ",0" : "0";
  return R"({"action":"getViewports","x":[)" + zeros + "]}";
}

TEST(ReadMessage, FollowsTheFramingRules) {
  const std::string getViewports = R"({"action":"getViewports"})";
  // The object's 15 characters and the trailing space make 16, or 0x10. The explicit 4 keeps the
  // zero bytes, at which the literal would otherwise end.
  std::string littleEndian16 = std::string("\x10\x00\x00\x00", 4) + R"({"action":"ok"} )";
  // Past the allowance, a body may hold one more value per kJsonBytesPerExtraValue of its bytes:
  // the zeros' request, two bytes a value, can't keep up.
  const std::size_t allowed = jsonValueLimit(0);
  const std::size_t tooMany = 2 * allowed;
  // The two short bodies declare 0x64, 100 bytes, but the input ends sooner. The 25-byte object is
  // whole and still counts as read; the cut one does not.
  const ReadCase cases[] = {
      {"good frame", frame(getViewports), "read"},
      {"length bytes are little-endian", littleEndian16, "read"},
      {"empty input", "", "malformed"},
      {"three bytes", std::string("\x05\x00\x00", 3), "malformed"},
      {"length zero", std::string(4, '\0') + "{}", "malformed"},
      {"short body holding a whole object", std::string("\x64\x00\x00\x00", 4) + getViewports, "read"},
      {"short body cut inside the object", std::string("\x64\x00\x00\x00", 4) + R"({"action":)", "malformed"},
      {"trailing text inside the length", frame(R"({"a":1} x)"), "malformed"},
      {"array", frame("[]"), "malformed"},
      {"string", frame(R"("text")"), "malformed"},
      {"number", frame("42"), "malformed"},
      {"not JSON", frame("hello"), "malformed"},
      {"values up to the allowance", frame(withZeros(allowed - 4)), "read"},
      {"more values than its size allows", frame(withZeros(tooMany)), "too many values"},
      {"commas and brackets inside a string cost nothing",
       frame(R"({"action":"getViewports","x":")" + std::string(4 * allowed, ',') + R"(\"[{:"})"), "read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FedPipe pipe(c.input);
    EXPECT_EQ(outcome(readMessage(pipe.readFd())), c.outcome);
  }
}

TEST(ReadMessage, ReturnsTheObject) {
  FedPipe pipe(frame(R"({"action":"getViewports"})"));
  auto read = readMessage(pipe.readFd());
  const auto* request = std::get_if<JsonObject>(&read);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->size(), 1u);
  EXPECT_EQ(request->find("action")->string()->view(), "getViewports");
}

TEST(ReadMessage, LeavesASecondFrameUnread) {
  const std::string second = frame(R"({"action":"second"})");
  FedPipe pipe(frame(R"({"action":"first"})") + second);
  auto read = readMessage(pipe.readFd());
  const auto* request = std::get_if<JsonObject>(&read);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->find("action")->string()->view(), "first");
  // A reader that took even one byte beyond the first frame's length would shorten this.
  EXPECT_EQ(pipe.rest(), second);
}

TEST(ReadMessage, RefusesAnOversizedLengthWithoutReadingTheBody) {
  const std::string body = R"({"action":"getViewports"})";
  // One more than the largest accepted length. The body still being in the pipe afterwards shows
  // that the header alone decided.
  FedPipe pipe(header(67108865) + body);
  EXPECT_EQ(outcome(readMessage(pipe.readFd())), "malformed");
  EXPECT_EQ(pipe.rest(), body);
}

TEST(ReadMessage, AcceptsTheLargestRequest) {
  const std::string prefix = R"({"html":")";
  // The 9-byte prefix and the closing quote and brace leave 67108853 letters to reach the limit
  // exactly.
  std::string body = prefix + std::string(67108864 - prefix.size() - 2, 'a') + "\"}";
  ASSERT_EQ(body.size(), 67108864u);
  FedPipe pipe(frame(body));
  auto read = readMessage(pipe.readFd());
  const auto* request = std::get_if<JsonObject>(&read);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->find("html")->string()->view().size(), 67108864u - prefix.size() - 2);
}

std::string written(const JsonObject& reply) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  // Nothing reads until this returns, so the reply must fit in the pipe's buffer.
  writeMessage(reply, fds[1]);
  ::close(fds[1]);
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  return bytes;
}

TEST(WriteMessage, WritesTheExactFrame) {
  JsonObject reply;
  reply.set("ok", true);
  // 0x0B is 11, the length of the object's text.
  EXPECT_EQ(written(reply), std::string("\x0B\x00\x00\x00", 4) + R"({"ok":true})");

  JsonObject withSlash;
  withSlash.set("ok", false);
  withSlash.set("error", "unknown action: a/b");
  EXPECT_EQ(written(withSlash), frame(R"({"ok":false,"error":"unknown action: a\/b"})"));
}

TEST(WriteMessage, WritesNothingForAReplyThatCannotBeSerialised) {
  JsonObject reply;
  reply.set("ok", true);
  // JSON has no infinity. The valid "ok" set before it would show up here if any part of the frame
  // were sent early.
  reply.set("viewports", JsonArray{JsonValue(std::numeric_limits<double>::infinity())});
  EXPECT_EQ(written(reply), "");
}

}  // namespace
}  // namespace tessark::host
