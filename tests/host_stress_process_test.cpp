// Many hosts at once, a snapshot rewritten under their feet, readers that go away and a disk
// that fills: what browsers and other local users can do to the host in real life.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fcntl.h>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "capture/viewports_snapshot.h"
#include "common/json_reader.h"
#include "common/json_writer.h"
#include "host_log/host_log.h"
#include "tests/support/frames.h"
#include "tests/support/host_log_watch.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/url_handler.h"

namespace tessark::host {
namespace {

using test::frame;

// The snapshot path is one fixed path for the whole machine, so the fixture moves a snapshot that
// is already there out of the way and puts it back afterwards. Two copies of these tests running
// at the same time would disturb each other.
class HostStress : public ::testing::Test {
protected:
  void SetUp() override {
    if (test::fileExists(kHostViewportsSnapshotPath)) {
      // A non-empty savedSnapshot_ is also the sign TearDown goes by. The new name is in the same
      // directory, so the rename stays within one file system.
      savedSnapshot_ = std::string(kHostViewportsSnapshotPath) + ".saved-by-test";
      ::rename(kHostViewportsSnapshotPath, savedSnapshot_.c_str());
    }
  }
  void TearDown() override {
    ::unlink(kHostViewportsSnapshotPath);
    if (!savedSnapshot_.empty()) ::rename(savedSnapshot_.c_str(), kHostViewportsSnapshotPath);
  }

  // The options come in by value, so each caller's thread changes its own copy. Input, environment
  // and timeout are overwritten here; other options a test sets, such as a file size limit, are
  // kept.
  test::ProcessResult run(const std::string& request, test::ProcessOptions options = {}) {
    options.input = frame(request);
    // A desktop whose tessark:// handler takes every URL: a capture it refused would fail,
    // and its staged page would go.
    options.environment = handler_.environment();
    // Staging follows TMPDIR, which is what puts the staged pages under stagingDirectory() and
    // lets tmp_ remove them.
    options.environment["TMPDIR"] = tmp_.path();
    options.timeout = std::chrono::seconds(60);
    return test::runProcess(TESSARK_HOST_PATH, options);
  }

  std::string stagingDirectory() const { return tmp_.file("tessark-chrome"); }

  test::TempDir tmp_;
  test::RecorderHandler handler_;
  std::string savedSnapshot_;
};

// Rewrites the snapshot in place, over and over, from a child process, until stopped.
class SnapshotRewriter {
public:
  explicit SnapshotRewriter(std::vector<std::string> versions) {
    // The child never leaves this constructor: it loops until it is killed, or exits with 1 if the
    // file can't be opened. Only the parent returns and goes on with the test.
    pid_ = ::fork();
    if (pid_ != 0) return;
    for (std::size_t i = 0;; ++i) {
      const std::string& content = versions[i % versions.size()];
      // O_CREAT matters on the first round, since SetUp has moved the file away. O_TRUNC empties
      // the file in place, so a reader may meet it empty as well as half-written.
      const int fd = ::open(kHostViewportsSnapshotPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) ::_exit(1);
      // In two pieces, so readers can meet a half-written file.
      const std::size_t half = content.size() / 2;
      (void)!::write(fd, content.data(), half);
      (void)!::write(fd, content.data() + half, content.size() - half);
      ::close(fd);
    }
  }
  // Runs when the test body ends, before TearDown. Waiting for the child makes sure it can't
  // create the snapshot again after TearDown has unlinked it.
  ~SnapshotRewriter() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

private:
  pid_t pid_ = -1;
};

// The remainder of i divided by 4 picks the kind of request, and the same remainder picks the
// checks on its reply, so the two switches must be changed together. Each kind gets 25 hosts.
TEST_F(HostStress, AHundredHostsAtOnceWhileTheSnapshotIsRewritten) {
  std::vector<std::string> snapshotVersions;
  for (int v = 0; v < 4; ++v) {
    std::string array = "[";
    // The versions hold 200, 400, 600 and 800 entries, with the version number in each name, so a
    // mixture of two versions equals none of them. They are written without spaces because they
    // are later compared with what writeJson gives.
    for (int e = 0; e < 200 * (v + 1); ++e) {
      array += std::string(e ? "," : "") + R"({"name":"preset )" + std::to_string(v) + "-" + std::to_string(e) +
               R"(","width":1440,"height":900})";
    }
    snapshotVersions.push_back(array + "]");
  }
  test::HostLogWatch log;
  SnapshotRewriter rewriter(snapshotVersions);

  constexpr std::size_t kHosts = 100;
  std::vector<std::string> requests(kHosts);
  std::vector<std::string> htmls(kHosts);
  for (std::size_t i = 0; i < kHosts; ++i) {
    switch (i % 4) {
      case 0:
        // The number and the differing length make each page unique. The contents are later
        // compared as sets, where two equal pages would count as one.
        htmls[i] = "<p>page " + std::to_string(i) + "</p>" + std::string(100000 + i, 'x');
        requests[i] = R"({"action":"capture","url":"https://stress.example/)" + std::to_string(i) + R"(","html":")" +
                      htmls[i] + R"("})";
        break;
      case 1: requests[i] = R"({"action":"capture","title":"no url )" + std::to_string(i) + R"("})"; break;
      case 2: requests[i] = R"({"action":"getViewports"})"; break;
      case 3: requests[i] = R"({"action":"stress )" + std::to_string(i) + R"("})"; break;
    }
  }
  std::vector<test::ProcessResult> results(kHosts);
  std::vector<std::thread> threads;
  // The vector already has its full size, and each thread writes only its own element, so no lock
  // is needed. The index is captured by value because the loop goes on changing it.
  for (std::size_t i = 0; i < kHosts; ++i) threads.emplace_back([&, i] { results[i] = run(requests[i]); });
  for (auto& thread : threads) thread.join();

  // A multiset, since the 25 requests without a URL log the same words and each of them has to be
  // counted.
  std::multiset<std::string> expectedLog;
  for (std::size_t i = 0; i < kHosts; ++i) {
    SCOPED_TRACE(requests[i].substr(0, 80));
    const auto& result = results[i];
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitStatus, 0);
    auto frames = test::splitFrames(result.output);
    ASSERT_TRUE(frames && frames->size() == 1) << "a whole frame and nothing else";
    auto reply = parseJson(frames->front());
    ASSERT_TRUE(reply && reply->isObject());
    const JsonObject& object = *reply->object();
    switch (i % 4) {
      case 0:
        EXPECT_EQ(*reply, *parseJson(R"({"ok":true})"));
        expectedLog.insert("handing off tessark://capture?url=https://stress.example/" + std::to_string(i) +
                           "&htmlFile=");
        break;
      case 1:
        EXPECT_EQ(*reply, *parseJson(R"({"ok":false,"error":"no page URL in the request"})"));
        expectedLog.insert("capture FAILED: no page URL in the request");
        break;
      case 2: {
        EXPECT_EQ(*object.find("ok"), JsonValue(true));
        if (const JsonValue* viewports = object.find("viewports")) {
          // Only ever a snapshot that parsed completely: one of the versions, whole.
          const auto written = writeJson(*viewports);
          ASSERT_TRUE(written);
          EXPECT_NE(std::find(snapshotVersions.begin(), snapshotVersions.end(), *written), snapshotVersions.end());
        } else {
          // A host that met an empty or half-written snapshot may leave the viewports out, but
          // then "ok" must be the only member.
          EXPECT_EQ(object.size(), 1u);
        }
        break;
      }
      case 3:
        EXPECT_EQ(*reply, *parseJson(R"({"ok":false,"error":"unknown action: stress )" + std::to_string(i) + R"("})"));
        break;
    }
  }

  // Every entry whole and exactly once. Staged file names are random, so hand-off lines are
  // compared up to the path.
  auto withoutStagedName = [](std::string message) {
    // The marker is 10 characters long, so adding 10 keeps it and drops only the random path,
    // giving the same ending as the expected entries.
    const auto at = message.find("&htmlFile=");
    return at == std::string::npos ? message : message.substr(0, at + 10);
  };
  std::multiset<std::string> actualLog;
  for (const std::string& message : log.messages("https://stress.example/"))
    actualLog.insert(withoutStagedName(message));
  // When the watch gives a reason why the log is not ours, only this comparison is skipped; the
  // checks on files and URLs still run.
  if (!test::HostLogWatch::whyNotOurs()) {
    EXPECT_EQ(actualLog, expectedLog);
  }

  // Every staged file whole, none left half-written under a side name.
  std::set<std::string> stagedContents;
  for (const auto& entry : std::filesystem::directory_iterator(stagingDirectory())) {
    // regex_match has to cover the whole name, so a leading dot or a further suffix fails.
    EXPECT_TRUE(std::regex_match(entry.path().filename().string(), std::regex("[0-9A-F-]{36}\\.html"))) << entry.path();
    stagedContents.insert(test::readFile(entry.path()));
  }
  std::set<std::string> expectedContents;
  // Steps of 4 visit the capture requests: 0, 4, up to 96.
  for (std::size_t i = 0; i < kHosts; i += 4) expectedContents.insert(htmls[i]);
  EXPECT_EQ(stagedContents, expectedContents);
  EXPECT_EQ(handler_.waitForUrls(kHosts / 4, test::kGenerousWait).size(), kHosts / 4);
}

// Writing to a pipe without a reader raises SIGPIPE, which kills a process by default. A signal of
// 0 and an exit status of 0 show that the host outlives the failed write.
TEST_F(HostStress, EndsQuietlyWhenTheReaderHasGone) {
  test::ProcessOptions options;
  options.closeOutputAtOnce = true;
  const auto result = run(R"({"action":"nothing"})", options);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 0);
}

// A 256 KiB page meets a limit of 64 KiB, so its staging can't finish, yet the reply is still a
// success. The directory must exist, which shows that staging was begun, and must be empty.
TEST_F(HostStress, FallsBackWithoutAPartialFileWhenTheDiskIsFull) {
  test::ProcessOptions options;
  options.fileSizeLimit = 64 * 1024;  // smaller than the page, as a full disk would be
  const auto result = run(
      R"({"action":"capture","url":"https://full.example","html":")" + std::string(256 * 1024, 'p') + R"("})", options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, frame(R"({"ok":true})"));
  ASSERT_TRUE(std::filesystem::is_directory(stagingDirectory()));
  EXPECT_TRUE(std::filesystem::is_empty(stagingDirectory())) << "no staged file and no side file";
}

}  // namespace
}  // namespace tessark::host
