// The setup tool's doctor: what it finds wrong with a manifest, how the report words it, the probe
// that starts a host and ends all it left behind, and which browsers count installed and ready.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "common/json_reader.h"
#include "registration/doctor/doctor.h"
#include "registration/doctor/host_probe.h"
#include "registration/doctor/installed_browsers.h"
#include "registration/doctor/manifest_checks.h"
#include "registration/doctor/report.h"
#include "registration/registry/host_manifest.h"
#include "registration/registry/vanishing_paths.h"
#include "tests/support/process.h"
#include "tests/support/registration_ids.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tessark::registration {
namespace {

// Root's rules for manifest files are tested in file_walk_test.cpp; these are everyone's.
constexpr bool kAsUser = false;

TEST(HostManifest, WhatRegisteringWritesPassesItsOwnInspection) {
  for (const BrowserFamily family : {BrowserFamily::Chromium, BrowserFamily::Firefox}) {
    const JsonObject manifest = manifestFor(family, registrationWithBothIds());
    for (const Finding& finding : inspectManifest(family, manifest, kHostName, {kChromiumId, kFirefoxId}, "register")) {
      EXPECT_NE(finding.verdict, Verdict::Problem) << finding.text;
    }
  }
}

// Each fault a manifest can have, named by the problem the doctor reports for it.
TEST(ManifestInspection, NamesEachFaultOfABrokenManifest) {
  struct Case {
    BrowserFamily family;
    std::string manifest;
    std::string problem;
  };
  const std::string origins = R"("allowed_origins":["chrome-extension://hhamfkfahmcllpfnipkdpjicdbjhfdob/"])";
  const std::string common = R"("description":"d","type":"stdio")";
  const Case cases[] = {
      {BrowserFamily::Chromium,
       R"({"name":"com.zentravik.tessark",)" + common + R"(,"path":"TessarkNativeHost",)" + origins + "}",
       "is relative"},
      {BrowserFamily::Chromium, R"({"name":"com.zentravik.tessark",)" + common + "," + origins + "}",
       "names no host program"},
      {BrowserFamily::Chromium, R"({"name":"com.zentravik.tessark",)" + common + R"(,"path":"/h"})",
       "lets no extension in"},
      {BrowserFamily::Chromium,
       R"({"name":"com.zentravik.tessark",)" + common + R"(,"path":"/h","allowed_origins":[]})",
       "lets no extension in"},
      {BrowserFamily::Chromium,
       R"({"name":"com.zentravik.tessark",)" + common + R"(,"path":"/h","allowed_origins":["chrome-extension://*/"]})",
       "entry \"chrome-extension://*/\" lets no extension in"},
      {BrowserFamily::Chromium,
       R"({"name":"com.zentravik.tessark",)" + common +
           R"(,"path":"/h","allowed_origins":["chrome-extension://abcdefghijklmnopabcdefghijklmnop/"]})",
       "does not let hhamfkfahmcllpfnipkdpjicdbjhfdob in"},
      {BrowserFamily::Chromium, R"({"name":"com.zentravik.tessark","type":"stdio","path":"/h",)" + origins + "}",
       "no \"description\""},
      {BrowserFamily::Chromium, R"({"name":"com.zentravik.other",)" + common + R"(,"path":"/h",)" + origins + "}",
       "its \"name\" is \"com.zentravik.other\""},
      {BrowserFamily::Chromium,
       R"({"name":"com.zentravik.tessark","description":"d","type":"pipe","path":"/h",)" + origins + "}",
       "\"type\" is not \"stdio\""},
      {BrowserFamily::Firefox, R"({"name":"com.zentravik.tessark",)" + common + R"(,"path":"/h",)" + origins + "}",
       "refuses it for the property \"allowed_origins\""},
      {BrowserFamily::Firefox,
       R"({"name":"com.zentravik.tessark",)" + common + R"(,"path":"/h","allowed_extensions":["tessark"]})",
       "entry \"tessark\" lets no extension in"},
  };
  for (const Case& c : cases) {
    const auto parsed = parseJson(c.manifest);
    ASSERT_TRUE(parsed && parsed->isObject()) << c.manifest;
    const auto findings = inspectManifest(c.family, *parsed->object(), kHostName, {kChromiumId}, "the command");
    const auto named = std::find_if(findings.begin(), findings.end(), [&](const Finding& finding) {
      return finding.verdict == Verdict::Problem && finding.text.find(c.problem) != std::string::npos &&
             finding.fix.starts_with("run: the command");
    });
    EXPECT_NE(named, findings.end()) << "no problem \"" << c.problem << "\" for " << c.manifest;
  }
}

// Each verdict has its own label, and what to do about a finding is shown only under a problem
// ("fix") or a check not made ("to check it").
TEST(DoctorReport, LabelsEachVerdictAndWhatToDoAboutIt) {
  DoctorReport report;
  report.lookedForInstalledBrowsers = true;
  BrowserReport chromium{Browser::Chromium, "/hosts/m.json", {}, false, "/usr/bin/chromium", false};
  chromium.findings = {Finding::ok("the manifest parses"), Finding{Verdict::Ok, "fine", "nothing to do"},
                       Finding::problem("broken", "run: register"), Finding::notChecked("unseen", "look yourself")};
  report.browsers = {chromium, BrowserReport{Browser::Firefox, {}, {}, false, {}, true}};
  report.schemeFinding = Finding::ok("tessark:// URLs open with T");
  report.hostLogFinding = Finding::ok("host log: /tmp/log");
  EXPECT_EQ(formatReport(report),
            "Chromium: /hosts/m.json\n"
            "  installed: /usr/bin/chromium\n"
            "  ok: the manifest parses\n"
            "  ok: fine\n"
            "  problem: broken\n"
            "    fix: run: register\n"
            "  not checked: unseen\n"
            "    to check it: look yourself\n"
            "Firefox: not installed; skipped\n"
            "Desktop:\n"
            "  ok: tessark:// URLs open with T\n"
            "  ok: host log: /tmp/log\n"
            "Not ready for any browser. Installed but not ready: Chromium.\n");
}

// Whether a process the probed host started and left behind, by the id it wrote down, has ended
// (killed but not yet reaped by whoever inherited it counts as ended). On a busy machine the probe
// can stop a host that never answers before it got to start anything: nothing to outlive it then.
bool processHasEnded(const std::string& pidFile) {
  const std::string written = test::readFile(pidFile);
  if (written.find('\n') == std::string::npos) return true;
  const pid_t pid = static_cast<pid_t>(std::stol(written));
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t end = line.rfind(')');
  return end != std::string::npos && line.compare(end, 3, ") Z") == 0;
}

TEST(HostProbe, EndsEverythingTheHostLeftBehind) {
  struct Case {
    const char* name;
    const char* script;
    ProbeStatus status;
    std::chrono::milliseconds wait;
  };
  // The probe's wait: long for the host that answers, so a busy machine can't turn its answer into
  // a timeout; short for the one that never will, since that case waits all of it.
  const Case cases[] = {
      {"answered, then exited", "printf '\\013\\000\\000\\000{\"ok\":true}'", ProbeStatus::Answered,
       test::kGenerousWait},
      {"never answers", "exec sleep 60", ProbeStatus::TimedOut, std::chrono::milliseconds(500)},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string host = dir.file("host");
    test::writeFile(host, "#!/bin/sh\nsleep 60 </dev/null >/dev/null 2>&1 &\necho $! > '" + dir.file("left-behind") +
                              "'\n" + c.script + "\n");
    ::chmod(host.c_str(), 0755);
    const ProbeResult result = probeHost(host, {}, kProbeRequest, c.wait, {});
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_TRUE(test::waitUntil([&] { return processHasEnded(dir.file("left-behind")); }))
        << c.name << ": the host's child outlived the probe";
  }
}

// Whoever runs the doctor, the host it starts gets nothing of theirs but what a browser would
// hand it: no terminal, no open descriptor, no ignored or blocked signal, no variable but the
// places it is given. The host notes what it got, reading /proc with shell builtins alone.
TEST(HostProbe, StartsTheHostDetachedFromItsCaller) {
  if (::access("/proc/self/stat", R_OK) != 0) GTEST_SKIP() << "reads what the host got from /proc";
  test::TempDir dir;
  const std::string host = dir.file("host");
  const std::string noted = dir.file("noted");
  test::writeFile(host,
                  "#!/bin/sh\n{\n"
                  "read -r stat < /proc/$$/stat; set -- $stat; echo \"session leader $(($1 == $6)) terminal $7\"\n"
                  "for fd in 3 4 5 6 7 8 9; do [ -e /proc/$$/fd/$fd ] && echo \"descriptor $fd\"; done\n"
                  "while read -r key value; do case $key in SigIgn:|SigBlk:) echo \"$key $value\";; esac; done "
                  "< /proc/$$/status\n"
                  "echo \"variable ${TESSARK_PROBE_LEAK:-none} PATH $PATH\"\n"
                  "echo \"HOME $HOME XDG_STATE_HOME ${XDG_STATE_HOME-unset}\"\n"
                  "} > '" +
                      noted + "'\nprintf '\\013\\000\\000\\000{\"ok\":true}'\n");
  ASSERT_EQ(::chmod(host.c_str(), 0755), 0);

  // The caller's state: a descriptor without close-on-exec, an ignored and a blocked signal, and
  // a variable of its own.
  const int open = ::open("/dev/null", O_RDONLY);
  ASSERT_EQ(::dup2(open, 7), 7);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGUSR1, &ignore, &previous);
  sigset_t blocked;
  sigset_t previousMask;
  ::sigemptyset(&blocked);
  ::sigaddset(&blocked, SIGUSR2);
  ::sigprocmask(SIG_BLOCK, &blocked, &previousMask);
  ::setenv("TESSARK_PROBE_LEAK", "leaked", 1);

  const ProbeResult result = probeHost(host, {}, kProbeRequest, test::kGenerousWait, {dir.path(), dir.file("state")});

  ::unsetenv("TESSARK_PROBE_LEAK");
  ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  ::sigaction(SIGUSR1, &previous, nullptr);
  ::close(7);
  ::close(open);
  EXPECT_EQ(result.status, ProbeStatus::Answered);
  EXPECT_EQ(test::readFile(noted),
            "session leader 1 terminal 0\n"
            "SigBlk: 0000000000000000\n"
            "SigIgn: 0000000000000000\n"
            "variable none PATH /usr/bin:/bin\n"
            "HOME " +
                dir.path() + " XDG_STATE_HOME " + dir.file("state") + "\n");
}

// On Linux a browser shows itself installed by an executable program of its names on PATH, by
// one in its fixed place, or by its .desktop file in an XDG data folder; anything else under
// those names does not count.
TEST(InstalledBrowsers, AreFoundOnPathInTheirPlacesAndByTheirDesktopFiles) {
  if (currentOperatingSystem() != OperatingSystem::Linux) GTEST_SKIP() << "macOS looks for application bundles";
  enum class Made { Program, File, Folder };
  struct Case {
    const char* name;
    std::string made;  // under the test's folder; empty for nothing
    Made kind;
    std::optional<Browser> found;
  };
  const Case cases[] = {
      {"nothing", "", Made::File, std::nullopt},
      {"a program in the second PATH folder", "bin2/google-chrome-stable", Made::Program, Browser::Chrome},
      {"a program that cannot run", "bin1/firefox", Made::File, std::nullopt},
      {"a folder under a program's name", "bin1/vivaldi", Made::Folder, std::nullopt},
      {"a program in a relative PATH folder", "relative/brave-browser", Made::Program, std::nullopt},
      {"a program in its fixed place", "root/usr/lib/chromium/chromium", Made::Program, Browser::Chromium},
      {"a .desktop file under the default data home", "home/.local/share/applications/brave-browser.desktop",
       Made::File, Browser::Brave},
      {"a .desktop file in a data folder", "share/applications/microsoft-edge.desktop", Made::File, Browser::Edge},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    if (!c.made.empty()) {
      const std::filesystem::path made = dir.file(c.made);
      std::filesystem::create_directories(c.kind == Made::Folder ? made : made.parent_path());
      if (c.kind != Made::Folder) test::writeFile(made, "#!/bin/sh\n");
      if (c.kind == Made::Program) ::chmod(made.c_str(), 0755);
    }
    // The relative folder leads to the test's own from the current folder, as a relative PATH
    // entry would if it were taken.
    const std::string relative = std::filesystem::relative(dir.file("relative")).string();
    ASSERT_FALSE(relative.starts_with('/'));
    const BrowserSearch search{dir.file("home"), dir.file("bin1") + "::" + relative + ":" + dir.file("bin2"), "",
                               dir.file("share"), dir.file("root")};
    for (Browser browser : kAllBrowsers) {
      const std::optional<std::string> found = findInstalledBrowser(browser, search);
      if (c.found == browser) EXPECT_EQ(found, dir.file(c.made)) << c.name;
      else EXPECT_EQ(found, std::nullopt) << c.name << ": " << displayName(browser);
    }
  }
}

// A browser installed as a Snap or Flatpak, under roots of the test's own, with a registration
// that is otherwise in order.
TEST(SandboxedBrowsers, AreNamedAndNotCountedReady) {
  struct Case {
    const char* name;
    std::string installed;  // made under the test's roots; empty for none
    std::string said;       // in the finding, after the roots' folder
    std::string confined;   // the browser's own folder, under the home
  };
  const Case cases[] = {
      {"not sandboxed", "", "", ""},
      {"a Snap", "snap/bin/chromium", "Chromium is installed as a Snap (", "home/snap/chromium/"},
      {"a system-wide Flatpak", "flatpak/org.chromium.Chromium", "Chromium is installed as a Flatpak (",
       "home/.var/app/org.chromium.Chromium/"},
      {"a per-user Flatpak", "home/.local/share/flatpak/app/org.chromium.Chromium",
       "Chromium is installed as a Flatpak (", "home/.var/app/org.chromium.Chromium/"},
      {"another browser's Flatpak", "flatpak/org.mozilla.firefox", "", ""},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string hosts = dir.file("hosts");
    const HostRegistration registration{kHostName, TESSARK_HOST_PATH, {kChromiumId}};
    ASSERT_EQ(writeManifestFile(hosts, manifestFileName(kHostName),
                                *manifestText(manifestFor(BrowserFamily::Chromium, registration)), kAsUser),
              std::nullopt);
    if (!c.installed.empty()) std::filesystem::create_directories(dir.file(c.installed));
    DoctorRequest request;
    request.browsers = {{Browser::Chromium, {hosts}}};
    request.hostName = kHostName;
    request.sandboxRoots = SandboxRoots{
        dir.file("snap/bin"), {dir.file("flatpak"), dir.file("home/.local/share/flatpak/app")}, dir.file("home")};
    const DoctorReport report = runDoctor(request);
    ASSERT_EQ(report.browsers.size(), 1u);
    const BrowserReport& browser = report.browsers.front();
    const auto sandboxed = std::find_if(browser.findings.begin(), browser.findings.end(), [](const Finding& finding) {
      return finding.text.find("is installed as a") != std::string::npos;
    });
    if (c.said.empty()) {
      EXPECT_TRUE(browser.ready) << c.name << "\n" << formatReport(report);
      EXPECT_EQ(sandboxed, browser.findings.end()) << c.name;
      continue;
    }
    EXPECT_FALSE(browser.ready) << c.name;
    ASSERT_NE(sandboxed, browser.findings.end()) << c.name;
    EXPECT_EQ(sandboxed->verdict, Verdict::NotChecked) << c.name;
    EXPECT_NE(sandboxed->text.find(c.said + dir.file(c.installed) + ")"), std::string::npos) << sandboxed->text;
    EXPECT_NE(sandboxed->text.find("under " + dir.file(c.confined)), std::string::npos) << sandboxed->text;
  }
}

// The doctor, by macOS's rules, names a manifest whose program is in a translocated copy of the
// application as a problem, with the fix, and does not count that browser ready.
TEST(Doctor, ReportsAManifestNamingAProgramThatWillVanish) {
  test::TempDir dir;
  const std::string hosts = dir.file("hosts");
  const std::string translocated =
      "/private/var/folders/x1/T/AppTranslocation/6A1B2C3D-4E5F-4A1B-8C2D-3E4F5A6B7C8D/d/Tessark.app/Contents/MacOS/"
      "TessarkNativeHost";
  const HostRegistration registration{kHostName, translocated, {kChromiumId}};
  ASSERT_EQ(writeManifestFile(hosts, manifestFileName(kHostName),
                              *manifestText(manifestFor(BrowserFamily::Chromium, registration)), kAsUser),
            std::nullopt);
  DoctorRequest request;
  request.browsers = {{Browser::Chrome, {hosts}}};
  request.hostName = kHostName;
  request.registerCommand = [](Browser) { return std::string("tessark-native-host-setup register --browser chrome"); };
  request.system = OperatingSystem::MacOS;
  const DoctorReport report = runDoctor(request);
  ASSERT_EQ(report.browsers.size(), 1u);
  const BrowserReport& browser = report.browsers.front();
  EXPECT_FALSE(browser.ready);
  const auto vanishing = std::find_if(browser.findings.begin(), browser.findings.end(), [](const Finding& finding) {
    return finding.text.find("translocated copy") != std::string::npos;
  });
  ASSERT_NE(vanishing, browser.findings.end()) << formatReport(report);
  EXPECT_EQ(vanishing->verdict, Verdict::Problem);
  EXPECT_NE(vanishing->fix.find("/Applications"), std::string::npos) << vanishing->fix;
}

// Brave on macOS may read Chrome's per-user folder instead of its own: the doctor checks that one
// too and says which manifest each kind of Brave release reads.
TEST(Doctor, ChecksTheFolderBraveMayReadInstead) {
  enum class InChromesFolder { Nothing, OursLettingBraveIn, OursForAnotherExtension, SomeoneElses };
  const struct {
    const char* name;
    InChromesFolder chromes;
    Verdict verdict;
    const char* said;
  } cases[] = {
      {"nothing", InChromesFolder::Nothing, Verdict::Problem, "where there is no manifest"},
      {"ours", InChromesFolder::OursLettingBraveIn, Verdict::Ok, "whose manifest names " TESSARK_HOST_PATH " too"},
      {"another extension's", InChromesFolder::OursForAnotherExtension, Verdict::Problem,
       "does not let it reach the host"},
      {"someone else's", InChromesFolder::SomeoneElses, Verdict::Problem, "not one of ours"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string braves = dir.file("brave");
    const std::string chromes = dir.file("chrome");
    const HostRegistration brave{kHostName, TESSARK_HOST_PATH, {kChromiumId}};
    ASSERT_EQ(writeManifestFile(braves, manifestFileName(kHostName),
                                *manifestText(manifestFor(BrowserFamily::Chromium, brave)), kAsUser),
              std::nullopt);
    HostRegistration chrome = brave;
    if (c.chromes == InChromesFolder::OursForAnotherExtension) chrome.extensionIds = {kOtherChromiumId};
    if (c.chromes == InChromesFolder::SomeoneElses) chrome.hostPath = "/opt/other/other-host";
    if (c.chromes != InChromesFolder::Nothing) {
      ASSERT_EQ(writeManifestFile(chromes, manifestFileName(kHostName),
                                  *manifestText(manifestFor(BrowserFamily::Chromium, chrome)), kAsUser),
                std::nullopt);
    }
    DoctorRequest request;
    request.browsers = {{Browser::Brave, {braves}, true, chromes}};
    request.hostName = kHostName;
    request.expectedIds = {kChromiumId};
    const DoctorReport report = runDoctor(request);
    ASSERT_EQ(report.browsers.size(), 1u);
    const BrowserReport& browser = report.browsers.front();
    const auto alternative = std::find_if(browser.findings.begin(), browser.findings.end(), [](const Finding& finding) {
      return finding.text.find("some of its releases read") != std::string::npos;
    });
    ASSERT_NE(alternative, browser.findings.end()) << formatReport(report);
    EXPECT_EQ(alternative->verdict, c.verdict) << alternative->text;
    EXPECT_NE(alternative->text.find(dir.file("chrome/com.zentravik.tessark.json")), std::string::npos)
        << alternative->text;
    EXPECT_NE(alternative->text.find(c.said), std::string::npos) << alternative->text;
    EXPECT_EQ(browser.ready, c.verdict == Verdict::Ok) << formatReport(report);
  }
}

}  // namespace
}  // namespace tessark::registration
