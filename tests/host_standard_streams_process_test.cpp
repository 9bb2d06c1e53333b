// Both programs as the browser may start them: with a standard stream left closed, or with pipes
// in non-blocking mode.

#include <gtest/gtest.h>

#include <unistd.h>

#include "capture/viewports_snapshot.h"

#include "tests/support/frames.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/url_handler.h"

namespace tessark {
namespace {

struct Program {
  const char* name;
  const char* path;
  bool readsTheFixedSnapshotPath;  // the host; the extension reads its own temporary directory
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

const Program kPrograms[] = {{"host", TESSARK_HOST_PATH, true}, {"extension", TESSARK_EXTENSION_PATH, false}};

class StandardStreams : public testing::TestWithParam<Program> {
protected:
  test::ProcessOptions optionsFor(const test::RecorderHandler& handler) const {
    test::ProcessOptions options;
    options.environment = handler.environment();
    options.environment["TMPDIR"] = tmp_.path();
    options.timeout = test::kGenerousWait;
    return options;
  }

  void TearDown() override {
    if (GetParam().readsTheFixedSnapshotPath) ::unlink(kHostViewportsSnapshotPath);
  }

  void writeSnapshot(const std::string& content) const {
    test::writeFile(GetParam().readsTheFixedSnapshotPath ? std::string(kHostViewportsSnapshotPath)
                                                         : tmp_.file(kViewportsSnapshotFileName),
                    content);
  }

  test::TempDir tmp_;
};

// A parent that closed our standard error must not leave the application we launch without one:
// the file opened next would have taken descriptor 2, and close-on-exec would have shut it.
TEST_P(StandardStreams, TheLaunchedApplicationGetsAllThreeStreamsWhenStandardErrorWasClosed) {
  test::RecorderHandler handler;
  test::ProcessOptions options = optionsFor(handler);
  options.input = test::frame(R"({"action":"capture","url":"https://e.com","html":"<p>"})");
  options.closedDescriptors = {2};

  const test::ProcessResult result = test::runProcess(GetParam().path, options);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, test::frame(R"({"ok":true})"));
  ASSERT_EQ(handler.waitForUrls(1, test::kGenerousWait).size(), 1u);
  const std::vector<std::string> streams = handler.standardStreams();
  ASSERT_EQ(streams.size(), 3u);
  EXPECT_NE(streams[0], "closed");
  EXPECT_NE(streams[1], "closed");
  EXPECT_EQ(streams[2], "/dev/null");
}

// A browser may hand over its pipes in non-blocking mode: a read or write that would block then
// fails with EAGAIN, which means "not yet", neither the end of the request nor a broken reply.
TEST_P(StandardStreams, WaitsForASlowWriterOnANonBlockingPipe) {
  test::RecorderHandler handler;
  test::ProcessOptions options = optionsFor(handler);
  options.input = test::frame(R"({"action":"getViewports"})");
  options.nonBlockingPipes = true;
  options.inputPieceBytes = 5;
  options.inputPiecePause = std::chrono::milliseconds(30);

  const test::ProcessResult result = test::runProcess(GetParam().path, options);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, test::frame(R"({"ok":true})"));
}

TEST_P(StandardStreams, WaitsForASlowReaderOnANonBlockingPipe) {
  // Far more than a pipe holds, so the reply must wait for the reader to drain it.
  std::string snapshot = "[";
  for (int i = 0; i < 8000; ++i) {
    snapshot +=
        (i ? "," : "") + std::string(R"({"name":"Preset )") + std::to_string(i) + R"(","width":390,"height":844})";
  }
  snapshot += "]";
  writeSnapshot(snapshot);
  test::RecorderHandler handler;
  test::ProcessOptions options = optionsFor(handler);
  options.input = test::frame(R"({"action":"getViewports"})");
  options.nonBlockingPipes = true;
  options.outputReadDelay = std::chrono::milliseconds(300);

  const test::ProcessResult result = test::runProcess(GetParam().path, options);

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, test::frame(R"({"ok":true,"viewports":)" + snapshot + "}"));
}

INSTANTIATE_TEST_SUITE_P(Programs, StandardStreams, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& program) { return program.param.name; });

}  // namespace
}  // namespace tessark
