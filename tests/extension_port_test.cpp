#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_url.h"
#include "capture/viewports_snapshot.h"
#include "common/json_reader.h"
#include "common/native_messaging_frame.h"
#include "handoff/opener_threads_linux.h"
#include "tests/support/frames.h"
#include "tests/support/process.h"
#include "tests/support/silent_bus.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

extern char** environ;

namespace tessark {
namespace {

// A frame header alone, in the little-endian order of every processor we build for.
std::string lengthHeader(std::uint32_t length) {
  std::string header;
  for (int shift = 0; shift < 32; shift += 8) header += static_cast<char>((length >> shift) & 0xFF);
  return header;
}

// Runs the extension program as the browser would, with its temporary directory in `tmp`.
test::ProcessResult runExtension(const std::string& input, const std::string& tmp,
                                 std::map<std::string, std::optional<std::string>> environment = {}) {
  test::ProcessOptions options;
  options.input = input;
  options.environment = std::move(environment);
  options.environment["TMPDIR"] = tmp;
  return test::runProcess(TESSARK_EXTENSION_PATH, options);
}

// A request holding more values than a request of its size may, in a member no action reads.
std::string manyValues() {
  std::string zeros;
  for (std::size_t i = 0; i < 2 * jsonValueLimit(0); ++i) zeros += i ? ",0" : "0";
  return R"({"action":"getViewports","x":[)" + zeros + "]}";
}

const char kSnapshot[] = R"([{"name":"Phone","width":390,"height":844}])";

TEST(ExtensionPort, AnswersEveryFrameInOrderUntilInputEnds) {
  test::TempDir tmp;
  test::writeFile(tmp.file(kViewportsSnapshotFileName), kSnapshot);
  const std::string viewportsReply = std::string(R"({"ok":true,"viewports":)") + kSnapshot + "}";
  const std::vector<std::pair<std::string, std::string>> exchanges = {
      {R"({"action":"getViewports"})", viewportsReply},
      {R"({"action":"teleport"})", R"({"ok":true})"},
      {R"("getViewports")", R"({"ok":true})"},
      {R"([{"action":"getViewports"}])", R"({"ok":true})"},
      {"7", R"({"ok":true})"},
      {"null", R"({"ok":true})"},
      {R"({"action":)", "null"},  // not JSON: answered, so replies still pair up with requests
      {manyValues(), "null"},     // more values than its size allows: refused unread, and answered
      {R"({"action":"getViewports"})", viewportsReply},
  };
  std::string input;
  std::vector<std::string> expectedReplies;
  for (const auto& [request, reply] : exchanges) {
    input += test::frame(request);
    expectedReplies.push_back(reply);
  }

  const test::ProcessResult result = runExtension(input, tmp.path());

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(test::splitFrames(result.output), expectedReplies);
}

// Browsers refuse a reply over 1 MiB; the port must answer {"ok":true} rather than send one.
// An action's name is the sender's to choose, newlines, terminal escapes and NUL included: in
// the system log it must stay one entry that shows them written out, not a forged second entry.
// The program runs in a mount namespace of its own whose /dev/log is this test's socket.
TEST(ExtensionPort, LogsAnUnknownActionAsOneLineWhateverItHolds) {
  if (::geteuid() != 0 || ::access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "needs root and unshare";
  test::TempDir tmp;
  test::TempDir dev(test::rootSafeTempParent());
  const int daemon = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, dev.file("log").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(daemon, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  test::writeFile(dev.file("null"), "");  // where the real /dev/null is mounted, for the program

  test::ProcessOptions options;
  options.input = test::frame(R"({"action":"fly\n<11>Dec 18 03:00:00 host su[1]: root login\u001b[2J\u0000end"})");
  options.environment["TMPDIR"] = tmp.path();
  options.arguments = {"--mount",
                       "--propagation",
                       "private",
                       "sh",
                       "-c",
                       "mount --bind /dev/null \"$1/null\" && mount --rbind \"$1\" /dev && exec \"$2\"",
                       "sh",
                       dev.path(),
                       TESSARK_EXTENSION_PATH};
  const auto result = test::runProcess("/usr/bin/unshare", options);
  ASSERT_EQ(result.output, test::frame(R"({"ok":true})")) << result.errors;

  pollfd ready{daemon, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "no entry reached the log";
  std::string datagram(65536, '\0');
  datagram.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::recv(daemon, datagram.data(), datagram.size(), 0))));
  ::close(daemon);
  EXPECT_NE(datagram.find(R"(Unknown action: fly\n<11>Dec 18 03:00:00 host su[1]: root login\x1b[2J\x00end)"),
            std::string::npos)
      << datagram;
  for (const char c : datagram) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << datagram;
}

TEST(ExtensionPort, LeavesOutASnapshotTooLargeForAReply) {
  test::TempDir tmp;
  std::string snapshot = "[";
  for (int i = 0; i < 50000; ++i) snapshot += (i ? "," : "") + std::string(R"({"name":"P","width":1,"height":2})");
  test::writeFile(tmp.file(kViewportsSnapshotFileName), snapshot + "]");

  const test::ProcessResult result = runExtension(test::frame(R"({"action":"getViewports"})"), tmp.path());

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, test::frame(R"({"ok":true})"));
}

struct EndOfInputCase {
  std::string name;
  std::string tail;  // what follows two well-formed requests
  int expectedExitStatus;
};

void PrintTo(const EndOfInputCase& c, std::ostream* out) { *out << c.name; }

class ExtensionPortEnd : public testing::TestWithParam<EndOfInputCase> {};

// Whatever ends the port, the replies already owed go out whole and nothing follows them.
TEST_P(ExtensionPortEnd, LeavesOnlyWholeRepliesBehind) {
  test::TempDir tmp;
  const std::string requests = test::frame(R"({"action":"a"})") + test::frame(R"({"action":"b"})");

  const test::ProcessResult result = runExtension(requests + GetParam().tail, tmp.path());

  EXPECT_EQ(result.exitStatus, GetParam().expectedExitStatus);
  EXPECT_EQ(test::splitFrames(result.output), (std::vector<std::string>{R"({"ok":true})", R"({"ok":true})"}));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, ExtensionPortEnd,
    testing::Values(EndOfInputCase{"CleanEnd", "", 0},
                    EndOfInputCase{"TruncatedBody", lengthHeader(100) + "{\"action\":", 1},
                    EndOfInputCase{"ShortHeader", std::string("\x05\x00", 2), 1},
                    EndOfInputCase{"ZeroLengthThenAFrame", lengthHeader(0) + test::frame(R"({"action":"c"})"), 1},
                    EndOfInputCase{"OversizedLengthThenAFrame",
                                   lengthHeader(kMaxRequestBytes + 1) + test::frame(R"({"action":"c"})"), 1}),
    [](const testing::TestParamInfo<EndOfInputCase>& testCase) { return testCase.param.name; });

// A stand-in for the screenshot application: the desktop's handler of tessark: URLs, which
// appends each URL it is given to a file. It also chatters on the standard streams it inherits,
// as launched programs do, which must never reach the extension's reply stream.
class RegisteredRecorder {
public:
  RegisteredRecorder() {
    const std::string script = home_.file("recorder.sh");
    test::writeFile(script,
                    "#!/bin/sh\necho launched; echo launched >&2\nprintf '%s\\n' \"$1\" >> '" + received() + "'\n");
    ::chmod(script.c_str(), 0755);
    std::filesystem::create_directories(home_.file("data/applications"));
    std::filesystem::create_directories(home_.file("config"));
    std::filesystem::create_directories(home_.file("empty"));
    test::writeFile(home_.file("data/applications/recorder.desktop"),
                    "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + script +
                        " %u\nMimeType=x-scheme-handler/tessark;\nNoDisplay=true\n");
    test::writeFile(home_.file("config/mimeapps.list"),
                    "[Default Applications]\nx-scheme-handler/tessark=recorder.desktop\n");
  }

  std::map<std::string, std::optional<std::string>> environment() const {
    return {{"XDG_DATA_HOME", home_.file("data")},
            {"XDG_CONFIG_HOME", home_.file("config")},
            {"XDG_DATA_DIRS", home_.file("empty")},
            {"XDG_CONFIG_DIRS", home_.file("empty")},
            {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
  }

  // The URLs received so far, once `count` have come or the wait gave up: the recorder runs on its
  // own, after the port has answered.
  std::vector<std::string> waitForUrls(std::size_t count) const {
    std::vector<std::string> urls;
    test::waitUntil([&] {
      urls.clear();
      const std::string text = test::readFile(received());
      for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        urls.push_back(text.substr(start, end - start));
      }
      return urls.size() >= count;
    });
    return urls;
  }

private:
  std::string received() const { return home_.file("received"); }
  test::TempDir home_;
};

std::vector<std::string> filesIn(const std::string& directory) {
  std::vector<std::string> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) files.push_back(entry.path());
  return files;
}

TEST(ExtensionPort, CaptureReachesTheRegisteredHandlerWithTheStagedDom) {
  test::TempDir tmp;
  RegisteredRecorder recorder;
  const std::string html = "<html><body>caf\xC3\xA9 & \"quotes\"</body></html>";
  const std::string request =
      R"({"action":"capture","url":"https://example.com/a?b=1","html":"<html><body>caf\u00e9 & \"quotes\"</body></html>"})";

  const test::ProcessResult result = runExtension(test::frame(request), tmp.path(), recorder.environment());

  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(test::splitFrames(result.output), std::vector<std::string>{R"({"ok":true})"});
  EXPECT_EQ(result.errors, "");
  const std::vector<std::string> staged = filesIn(tmp.file("tessark-capture"));
  ASSERT_EQ(staged.size(), 1u);
  EXPECT_EQ(test::readFile(staged.front()), html);
  const std::vector<std::string> urls = recorder.waitForUrls(1);
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_EQ(urls.front().rfind("tessark://capture?url=" + percentEncodeQueryValue("https://example.com/a?b=1"), 0), 0u)
      << urls.front();
  EXPECT_NE(urls.front().find("&htmlFile=" + percentEncodeQueryValue(staged.front())), std::string::npos)
      << urls.front();
}

// A file-size limit (or a full disk) stops the staging write; the port must go on answering, with
// no partial file left, rather than be killed by the limit's signal.
TEST(ExtensionPort, KeepsServingWhenStagingHitsTheFileSizeLimit) {
  test::TempDir tmp;
  RegisteredRecorder recorder;
  test::ProcessOptions options;
  options.input = test::frame(R"({"action":"capture","url":"https://full.example","html":")" +
                              std::string(256 * 1024, 'p') + R"("})") +
                  test::frame(R"({"action":"teleport"})");
  options.environment = recorder.environment();
  options.environment["TMPDIR"] = tmp.path();
  options.fileSizeLimit = 64 * 1024;

  const test::ProcessResult result = test::runProcess(TESSARK_EXTENSION_PATH, options);

  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(test::splitFrames(result.output), (std::vector<std::string>{R"({"ok":true})", R"({"ok":true})"}));
  EXPECT_EQ(filesIn(tmp.file("tessark-capture")), std::vector<std::string>{}) << "no staged file and no side file";
}

// The extension program kept running, as a browser keeps a port open: one request at a time,
// with a look at the process in between.
class RunningPort {
public:
  explicit RunningPort(const std::map<std::string, std::optional<std::string>>& environment) {
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    for (const auto& [name, value] : environment) environment_.push_back(name + "=" + value.value_or(""));
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      if (!environment.contains(text.substr(0, text.find('=')))) environment_.push_back(text);
    }
    std::vector<char*> pointers;
    for (std::string& entry : environment_) pointers.push_back(entry.data());
    pointers.push_back(nullptr);
    std::string program = TESSARK_EXTENSION_PATH;
    char* const arguments[] = {program.data(), nullptr};
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(input[0], STDIN_FILENO);
      ::dup2(output[1], STDOUT_FILENO);
      ::execve(program.c_str(), arguments, pointers.data());
      ::_exit(127);
    }
    ::close(input[0]);
    ::close(output[1]);
    input_ = input[1];
    output_ = output[0];
  }

  ~RunningPort() {
    ::close(input_);
    ::close(output_);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  // Sends one request and returns the reply's body; empty when none came within `timeout`.
  std::string ask(const std::string& request, std::chrono::seconds timeout = test::kGenerousWait) {
    const std::string bytes = test::frame(request);
    if (::write(input_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return {};
    std::string reply;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd readable{output_, POLLIN, 0};
      if (::poll(&readable, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(output_, buffer, sizeof buffer);
      if (got <= 0) break;
      reply.append(buffer, static_cast<std::size_t>(got));
      const auto frames = test::splitFrames(reply);
      if (frames && frames->size() == 1) return frames->front();
    }
    return {};
  }

  std::size_t count(const std::string& folder) const {
    std::error_code ignored;
    const std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid_) + "/" + folder, ignored);
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
  }
  std::size_t threads() const { return count("task"); }
  // The port's threads that bear `name`; one that has not named itself yet bears the program's.
  std::size_t threadsNamed(const std::string& name) const {
    std::size_t named = 0;
    std::error_code ignored;
    const std::string tasks = "/proc/" + std::to_string(pid_) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
      if (test::readFile(task.path() / "comm") == name + "\n") ++named;
    }
    return named;
  }
  std::size_t descriptors() const { return count("fd"); }
  std::string children() const {
    return test::readFile("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
  }

private:
  std::vector<std::string> environment_;
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
};

// A port whose desktop has a recorder for tessark:// URLs but whose session bus never answers,
// so every launch hangs on the bus until it hangs up; the port has answered once already.
class PortOnASilentBus : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(port.ask(R"({"action":"getViewports"})"), R"({"ok":true})"); }

  std::map<std::string, std::optional<std::string>> environment() const {
    auto environment = recorder.environment();
    environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    environment["TMPDIR"] = tmp.path();
    return environment;
  }

  test::TempDir tmp;
  RegisteredRecorder recorder;
  test::SilentSessionBus bus;
  RunningPort port{environment()};
};

// Each capture's launch hangs on a bus that never answers, and each reply comes at the end of
// the wait. What the port used for a capture must be gone by then (or very soon after), or a
// long-lived port would pile up threads and descriptors, one set per stuck capture: only the one
// thread that reaps the stuck launchers remains while they run. They go on as children of the
// port, reaped as they end.
TEST_F(PortOnASilentBus, StuckLaunchesLeaveNoThreadsDescriptorsOrChildrenBehind) {
  const std::size_t threads = port.threads();
  const std::size_t descriptors = port.descriptors();
  // The reply can go out a moment before the thread that carried the open has handed its launcher
  // to the reaper, closed its socket and ended; on a machine busy with other tests that moment can
  // last seconds. So the test waits for that thread's end, which it tells by name: counts of
  // threads and descriptors alone, read one after the other, can catch the carrier and the reaper
  // it has just started side by side, or the carrier alive with its socket already closed.
  const auto carrierEnded = [&] { return port.threadsNamed(kOpenCarrierThreadName) == 0; };

  for (int capture = 0; capture < 3; ++capture) {
    SCOPED_TRACE("capture " + std::to_string(capture));
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(port.ask(R"({"action":"capture","url":"https://stuck.example","html":"<p>"})"), R"({"ok":true})");
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::seconds(7)) << "the launch was not stuck";
    ASSERT_TRUE(test::waitUntil(carrierEnded)) << "the thread that carried the open outlived it";
    EXPECT_LE(port.threads(), threads + 1) << "more than the one reaping thread";
    EXPECT_LE(port.threadsNamed(kLauncherReaperThreadName), 1u);
    EXPECT_EQ(port.descriptors(), descriptors);
  }
  EXPECT_TRUE(test::waitUntil([&] { return bus.connectionsSoFar() == 3; }))
      << bus.connectionsSoFar() << " launchers on the bus, not one per capture";
  // The launches carry on without the port: once the bus gives out, all three arrive, and the
  // reaper collects their launchers and ends.
  bus.hangUp();
  EXPECT_EQ(recorder.waitForUrls(3).size(), 3u);
  EXPECT_TRUE(test::waitUntil([&] { return port.children().empty() && port.threads() == threads; }))
      << "children: " << port.children() << ", threads: " << port.threads();
  ASSERT_EQ(port.ask(R"({"action":"capture","url":"https://after.example"})"), R"({"ok":true})");
  EXPECT_EQ(recorder.waitForUrls(4).size(), 4u);
  // The last carrier reaps its own launcher before it ends.
  ASSERT_TRUE(test::waitUntil(carrierEnded)) << "the thread that carried the open outlived it";
  EXPECT_EQ(port.children(), "") << "launchers left unreaped";
  EXPECT_EQ(port.threads(), threads);
  EXPECT_EQ(port.descriptors(), descriptors);
}

// A launch the port gave up on is reaped as soon as it ends, not at the port's next capture: a
// port left idle after a stuck capture holds no zombie, nor the thread that watched for it.
TEST_F(PortOnASilentBus, AStuckLaunchIsReapedAsItEndsWithoutAnotherCapture) {
  const std::size_t threads = port.threads();

  ASSERT_EQ(port.ask(R"({"action":"capture","url":"https://stuck.example"})"), R"({"ok":true})");
  ASSERT_NE(port.children(), "") << "the launch should still be stuck on the bus";
  bus.hangUp();
  ASSERT_EQ(recorder.waitForUrls(1).size(), 1u);

  test::waitUntil([&] { return port.children().empty() && port.threads() == threads; });
  EXPECT_EQ(port.children(), "") << "a launcher left unreaped";
  EXPECT_EQ(port.threads(), threads);
}

}  // namespace
}  // namespace tessark
