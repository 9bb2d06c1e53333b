// A capture sent to the built host reaches a tessark:// handler registered on this machine.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <regex>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "capture/capture_handler.h"

#include "common/json_reader.h"
#include "host_log/host_log.h"
#include "handoff/url_launch_protocol_linux.h"
#include "tests/support/frames.h"
#include "tests/support/host_log_watch.h"
#include "tests/support/process.h"
#include "tests/support/silent_bus.h"
#include "tests/support/temp_dir.h"
#include "tests/support/url_handler.h"
#include "tests/support/wait.h"

namespace tessark::host {
namespace {

using test::frame;

// Whether a tessark-url-launcher still runs with every variable of `environment` that has a value,
// as the launcher of a capture sent with that environment does. One that has ended but is not
// reaped yet shows an empty environment, so it no longer counts.
bool launcherRunsWith(const std::map<std::string, std::optional<std::string>>& environment) {
  std::error_code ignored;
  for (const auto& process : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string commandLine = test::readFile(process.path() / "cmdline");
    if (std::filesystem::path(commandLine.c_str()).filename() != launch::kLauncherProgramName) continue;
    const std::string variables = std::string(1, '\0') + test::readFile(process.path() / "environ");
    const bool hasAll = std::all_of(environment.begin(), environment.end(), [&](const auto& variable) {
      return !variable.second ||
             variables.find('\0' + variable.first + "=" + *variable.second + '\0') != std::string::npos;
    });
    if (hasAll) return true;
  }
  return false;
}

class HostCapture : public ::testing::Test {
protected:
  test::ProcessResult send(const std::string& request, const test::RecorderHandler& handler) {
    return send(request, handler.environment());
  }

  // `host` runs with `arguments`: another copy of the host, or a wrapper that starts it.
  test::ProcessResult send(const std::string& request, std::map<std::string, std::optional<std::string>> environment,
                           const std::string& host = TESSARK_HOST_PATH, std::vector<std::string> arguments = {}) {
    log_.restart();
    test::ProcessOptions options;
    options.input = frame(request);
    options.environment = std::move(environment);
    options.environment["TMPDIR"] = tmp_.path();
    options.arguments = std::move(arguments);
    options.timeout = test::kGenerousWait;
    return test::runProcess(host, options);
  }

  // A page address on `site` that carries this test's marker, so that the log entries of its
  // own hand-offs can be told from those of any other host writing the same log meanwhile.
  std::string page(const std::string& site) const { return site + "/" + marker_; }

  // The log entries of the last request sent, or absent when the host can't write the log for
  // this user (another user made it); the test then shows as skipped, after its other checks.
  std::optional<std::vector<std::string>> ownLogMessages() {
    if (const auto why = test::HostLogWatch::whyNotOurs()) {
      skipLogChecks(*why);
      return std::nullopt;
    }
    return log_.messages(marker_);
  }

  void expectLog(const std::vector<std::string>& expected) {
    if (const auto messages = ownLogMessages()) {
      EXPECT_EQ(*messages, expected);
    }
  }

  test::TempDir tmp_;
  const std::string marker_ = test::uniqueMarker();
  test::HostLogWatch log_;

private:
  static void skipLogChecks(const std::string& why) { GTEST_SKIP() << "log not checked: " << why; }
};

TEST_F(HostCapture, HandsTheUrlAndTheStagedDomToTheHandler) {
  test::RecorderHandler handler;
  const std::string html = "<!doctype html>\n<p class=\"a\">caf\xC3\xA9 & \xE2\x9C\x93</p>\t\\";
  const auto result =
      send(R"({"action":"capture","url":")" + page("https://example.com") +
               R"(/path?q=1&r=2#frag","title":"A & B",)"
               R"("fullPage":true,"scrollY":640.5,"viewports":[{"name":"Max phone","width":430,"height":932},)"
               R"({"name":"Tablet, landscape","width":1180,"height":820}],)"
               R"("html":"<!doctype html>\n<p class=\"a\">café & ✓</p>\t\\"})",
           handler);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, frame(R"({"ok":true})"));

  const auto urls = handler.waitForUrls(1, test::kGenerousWait);
  ASSERT_EQ(urls.size(), 1u);
  const std::regex shape("tessark://capture\\?url=" + page("https://example.com") +
                         "/path\\?q%3D1%26r%3D2%23frag&title=A%20%26%20B"
                         "&fullPage=1&scrollY=640&viewports=Ma%C3%97%20phonex430x932,Tablet%20%20landscapex1180x820"
                         "&htmlFile=(" +
                         tmp_.path() +
                         "/tessark-chrome/[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\.html)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(urls[0], match, shape)) << urls[0];
  EXPECT_EQ(test::readFile(match[1]), html);

  expectLog({"handing off " + urls[0].substr(0, 120)});
}

TEST_F(HostCapture, GoesOnWithoutTheDomWhenStagingIsBlocked) {
  test::RecorderHandler handler;
  ASSERT_EQ(::symlink("/", tmp_.file("tessark-chrome").c_str()), 0);  // planted by someone else
  test::writeFile(tmp_.file("cache"), "");                            // and no private folder to be had either
  auto environment = handler.environment();
  environment["XDG_CACHE_HOME"] = tmp_.file("cache");
  const auto result =
      send(R"({"action":"capture","url":")" + page("https://e.com") + R"(","html":"<p>"})", environment);
  EXPECT_EQ(result.output, frame(R"({"ok":true})"));
  const auto urls = handler.waitForUrls(1, test::kGenerousWait);
  ASSERT_EQ(urls, std::vector<std::string>{"tessark://capture?url=" + page("https://e.com")});
  expectLog({"couldn't stage the serialized DOM; falling back to a cold load of the URL",
             "handing off tessark://capture?url=" + page("https://e.com")});
}

// Without $TMPDIR the DOM is staged in the session's private runtime directory, so another
// user's /tmp/tessark-chrome (made here as nobody, with setpriv) changes nothing for us.
TEST_F(HostCapture, StagesInThePrivateRuntimeDirectoryWithoutTmpdir) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  test::ProcessOptions otherUser;
  otherUser.arguments = {"--reuid=65534", "--regid=65534",      "--clear-groups", "mkdir", "-m",
                         "0700",          "/tmp/tessark-chrome"};
  const bool planted = test::runProcess("/usr/bin/setpriv", otherUser).exitStatus == 0;
  test::RecorderHandler handler;
  test::ProcessOptions options;
  options.input = frame(R"({"action":"capture","url":"https://e.com","html":"<p>mine</p>"})");
  options.environment = handler.environment();
  options.environment["TMPDIR"] = std::nullopt;
  const std::string runtimeDirectory = *options.environment["XDG_RUNTIME_DIR"];

  const auto result = test::runProcess(TESSARK_HOST_PATH, options);

  EXPECT_EQ(result.output, frame(R"({"ok":true})"));
  const auto urls = handler.waitForUrls(1, test::kGenerousWait);
  ASSERT_EQ(urls.size(), 1u);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(
      urls[0], match, std::regex("&htmlFile=(" + runtimeDirectory + "/tessark-chrome/[0-9A-F-]{36}\\.html)$")))
      << urls[0];
  EXPECT_EQ(test::readFile(match[1]), "<p>mine</p>");
  if (planted) ::rmdir("/tmp/tessark-chrome");
}

// With neither $TMPDIR nor a runtime directory the base is /tmp, where whoever makes
// /tmp/tessark-chrome first keeps it. The user (uid 65534, with setpriv) who finds it another's
// (root's here) still gets the page to the application, from a private folder of their own.
TEST_F(HostCapture, StagesInAPrivateFolderWhenAnotherUserHasTheStagingFolderInTmp) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  struct stat existing {};
  const bool ours = ::lstat("/tmp/tessark-chrome", &existing) != 0 && ::mkdir("/tmp/tessark-chrome", 0700) == 0;
  if (!ours && existing.st_uid == 65534) GTEST_SKIP() << "/tmp/tessark-chrome is uid 65534's already";
  test::RecorderHandler handler;
  auto environment = handler.environment();
  const std::string handlerRoot = std::filesystem::path(*environment["XDG_DATA_HOME"]).parent_path().string();
  test::TempDir home(test::rootSafeTempParent());
  for (const std::string& folder : {handlerRoot, home.path()}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  }
  environment["TMPDIR"] = std::nullopt;
  environment["XDG_RUNTIME_DIR"] = std::nullopt;
  environment["XDG_CACHE_HOME"] = std::nullopt;
  environment["HOME"] = home.path();
  test::ProcessOptions asUser;
  asUser.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", TESSARK_HOST_PATH};
  asUser.environment = environment;
  asUser.input = frame(R"({"action":"capture","url":"https://e.com","html":"<p>mine</p>"})");

  const auto result = test::runProcess("/usr/bin/setpriv", asUser);

  EXPECT_EQ(result.output, frame(R"({"ok":true})"));
  const auto urls = handler.waitForUrls(1, std::chrono::seconds(10));
  ASSERT_EQ(urls.size(), 1u);
  std::smatch match;
  EXPECT_TRUE(std::regex_search(
      urls[0], match,
      std::regex("&htmlFile=(" + home.path() + "/\\.cache/tessark/tessark-chrome/[0-9A-F-]{36}\\.html)$")))
      << urls[0];
  if (!match.empty()) {
    EXPECT_EQ(test::readFile(match[1]), "<p>mine</p>");
  }
  if (ours) ::rmdir("/tmp/tessark-chrome");
}

// The page is written while it has no name and linked in whole, so a host killed the moment a
// name appears in the staging directory leaves exactly the finished file, never a partial one.
TEST_F(HostCapture, LeavesNoPartialFileWhenKilledWhileStaging) {
  const std::string staging = tmp_.file("tessark-chrome");
  ASSERT_EQ(::mkdir(staging.c_str(), 0700), 0);
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, staging.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  std::thread killer;
  test::RecorderHandler handler;
  const std::string html(32 << 20, 'p');
  test::ProcessOptions options;
  options.input = frame(R"({"action":"capture","url":"https://e.com","html":")" + html + R"("})");
  options.environment = handler.environment();
  options.environment["TMPDIR"] = tmp_.path();
  options.started = [&](int pid) {
    killer = std::thread([watch, pid] {
      pollfd event{watch, POLLIN, 0};
      if (::poll(&event, 1, 30000) > 0) ::kill(pid, SIGKILL);
    });
  };

  const auto result = test::runProcess(TESSARK_HOST_PATH, options);
  killer.join();
  ::close(watch);

  EXPECT_EQ(result.signal, SIGKILL);
  for (const auto& entry : std::filesystem::directory_iterator(staging)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex("[0-9A-F-]{36}\\.html"))) << name;
    EXPECT_EQ(entry.file_size(), html.size()) << name;
  }
}

TEST_F(HostCapture, TheApplicationOutlivesTheHost) {
  test::RecorderHandler slowHandler(test::RecorderHandler::Start::WhenReleased);
  const auto result = send(R"({"action":"capture","url":"https://slow.example"})", slowHandler);
  EXPECT_EQ(result.output, frame(R"({"ok":true})"));
  EXPECT_TRUE(slowHandler.waitForUrls(0, std::chrono::milliseconds(0)).empty())
      << "the host waited for the application";
  slowHandler.release();
  EXPECT_EQ(slowHandler.waitForUrls(1, test::kGenerousWait),
            std::vector<std::string>{"tessark://capture?url=https://slow.example"});
}

// A bus that never answers holds up GIO's launch past the host's wait. The launch belongs to the
// launcher, not to the host, so it goes on once the bus gives out, long after the host exited.
TEST_F(HostCapture, TheLaunchOutlivesTheHostWhileTheSessionBusHangs) {
  test::RecorderHandler handler;
  test::SilentSessionBus bus;
  auto environment = handler.environment();
  environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();

  const auto result = send(R"({"action":"capture","url":")" + page("https://hung.example") + R"("})", environment);

  EXPECT_EQ(result.output, frame(R"({"ok":true})"));
  EXPECT_GE(result.elapsed, std::chrono::seconds(7)) << "the launch should have been stuck on the bus";
  EXPECT_GE(bus.connectionsSoFar(), 1);
  EXPECT_TRUE(handler.waitForUrls(1, std::chrono::milliseconds(0)).empty());
  EXPECT_TRUE(launcherRunsWith(environment)) << "the launch should still be carried by the launcher";
  bus.hangUp();
  EXPECT_EQ(handler.waitForUrls(1, test::kGenerousWait),
            std::vector<std::string>{"tessark://capture?url=" + page("https://hung.example")});
  // A launch still pending at the deadline is no failure.
  expectLog({"handing off tessark://capture?url=" + page("https://hung.example")});
}

// An application the bus starts on demand may take longer to come up than the host waits. The
// URL must reach it all the same: the launcher keeps the call open after the host has gone.
TEST_F(HostCapture, ADBusActivatedApplicationSlowerThanTheWaitStillGetsTheUrl) {
  test::DBusActivatableRecorder handler(10);

  const auto result =
      send(R"({"action":"capture","url":")" + page("https://slow-bus.example") + R"("})", handler.environment());

  EXPECT_EQ(result.output, frame(R"({"ok":true})"));
  EXPECT_GE(result.elapsed, std::chrono::seconds(7)) << "the application should not have been up yet";
  EXPECT_EQ(handler.waitForUrls(1, test::kGenerousWait),
            std::vector<std::string>{"tessark://capture?url=" + page("https://slow-bus.example")});
  expectLog({"handing off tessark://capture?url=" + page("https://slow-bus.example")});
}

// GDBus gives up on a reply after 25 seconds by default, while the bus gives an application it
// starts two minutes to come up. The launcher waits until the bus gives up: an application taking
// 30 seconds still gets the URL. Slow by nature: it waits for that application.
TEST_F(HostCapture, ADBusActivatedApplicationSlowerThanGDBusDefaultTimeoutStillGetsTheUrl) {
  test::DBusActivatableRecorder handler(30);

  const auto result =
      send(R"({"action":"capture","url":")" + page("https://very-slow-bus.example") + R"("})", handler.environment());

  EXPECT_EQ(result.output, frame(R"({"ok":true})"));
  EXPECT_EQ(handler.waitForUrls(1, std::chrono::seconds(30) + test::kGenerousWait),
            std::vector<std::string>{"tessark://capture?url=" + page("https://very-slow-bus.example")});
  // A failure the launcher met after the host had gone would be logged by the launcher itself.
  EXPECT_TRUE(test::waitUntil([&] { return !launcherRunsWith(handler.environment()); }))
      << "the launcher did not end once the application had the URL";
  expectLog({"handing off tessark://capture?url=" + page("https://very-slow-bus.example")});
}

// A stack limit too large for a thread to be given one must not keep the URL from being opened.
TEST_F(HostCapture, HandsOffUnderAStackLimitTooLargeForThreads) {
  test::RecorderHandler handler;
  const auto result = send(R"({"action":"capture","url":")" + page("https://stack.example") + R"("})",
                           handler.environment(), "/usr/bin/prlimit", {"--stack=10000000000000", TESSARK_HOST_PATH});
  EXPECT_EQ(result.output, frame(R"({"ok":true})"));
  EXPECT_EQ(handler.waitForUrls(1, test::kGenerousWait),
            std::vector<std::string>{"tessark://capture?url=" + page("https://stack.example")});
  expectLog({"handing off tessark://capture?url=" + page("https://stack.example")});
}

// The launcher's side of a failure's report, spoken to as the host's opener does over its socket.
class LauncherReport : public HostCapture {
protected:
  enum class Requester { TakesTheReport, ReadsButDoesNotTakeIt, LeavesBeforeTheReport };

  // Runs the built launcher on a request for `url` with no handler for tessark:// at all, so the
  // launch fails at once, and answers its report as `requester` says. The report, if read.
  std::string runLauncher(const std::string& url, const std::string& stagedFile, Requester requester) {
    const std::string launcher =
        (std::filesystem::path(TESSARK_HOST_PATH).parent_path() / launch::kLauncherFromProgramDirectory).string();
    std::vector<std::string> environment{"XDG_DATA_HOME=" + empty_.path(),
                                         "XDG_CONFIG_HOME=" + empty_.path(),
                                         "XDG_DATA_DIRS=" + empty_.path(),
                                         "XDG_CONFIG_DIRS=" + empty_.path(),
                                         "DBUS_SESSION_BUS_ADDRESS=disabled:",
                                         "GIO_USE_VFS=local",
                                         "PATH=/usr/bin:/bin"};
    // The launcher logs where this test's own host would, which for a user whose shared log is
    // someone else's is a private log under the home: the same home, then, and the same state home.
    const char* home = std::getenv("HOME");
    environment.push_back("HOME=" + std::string(home != nullptr ? home : empty_.path()));
    if (const char* stateHome = std::getenv("XDG_STATE_HOME"))
      environment.push_back("XDG_STATE_HOME=" + std::string(stateHome));
    std::vector<char*> environmentPointers;
    for (std::string& entry : environment) environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);

    log_.restart();
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    char* const arguments[] = {const_cast<char*>(launcher.c_str()), nullptr};
    const pid_t pid = ::fork();
    EXPECT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(ends[1], launch::kLauncherChannelFd);  // dup2 leaves the copy open across exec
      ::execve(launcher.c_str(), arguments, environmentPointers.data());
      ::_exit(127);
    }
    ::close(ends[1]);
    const int channel = ends[0];
    const std::string request =
        launch::encodeRequestHeader(url.size(), false, true, stagedFile.size()) + url + stagedFile;
    EXPECT_EQ(::send(channel, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));

    std::string report;
    if (requester == Requester::LeavesBeforeTheReport) {
      ::close(channel);
    } else {
      char buffer[256];
      for (ssize_t got; (got = ::recv(channel, buffer, sizeof buffer, 0)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
      if (requester == Requester::TakesTheReport) {
        EXPECT_EQ(::send(channel, &launch::kReportTaken, 1, MSG_NOSIGNAL), 1);
      }
      ::close(channel);
      EXPECT_EQ(report.rfind(launch::kReportFailedPrefix, 0), 0u) << report;
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return report;
  }

  // A page staged as the host stages them, in a staging folder of this test's.
  std::string stagedPage() const {
    const std::string folder = tmp_.file(kHostStagingDirectoryName);
    ::mkdir(folder.c_str(), 0700);
    const std::string staged = folder + "/0B1C2D3E-4F50-4617-8829-3A4B5C6D7E8F.html";
    test::writeFile(staged, "<p>page</p>");
    return staged;
  }

  test::TempDir empty_;
};

// A failure the host's caller did not take (its wait ended as the report came, or the host went)
// reaches nobody else, so the launcher logs it then, and only then: never lost, never logged
// twice. The page staged for it goes then too, since no application will come for it and the
// host, which removes it after a failure it takes, no longer can.
TEST_F(LauncherReport, AFailureTheHostDidNotTakeIsLoggedAndItsPageRemovedByTheLauncher) {
  struct Case {
    const char* name;
    Requester requester;
    bool late;
  };
  const Case cases[] = {
      {"taken", Requester::TakesTheReport, false},
      {"read as the wait ended", Requester::ReadsButDoesNotTakeIt, true},
      {"the requester gone", Requester::LeavesBeforeTheReport, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string staged = stagedPage();
    const std::string report =
        runLauncher("tessark://capture?url=" + page("https://late.example"), staged, c.requester);

    EXPECT_EQ(test::fileExists(staged), !c.late) << "a page is the launcher's to remove only when the host didn't";
    if (const auto messages = ownLogMessages()) {
      const std::string late = "couldn't open the capture URL, after the host had stopped waiting: ";
      const auto lateLines =
          std::count_if(messages->begin(), messages->end(), [&](const std::string& m) { return m.starts_with(late); });
      EXPECT_EQ(lateLines, c.late ? 1 : 0) << ::testing::PrintToString(*messages);
      if (c.late && !report.empty()) {
        EXPECT_NE(std::find(messages->begin(), messages->end(),
                            late + report.substr(std::strlen(launch::kReportFailedPrefix))),
                  messages->end())
            << "the failure reported is the one logged";
      }
    }
    std::filesystem::remove(staged);
  }
}

// The launcher removes the path it is handed only as a staged page of this user's: a regular file
// of theirs, named as staging names pages, in a staging folder of theirs that nobody else can write.
TEST_F(LauncherReport, RemovesNothingButAStagedPageOfThisUsers) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& staged)> place;  // returns the path handed over
    bool needsRoot = false;
  };
  const Case cases[] = {
      {"a folder not named for staging",
       [this](const std::string& staged) {
         std::filesystem::create_directory(tmp_.file("documents"));
         const std::string elsewhere = tmp_.file("documents") + "/" + std::filesystem::path(staged).filename().string();
         std::filesystem::rename(staged, elsewhere);
         return elsewhere;
       }},
      {"a name staging never gives",
       [](const std::string& staged) {
         const std::string other = std::filesystem::path(staged).parent_path() / "notes.html";
         std::filesystem::rename(staged, other);
         return other;
       }},
      {"a link to a file of ours",
       [this](const std::string& staged) {
         std::filesystem::rename(staged, tmp_.file("kept"));
         std::filesystem::create_symlink(tmp_.file("kept"), staged);
         return staged;
       }},
      {"a staging folder others can write",
       [](const std::string& staged) {
         ::chmod(std::filesystem::path(staged).parent_path().c_str(), 0777);
         return staged;
       }},
      {"another user's file",
       [](const std::string& staged) {
         EXPECT_EQ(::chown(staged.c_str(), 65534, 65534), 0);
         return staged;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) continue;
    const std::string handedOver = c.place(stagedPage());
    runLauncher("tessark://capture?url=" + page("https://late.example"), handedOver, Requester::LeavesBeforeTheReport);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(handedOver))) << handedOver;
    EXPECT_TRUE(c.name != std::string("a link to a file of ours") || test::fileExists(tmp_.file("kept")));
    std::filesystem::remove_all(tmp_.file(kHostStagingDirectoryName));
    std::filesystem::remove_all(tmp_.file("documents"));
    std::filesystem::remove(tmp_.file("kept"));
  }
}

// A hand-off that the desktop refuses within the wait fails the capture out loud: the reply says
// why, the log says it too, once, and the staged page goes, since no application will come for it.
class FailedHandOff : public HostCapture {
protected:
  // Where the build tree keeps the launcher, from the built host's folder.
  static constexpr char kLauncherFromBuiltHost[] = "../libexec/tessark/tessark-url-launcher";

  void expectFailedHandOff(const test::ProcessResult& result, const std::string& expectedReason) {
    EXPECT_EQ(result.exitStatus, 0);
    const auto frames = test::splitFrames(result.output);
    ASSERT_TRUE(frames && frames->size() == 1u) << result.output;
    const std::optional<JsonValue> reply = parseJson(frames->front());
    ASSERT_TRUE(reply && reply->isObject()) << result.output;
    const JsonValue* ok = reply->object()->find("ok");
    const JsonValue* error = reply->object()->find("error");
    ASSERT_TRUE(ok != nullptr && ok->boolean() != nullptr && !*ok->boolean()) << result.output;
    ASSERT_TRUE(error != nullptr && error->string() != nullptr) << result.output;
    const std::string failure(error->string()->view());
    EXPECT_EQ(failure.rfind(kOpenFailedLogPrefix, 0), 0u) << failure;
    EXPECT_NE(failure.find(expectedReason), std::string::npos) << failure;
    EXPECT_EQ(failure.find("long.example"), std::string::npos) << "no page address in the reason";
    EXPECT_EQ(reply->object()->size(), 2u);

    EXPECT_EQ(stagedFiles(), std::vector<std::string>{}) << "the staged page must go";

    if (const auto messages = ownLogMessages()) {
      ASSERT_EQ(messages->size(), 2u);
      EXPECT_EQ((*messages)[0].rfind("handing off tessark://capture?url=", 0), 0u) << (*messages)[0];
      EXPECT_NE((*messages)[0].find(marker_), std::string::npos) << (*messages)[0];
      EXPECT_EQ((*messages)[1], "capture FAILED: " + failure);
    }
  }

  std::vector<std::string> stagedFiles() const {
    std::vector<std::string> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(tmp_.file("tessark-chrome"), ignored)) {
      files.push_back(entry.path().string());
    }
    return files;
  }

  std::string captureWithPage() const {
    return R"({"action":"capture","url":")" + page("https://e.com") + R"(","html":"<p>page</p>"})";
  }
};

TEST_F(FailedHandOff, NoApplicationRegistered) {
  test::TempDir empty;
  const auto result = send(captureWithPage(), {{"XDG_DATA_HOME", empty.path()},
                                               {"XDG_CONFIG_HOME", empty.path()},
                                               {"XDG_DATA_DIRS", empty.path()},
                                               {"XDG_CONFIG_DIRS", empty.path()},
                                               {"XDG_CURRENT_DESKTOP", std::nullopt},
                                               {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
                                               {"GIO_USE_VFS", "local"}});
  expectFailedHandOff(result, "");
  EXPECT_LT(result.elapsed, std::chrono::seconds(8)) << "the open's failure should end the wait";
}

// A handler started through Exec=%u gets the URL as one argument, which Linux caps at 128 KiB.
TEST_F(FailedHandOff, AUrlTooLongToHandOver) {
  test::RecorderHandler handler;
  const std::string longPage = page("https://long.example") + "/" + std::string(140000, 'a');

  const auto result = send(R"({"action":"capture","url":")" + longPage + R"(","html":"<p>page</p>"})", handler);

  expectFailedHandOff(result, "Argument list too long");
  for (const std::string& message : ownLogMessages().value_or(std::vector<std::string>{})) {
    EXPECT_EQ(message.find(std::string(200, 'a')), std::string::npos) << "the URL must stay out of the log";
  }
  EXPECT_TRUE(handler.waitForUrls(1, std::chrono::milliseconds(500)).empty());
}

// The session bus ends an activation at its service_start_timeout (Debian's is two minutes) and
// answers the Open call with an error: an application slower than that never gets the URL, and
// the bus's answer is the launch's failure. Here the bus gives it 2 seconds, within the host's wait.
TEST_F(FailedHandOff, ADBusActivatedApplicationSlowerThanTheBusAllows) {
  test::DBusActivatableRecorder handler(6, 2);

  const auto result = send(captureWithPage(), handler.environment());

  expectFailedHandOff(result, "service_start_timeout");
  EXPECT_LT(result.elapsed, std::chrono::seconds(8)) << "the bus's answer should end the wait";
  EXPECT_TRUE(handler.waitForUrls(1, std::chrono::seconds(6)).empty()) << "the bus dropped the call";
}

TEST_F(FailedHandOff, TheLauncherIsMissing) {
  test::RecorderHandler handler;
  test::TempDir installation;  // a host without the launcher that belongs beside it
  std::filesystem::create_directory(installation.file("bin"));
  const std::string host = installation.file("bin/TessarkNativeHost");
  std::filesystem::copy_file(TESSARK_HOST_PATH, host);

  const auto result = send(captureWithPage(), handler.environment(), host);

  expectFailedHandOff(result, "couldn't start " + installation.path() +
                                  "/bin/../libexec/tessark/tessark-url-launcher: No such file or directory");
}

// The launcher hands on every capture URL with our rights, so one that others could have changed,
// or that stands for another file, is not run. A copy of the installed layout per case keeps the
// shared build tree's launcher untouched.
TEST_F(FailedHandOff, ALauncherOthersCouldChangeIsNotRun) {
  struct Case {
    const char* name;
    std::function<void(const std::string& launcher)> change;
    const char* refusal;
  };
  const Case cases[] = {
      {"writable by its group", [](const std::string& l) { ASSERT_EQ(::chmod(l.c_str(), 0775), 0); },
       "it is writable by group or others"},
      {"a symbolic link to a good launcher",
       [](const std::string& l) {
         std::filesystem::rename(l, l + ".real");
         ASSERT_EQ(::symlink((l + ".real").c_str(), l.c_str()), 0);
       },
       "it is a symbolic link"},
      {"a folder",
       [](const std::string& l) {
         std::filesystem::remove(l);
         std::filesystem::create_directory(l);
       },
       "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::RecorderHandler handler;
    test::TempDir installation;
    std::filesystem::create_directories(installation.file("bin"));
    std::filesystem::create_directories(installation.file("libexec/tessark"));
    const std::string host = installation.file("bin/TessarkNativeHost");
    const std::string launcher = installation.file("libexec/tessark/tessark-url-launcher");
    std::filesystem::copy_file(TESSARK_HOST_PATH, host);
    std::filesystem::copy_file(std::filesystem::path(TESSARK_HOST_PATH).parent_path() / kLauncherFromBuiltHost,
                               launcher);
    ASSERT_EQ(::chmod(launcher.c_str(), 0755), 0);

    const auto working = send(captureWithPage(), handler.environment(), host);
    ASSERT_EQ(working.output, frame(R"({"ok":true})")) << "the copied layout works as it stands";
    ASSERT_EQ(handler.waitForUrls(1, test::kGenerousWait).size(), 1u);
    std::filesystem::remove_all(tmp_.file("tessark-chrome"));

    c.change(launcher);
    const auto refused = send(captureWithPage(), handler.environment(), host);
    expectFailedHandOff(refused, "refused to start " + installation.path() +
                                     "/bin/../libexec/tessark/tessark-url-launcher: " + c.refusal);
    EXPECT_EQ(handler.waitForUrls(2, std::chrono::milliseconds(500)).size(), 1u) << "the launcher ran";
  }
}

}  // namespace
}  // namespace tessark::host
