#include "handoff/url_opener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "handoff/launcher/url_launcher.h"
#include "handoff/launcher_url_opener_linux.h"
#include "handoff/reportable_reason.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tessark {
namespace {

using namespace std::chrono_literals;
using test::readFile;
using test::TempDir;
using test::writeFile;

// GIO reads the XDG variables and caches the handler tables on first use, and loading it is part
// of what is under test, so every case runs in a fresh child whose environment it sets first.
// The child's exit status is the case's verdict: 0 for a pass, anything else names the failure.
int runInChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) ::_exit(body());
  int status = 0;
  // Longer than the open's own wait for its report, so a case ends with its own verdict.
  if (!test::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) != 0; }, 2 * test::kGenerousWait)) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -2;
  }
  if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

// A desktop whose only handler for tessark: URLs is a script that records the URL it was given,
// and the signal dispositions and mask it was started with. Without `registered` it knows no
// handler at all.
class RecorderDesktop {
public:
  explicit RecorderDesktop(bool registered) {
    ::mkdir(temp_.file("data").c_str(), 0700);
    ::mkdir(temp_.file("config").c_str(), 0700);
    if (!registered) return;
    ::mkdir(temp_.file("data/applications").c_str(), 0700);
    // The shell reads its own status with builtins only: while it starts a command (grep, say)
    // it blocks every signal for a moment, which a child reading its status could catch.
    writeFile(temp_.file("recorder.sh"),
              "#!/bin/sh\nwhile IFS= read -r line; do case \"$line\" in SigBlk:*|SigIgn:*) printf '%s\\n' \"$line\" ;; "
              "esac; done < /proc/$$/status > " +
                  signals() + "\nprintf '%s' \"$1\" > " + recording() + ".part && mv " + recording() + ".part " +
                  recording() + "\n");
    ::chmod(temp_.file("recorder.sh").c_str(), 0700);
    writeFile(temp_.file("data/applications/recorder.desktop"),
              "[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
              "Exec=" +
                  temp_.file("recorder.sh") + " %u\nMimeType=x-scheme-handler/tessark;\n");
    writeFile(temp_.file("config/mimeapps.list"),
              "[Default Applications]\nx-scheme-handler/tessark=recorder.desktop\n");
  }

  // Called in the child, before anything is opened; the launcher inherits it. The system's own
  // handlers, desktop-specific lists, GVfs and the session bus are all kept out so that only
  // this desktop counts.
  void enter() const {
    ::setenv("XDG_DATA_HOME", temp_.file("data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", temp_.file("config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", temp_.file("no-system-data").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", temp_.file("no-system-config").c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::setenv("GIO_USE_VFS", "local", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  }

  std::string recording() const { return temp_.file("recorded-url"); }
  std::string signals() const { return temp_.file("signals"); }

  // The handler runs detached from the opener, so its output may come a little after completion.
  std::string awaitRecording() const {
    test::waitUntil([&] { return test::fileExists(recording()); });
    return readFile(recording());
  }

private:
  TempDir temp_;
};

// Opens `url` and waits for the report: 0 when it said the URL was handed over, 10 when it
// reported a failure with a reason, 11 for a failure without one, 20 when none came.
int openAndReport(const std::string& url, bool activates) {
  OpenWait wait;
  systemUrlOpener().open(url, OpenConfiguration{activates}, wait.completion());
  const std::optional<OpenOutcome> outcome = wait.waitUntil(std::chrono::steady_clock::now() + test::kGenerousWait);
  if (!outcome) return 20;
  if (!outcome->failure) return 0;
  return outcome->failure->empty() ? 11 : 10;
}

const std::string kUrl =
    "tessark://capture?url=https%3A%2F%2Fexample.com%2Fa%3Fb%3D1%26c%3D2&htmlFile=%2Ftmp%2Ftessark-chrome%2Fx.html";

class DeliveryTest : public ::testing::TestWithParam<bool> {};

TEST_P(DeliveryTest, HandsTheExactUrlToTheRegisteredHandlerAndReportsIt) {
  const RecorderDesktop desktop(true);
  EXPECT_EQ(runInChild([&] {
              desktop.enter();
              return openAndReport(kUrl, GetParam());
            }),
            0)
      << "10: reported a failure, 20: no report";
  EXPECT_EQ(desktop.awaitRecording(), kUrl);
}

INSTANTIATE_TEST_SUITE_P(Activation, DeliveryTest, ::testing::Bool(),
                         [](const auto& testCase) { return std::string(testCase.param ? "On" : "Off"); });

class UndeliverableTest : public ::testing::TestWithParam<std::string> {};

TEST_P(UndeliverableTest, ReportsTheFailureWithAReason) {
  const RecorderDesktop desktop(false);
  EXPECT_EQ(runInChild([&] {
              desktop.enter();
              return openAndReport(GetParam(), false);
            }),
            10)
      << "0: reported success, 11: no reason, 20: no report";
}

INSTANTIATE_TEST_SUITE_P(Urls, UndeliverableTest, ::testing::Values(kUrl, std::string("not a url at all")),
                         [](const auto& testCase) {
                           return std::string(testCase.index == 0 ? "NoHandler" : "NoScheme");
                         });

bool gioLoaded() {
  void* handle = ::dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) ::dlclose(handle);
  return handle != nullptr;
}

// GIO is loaded by the launcher, never by the programs that open URLs through it.
TEST(UrlOpenerTest, NeverLoadsGioIntoTheProgram) {
  const RecorderDesktop desktop(true);
  EXPECT_EQ(runInChild([&] {
              desktop.enter();
              if (openAndReport(kUrl, false) != 0) return 31;
              return gioLoaded() ? 32 : 0;
            }),
            0)
      << "31: the open failed, 32: GIO was loaded";
}

// The host ignores SIGPIPE and SIGXFSZ for itself; the application must start as the desktop
// would start it, with every signal at its default and none blocked.
TEST(UrlOpenerTest, TheApplicationInheritsNoIgnoredOrBlockedSignals) {
  const RecorderDesktop desktop(true);
  EXPECT_EQ(runInChild([&] {
              desktop.enter();
              ::signal(SIGPIPE, SIG_IGN);
              ::signal(SIGXFSZ, SIG_IGN);
              sigset_t blocked;
              ::sigemptyset(&blocked);
              ::sigaddset(&blocked, SIGUSR1);
              ::sigaddset(&blocked, SIGTERM);
              ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
              return openAndReport(kUrl, false);
            }),
            0);
  EXPECT_EQ(desktop.awaitRecording(), kUrl);
  EXPECT_EQ(readFile(desktop.signals()), "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

// The host exits right after its reply, possibly while an open is still on its way.
TEST(UrlOpenerTest, ProcessCanExitWhileAnOpenIsPending) {
  const RecorderDesktop desktop(true);
  for (int attempt = 0; attempt < 5; ++attempt) {
    EXPECT_EQ(runInChild([&] {
                desktop.enter();
                OpenWait wait;
                systemUrlOpener().open(kUrl, OpenConfiguration{false}, wait.completion());
                std::exit(0);
                return 1;
              }),
              0)
        << "attempt " << attempt;
  }
}

// A launcher that can't be started fails the same way a moment later: the start made while the
// capture is staged is its one attempt, and the open reports that attempt's failure.
TEST(UrlOpenerTest, ALauncherThatCannotStartIsTriedOncePerCapture) {
  int starts = 0;
  launch::LauncherUrlOpener opener([&]() -> Result<launch::LauncherProcess> {
    ++starts;
    return Error{"couldn't start /x/tessark-url-launcher: attempt " + std::to_string(starts)};
  });
  for (const bool prepared : {true, false}) {
    SCOPED_TRACE(prepared ? "prepared" : "opened without preparing");
    starts = 0;
    if (prepared) opener.prepare();
    OpenWait wait;
    opener.open("tessark://capture?url=x", {}, wait.completion());
    const std::optional<OpenOutcome> outcome = wait.waitUntil(std::chrono::steady_clock::now());
    EXPECT_EQ(starts, 1);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->failure, "couldn't start /x/tessark-url-launcher: attempt 1");
  }
  // A capture that prepared and then gave up before opening leaves its failure to nobody: the
  // next capture makes its own attempt.
  starts = 0;
  opener.prepare();
  opener.prepare();
  OpenWait wait;
  opener.open("tessark://capture?url=x", {}, wait.completion());
  const std::optional<OpenOutcome> outcome = wait.waitUntil(std::chrono::steady_clock::now());
  EXPECT_EQ(starts, 2);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->failure, "couldn't start /x/tessark-url-launcher: attempt 2");
}

// The launcher's reason reaches the same reply and log as the host's own, so it is made
// reportable by the same rule: whole addresses only, one stand-in, one limit, and its note on an
// over-long URL kept whole within that limit.
TEST(UrlLauncherTest, ReportsItsReasonAsTheRequesterWould) {
  const std::string url = "tessark://capture?url=https%3A%2F%2Fe.com";
  const std::string longUrl = url + "&title=" + std::string(140000, 't');
  struct Case {
    const char* name;
    std::string reason;
    std::string url;
    std::string reported;
  };
  const Case cases[] = {
      {"the URL standing whole", "can't open \"" + url + "\"", url, "can't open \"<the URL>\""},
      {"the URL inside a longer address", "can't open " + url + ".evil/x", url, "can't open " + url + ".evil/x"},
      {"controls", "no handler\n\x01", url, "no handler\\n\\x01"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(launch::reportableLaunchFailure(c.reason, c.url), c.reported) << c.name;
    EXPECT_EQ(launch::reportableLaunchFailure(c.reason, c.url), reportableOpenFailure(c.reason, c.url)) << c.name;
  }

  const std::string note = "(the URL is " + std::to_string(longUrl.size()) +
                           " bytes; a handler given it as one argument takes at most 131072)";
  const std::string reported = launch::reportableLaunchFailure(std::string(2000, 'r'), longUrl);
  EXPECT_EQ(reported.size(), kMaxOpenFailureReasonBytes);
  EXPECT_TRUE(reported.ends_with(" " + note)) << reported;
  EXPECT_EQ(reportableOpenFailure(reported, longUrl), reported) << "the requester's pass changes nothing";
}

}  // namespace
}  // namespace tessark
