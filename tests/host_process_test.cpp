// The built host run as the browser runs it: one frame in, one frame out, an exit status.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "capture/viewports_snapshot.h"
#include "common/json_reader.h"
#include "host_log/host_log.h"
#include "tests/support/frames.h"
#include "tests/support/host_log_watch.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tessark::host {
namespace {

using test::frame;

// The host's snapshot and log paths are fixed, so these tests set them up and put back
// whatever was there before.
class HostProcess : public ::testing::Test {
protected:
  void SetUp() override { savedSnapshot_ = moveAside(kHostViewportsSnapshotPath); }
  void TearDown() override {
    ::unlink(kHostViewportsSnapshotPath);
    if (!savedSnapshot_.empty()) ::rename(savedSnapshot_.c_str(), kHostViewportsSnapshotPath);
  }

  static std::string moveAside(const std::string& path) {
    if (!test::fileExists(path)) return {};
    const std::string aside = path + ".saved-by-test";
    ::rename(path.c_str(), aside.c_str());
    return aside;
  }

  test::ProcessResult run(const std::string& input, std::vector<std::string> arguments = {},
                          std::map<std::string, std::optional<std::string>> environment = {}) {
    test::ProcessOptions options;
    options.input = input;
    options.arguments = std::move(arguments);
    options.environment = std::move(environment);
    options.timeout = test::kGenerousWait;
    return test::runProcess(TESSARK_HOST_PATH, options);
  }

  // The one reply frame, parsed; fails the test when stdout holds anything else.
  static JsonValue reply(const test::ProcessResult& result) {
    auto frames = test::splitFrames(result.output);
    EXPECT_TRUE(frames && frames->size() == 1) << "stdout: " << result.output;
    if (!frames || frames->size() != 1) return {};
    auto parsed = parseJson(frames->front());
    EXPECT_TRUE(parsed) << frames->front();
    return parsed ? *parsed : JsonValue();
  }

  std::string savedSnapshot_;
  test::HostLogWatch log_;
};

// "0,0,...,0": `count` values at two bytes each, the shape that costs a reader most for its size.
std::string zeros(std::size_t count) {
  std::string text;
  text.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) text += i ? ",0" : "0";
  return text;
}

struct DispatchCase {
  const char* name;
  std::string input;
  std::string expectedReply;
  int expectedStatus;
  std::vector<std::string> expectedLog;
};

TEST_F(HostProcess, AnswersEveryRequestAsTheDispatchTableSays) {
  const DispatchCase cases[] = {
      {"empty input", "", R"({"ok":false,"error":"malformed request"})", 1, {}},
      {"not JSON", frame("hello"), R"({"ok":false,"error":"malformed request"})", 1, {}},
      {"array", frame("[]"), R"({"ok":false,"error":"malformed request"})", 1, {}},
      {"oversized length",
       std::string("\x01\x00\x00\x04", 4) + "{}",
       R"({"ok":false,"error":"malformed request"})",
       1,
       {}},
      {"more values than a request of its size may hold",
       frame(R"({"action":"getViewports","x":[)" + zeros(2 * jsonValueLimit(0)) + "]}"),
       R"({"ok":false,"error":"request refused: it holds more JSON values than a request of its size may"})",
       1,
       {}},
      {"empty object", frame("{}"), R"({"ok":false,"error":"unknown action: "})", 0, {}},
      {"numeric action", frame(R"({"action":5})"), R"({"ok":false,"error":"unknown action: "})", 0, {}},
      {"case matters", frame(R"({"action":"Capture"})"), R"({"ok":false,"error":"unknown action: Capture"})", 0, {}},
      {"unknown action",
       frame(R"({"action":"reload/all"})"),
       R"({"ok":false,"error":"unknown action: reload/all"})",
       0,
       {}},
      {"viewports without snapshot, extra members ignored",
       frame(R"({"action":"getViewports","x":[1]})"),
       R"({"ok":true})",
       0,
       {}},
      {"capture without url",
       frame(R"({"action":"capture","html":"<p>"})"),
       R"({"ok":false,"error":"no page URL in the request"})",
       0,
       {"capture FAILED: no page URL in the request"}},
      {"capture with an empty url",
       frame(R"({"action":"capture","url":""})"),
       R"({"ok":false,"error":"no page URL in the request"})",
       0,
       {"capture FAILED: no page URL in the request"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log_.restart();
    const auto result = run(c.input);
    EXPECT_EQ(result.exitStatus, c.expectedStatus);
    EXPECT_EQ(reply(result), *parseJson(c.expectedReply));
    EXPECT_EQ(result.errors, "");
    if (!test::HostLogWatch::whyNotOurs()) {
      EXPECT_EQ(log_.messages(), c.expectedLog);
    }
  }
  if (const auto why = test::HostLogWatch::whyNotOurs()) GTEST_SKIP() << "log not checked: " << *why;
}

TEST_F(HostProcess, WritesTheReplyBytesExactly) {
  test::writeFile(kHostViewportsSnapshotPath, "[]");
  const auto result = run(frame(R"({"action":"getViewports"})"));
  EXPECT_EQ(result.output, frame(R"({"ok":true,"viewports":[]})"));
  EXPECT_EQ(result.exitStatus, 0);
}

struct SnapshotCase {
  const char* name;
  std::optional<std::string> fileContent;  // absent: no file
  std::string expectedReply;
};

TEST_F(HostProcess, AnswersGetViewportsFromTheSnapshot) {
  const std::string twoPresets =
      R"([{"name":"Desktop","width":1440,"height":900},{"name":"Phone","width":390,"height":844,"dpr":3,"tags":["a",null]}])";
  const SnapshotCase cases[] = {
      {"no file", std::nullopt, R"({"ok":true})"},
      {"empty file", "", R"({"ok":true})"},
      {"empty array", "[]", R"({"ok":true,"viewports":[]})"},
      {"object holding viewports", R"({"viewports":[{"name":"a"}]})", R"({"ok":true})"},
      {"object, number, object", R"([{"name":"a"},5,{"name":"b"}])", R"({"ok":true})"},
      {"not JSON", "[{]", R"({"ok":true})"},
      {"two presets in file order, extra keys kept", twoPresets, R"({"ok":true,"viewports":)" + twoPresets + "}"},
      {"missing keys and nulls pass through", R"([{},{"name":null}])", R"({"ok":true,"viewports":[{},{"name":null}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(kHostViewportsSnapshotPath);
    if (c.fileContent) test::writeFile(kHostViewportsSnapshotPath, *c.fileContent);
    const auto result = run(frame(R"({"action":"getViewports"})"));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(reply(result), *parseJson(c.expectedReply));
  }
}

TEST_F(HostProcess, ReadsTheSnapshotAfreshEachTime) {
  test::writeFile(kHostViewportsSnapshotPath, R"([{"name":"old"}])");
  EXPECT_EQ(reply(run(frame(R"({"action":"getViewports"})"))),
            *parseJson(R"({"ok":true,"viewports":[{"name":"old"}]})"));
  test::writeFile(kHostViewportsSnapshotPath, R"([{"name":"new"}])");
  EXPECT_EQ(reply(run(frame(R"({"action":"getViewports"})"))),
            *parseJson(R"({"ok":true,"viewports":[{"name":"new"}]})"));
}

TEST_F(HostProcess, AnswersPromptlyWhenAFifoOrDirectoryIsPlantedAtTheSnapshotPath) {
  ASSERT_EQ(::mkfifo(kHostViewportsSnapshotPath, 0600), 0);
  auto result = run(frame(R"({"action":"getViewports"})"));
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(reply(result), *parseJson(R"({"ok":true})"));
  ::unlink(kHostViewportsSnapshotPath);

  ASSERT_EQ(::mkdir(kHostViewportsSnapshotPath, 0700), 0);
  result = run(frame(R"({"action":"getViewports"})"));
  EXPECT_EQ(reply(result), *parseJson(R"({"ok":true})"));
  ::rmdir(kHostViewportsSnapshotPath);
}

// Browsers refuse a reply over 1 MiB, and a snapshot is only ever read up to what fits in one.
TEST_F(HostProcess, AnswersWithoutViewportsWhenTheSnapshotCannotFitInAReply) {
  struct Case {
    const char* name;
    off_t sparseSize;     // a file of this size holding nothing, or
    std::size_t presets;  // a valid snapshot of this many presets of 40 bytes or so
  };
  const Case cases[] = {{"sparse 1 TiB", off_t{1} << 40, 0}, {"valid, 2 MB", 0, 50000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(kHostViewportsSnapshotPath);
    if (c.sparseSize > 0) {
      test::writeFile(kHostViewportsSnapshotPath, "");
      ASSERT_EQ(::truncate(kHostViewportsSnapshotPath, c.sparseSize), 0);
    } else {
      std::string snapshot = "[";
      for (std::size_t i = 0; i < c.presets; ++i)
        snapshot += (i ? "," : "") + std::string(R"({"name":"P","width":1,"height":2})");
      test::writeFile(kHostViewportsSnapshotPath, snapshot + "]");
    }
    const auto result = run(frame(R"({"action":"getViewports"})"));
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output, frame(R"({"ok":true})"));
  }
}

// The unknown action is echoed, but only its first 1024 bytes, cut before a character that
// would not fit whole.
TEST_F(HostProcess, ShortensAnUnknownActionEchoedInTheReply) {
  const std::string longName = std::string(1023, 'a') + "\u00e9" + std::string(2 * 1024 * 1024, 'b');
  const auto result = run(frame(R"({"action":")" + longName + R"("})"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, frame(R"({"ok":false,"error":"unknown action: )" + std::string(1023, 'a') + R"("})"));
}

// Why an address-space limit can't be tried in this build, if it can't.
constexpr const char* kNoAddressSpaceLimit =
#if defined(__SANITIZE_ADDRESS__)
    "AddressSanitizer reserves more address space than the limit allows";
#elif defined(__APPLE__)
    "macOS takes an address-space limit but does not enforce it";
#else
    nullptr;
#endif

// Out of memory, the host still answers: here it cannot even take in a 64 MiB request.
TEST_F(HostProcess, AnswersWhenMemoryRunsOut) {
  if (kNoAddressSpaceLimit != nullptr) GTEST_SKIP() << kNoAddressSpaceLimit;
  test::ProcessOptions options;
  options.input = std::string("\x00\x00\x00\x04", 4) + R"({"action":"getViewports"})";
  options.addressSpaceLimit = 48ul << 20;
  const auto result = test::runProcess(TESSARK_HOST_PATH, options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.output, frame(R"({"ok":false,"error":"out of memory"})"));
}

// The request arrives whole, but parsing a 20 MiB page takes more address space than is left:
// the parser says so with an error code rather than an exception, and a valid request must not
// be answered as a malformed one.
TEST_F(HostProcess, AnswersOutOfMemoryWhenParsingALargeRequestRunsOut) {
  if (kNoAddressSpaceLimit != nullptr) GTEST_SKIP() << kNoAddressSpaceLimit;
  test::ProcessOptions options;
  options.input = frame(R"({"action":"capture","url":"https://e.com","html":")" + std::string(20 << 20, 'p') + R"("})");
  options.addressSpaceLimit = 200000ul * 1024;  // the body fits, the parse (about 300,000 KiB) does not
  const auto result = test::runProcess(TESSARK_HOST_PATH, options);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.output, frame(R"({"ok":false,"error":"out of memory"})"));
  EXPECT_EQ(result.exitStatus, 1) << "no request could be read";
}

TEST_F(HostProcess, IgnoresTheArgumentsBrowsersPass) {
  test::writeFile(kHostViewportsSnapshotPath, R"([{"name":"Desktop","width":1440,"height":900}])");
  const std::string request = frame(R"({"action":"getViewports"})");
  const auto plain = run(request);
  const auto chromium = run(request, {"chrome-extension://abcdefghijklmnopabcdefghijklmnop/"});
  const auto firefox =
      run(request, {"/usr/lib/mozilla/native-messaging-hosts/com.zentravik.tessark.json", "tessark@zentravik.com"});
  EXPECT_EQ(chromium.output, plain.output);
  EXPECT_EQ(firefox.output, plain.output);
  EXPECT_EQ(firefox.exitStatus, 0);
}

// Another local user (simulated as root with setpriv) creates the log's name first, writable by
// everyone; the host must not write what it logs into that user's file, nor go silent.
TEST_F(HostProcess, LogsIntoItsOwnStateFolderWhenAnotherUserCreatedTheLogFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const std::string savedLog = moveAside(kHostLogPath);
  test::ProcessOptions otherUser;
  otherUser.arguments = {
      "--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c", std::string("umask 0 && : > ") + kHostLogPath};
  ASSERT_EQ(test::runProcess("/usr/bin/setpriv", otherUser).exitStatus, 0);

  test::TempDir stateHome;
  const auto result = run(frame(R"({"action":"capture"})"), {}, {{"XDG_STATE_HOME", stateHome.path()}});

  EXPECT_EQ(reply(result), *parseJson(R"({"ok":false,"error":"no page URL in the request"})"));
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(test::readFile(kHostLogPath), "");
  const std::string ownLog = test::readFile(stateHome.file("tessark/host.log"));
  EXPECT_NE(ownLog.find("  [host] capture FAILED: no page URL in the request\n"), std::string::npos) << ownLog;
  ::unlink(kHostLogPath);
  if (!savedLog.empty()) ::rename(savedLog.c_str(), kHostLogPath);
}

// Another local user gives the shared log's name to a file of the user's that others can read:
// a second name of it (a hard link, which the kernel lets anyone make where fs.protected_hardlinks
// is 0, its default; made here by root in their stead), or the file itself. The user's host
// (uid 65534) must not append to it, lest they read the pages captured or the user's file be
// spoilt, and logs to its own state folder instead.
TEST_F(HostProcess, NeverLogsIntoAFileOfTheUsersThatOthersCanReadOrThatHasASecondName) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const struct {
    const char* name;
    mode_t mode;
    bool secondName;
  } cases[] = {
      {"a second name for a file others can read", 0644, true},
      {"a second name for a private file", 0600, true},
      {"a file others can read", 0644, false},
  };
  const std::string savedLog = moveAside(kHostLogPath);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir home(test::rootSafeTempParent());
    ASSERT_EQ(::chown(home.path().c_str(), 65534, 65534), 0);
    const std::string notes = home.file("notes");
    test::writeFile(notes, "mine\n");
    ASSERT_EQ(::chown(notes.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(notes.c_str(), c.mode), 0);
    if (c.secondName) {
      ASSERT_EQ(::link(notes.c_str(), kHostLogPath), 0);
    } else {
      ASSERT_EQ(::rename(notes.c_str(), kHostLogPath), 0);
    }

    test::ProcessOptions asUser;
    asUser.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", TESSARK_HOST_PATH};
    asUser.environment = {{"HOME", home.path()}, {"XDG_STATE_HOME", home.file("state")}};
    asUser.input = frame(R"({"action":"capture"})");
    const auto result = test::runProcess("/usr/bin/setpriv", asUser);

    EXPECT_EQ(reply(result), *parseJson(R"({"ok":false,"error":"no page URL in the request"})"));
    EXPECT_EQ(test::readFile(kHostLogPath), "mine\n");
    const std::string ownLog = test::readFile(home.file("state/tessark/host.log"));
    EXPECT_NE(ownLog.find("  [host] capture FAILED: no page URL in the request\n"), std::string::npos) << ownLog;
    ::unlink(kHostLogPath);
  }
  if (!savedLog.empty()) ::rename(savedLog.c_str(), kHostLogPath);
}

// A host run as root with a user's state home ($XDG_STATE_HOME kept by sudo, say), while the
// shared log is another's: a link on the way to its private log is followed only where it is
// root's own; the user's link must not have root make folders, or write, where it leads.
TEST_F(HostProcess, AsRootFollowsNoLinkOfAUsersOnTheWayToItsPrivateLog) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  const struct {
    const char* name;
    uid_t owner;  // of the link and of the folder it lies in
    bool followed;
  } cases[] = {
      {"the user's link in the user's folder", 65534, false},
      {"root's link in root's folder", 0, true},
  };
  const std::string savedLog = moveAside(kHostLogPath);
  test::ProcessOptions otherUser;
  otherUser.arguments = {
      "--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c", std::string("umask 077 && : > ") + kHostLogPath};
  ASSERT_EQ(test::runProcess("/usr/bin/setpriv", otherUser).exitStatus, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir home(test::rootSafeTempParent());
    test::TempDir target(test::rootSafeTempParent());  // root's, private
    ASSERT_EQ(::symlink(target.path().c_str(), home.file("state").c_str()), 0);
    ASSERT_EQ(::lchown(home.file("state").c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chown(home.path().c_str(), c.owner, c.owner), 0);

    const auto result = run(frame(R"({"action":"capture"})"), {}, {{"XDG_STATE_HOME", home.file("state")}});

    EXPECT_EQ(reply(result), *parseJson(R"({"ok":false,"error":"no page URL in the request"})"));
    EXPECT_EQ(test::fileExists(target.file("tessark/host.log")), c.followed);
  }
  ::unlink(kHostLogPath);
  if (!savedLog.empty()) ::rename(savedLog.c_str(), kHostLogPath);
}

TEST_F(HostProcess, LeavesASecondFrameUnanswered) {
  const auto result = run(frame(R"({"action":"nope"})") + frame(R"({"action":"getViewports"})"));
  EXPECT_EQ(reply(result), *parseJson(R"({"ok":false,"error":"unknown action: nope"})"));
}

}  // namespace
}  // namespace tessark::host
