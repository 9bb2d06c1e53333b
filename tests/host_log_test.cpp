/*
 * Tests pin down how a log entry is formatted, which file it goes to and when it is dropped
 * instead. An entry passes through formatLogEntry on its way to a file: appendLogEntry takes one
 * given path, while appendHostLogEntry takes a HostLogPlaces and picks the shared log or the
 * private one. The append calls report nothing back here, so the tests read files afterwards and
 * compare them with formatLogEntry's output. Files live in temporary folders, and a fixed time
 * keeps the expected text constant. Cases that give a file or folder to another user run only as
 * root and are otherwise reported as skipped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <pwd.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/escaped_text.h"
#include "host_log/host_log.h"
#include "tests/support/temp_dir.h"

namespace tessark::host {
namespace {

using namespace std::chrono;
using test::readFile;
using test::TempDir;

// 5 March 2024, 14:07:09.750 UTC.
const system_clock::time_point kWhen = system_clock::from_time_t(1709647629) + milliseconds(750);

// The time is cut to whole seconds, not rounded: 14:07:09.750 prints as 14:07:09. A newline in the
// message becomes the two characters \n, so an entry stays on one line, while the UTF-8 bytes C3
// 97 pass unchanged. The 1,048,576-byte message is shortened to exactly kMaxLogMessageBytes; the
// prefix and the final newline come on top of that limit.
TEST(HostLog, FormatsTheEntry) {
  EXPECT_EQ(formatLogEntry(kWhen, "capture FAILED: x"), "2024-03-05 14:07:09 +0000  [host] capture FAILED: x\n");
  EXPECT_EQ(formatLogEntry(kWhen, ""), "2024-03-05 14:07:09 +0000  [host] \n");
  EXPECT_EQ(formatLogEntry(kWhen, "two\nlines \xC3\x97"), "2024-03-05 14:07:09 +0000  [host] two\\nlines \xC3\x97\n");
  EXPECT_EQ(formatLogEntry(kWhen, std::string(1 << 20, 'x')).size(),
            std::strlen("2024-03-05 14:07:09 +0000  [host] \n") + kMaxLogMessageBytes);
}

TEST(HostLog, CreatesThenAppendsInCallOrder) {
  TempDir dir;
  const std::string path = dir.file("host.log");
  appendLogEntry(path, kWhen, "first");
  EXPECT_EQ(readFile(path), formatLogEntry(kWhen, "first"));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions: read and
  // write for the owner, nothing for anyone else.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  appendLogEntry(path, kWhen, "second");
  appendLogEntry(path, kWhen, "third");
  EXPECT_EQ(readFile(path),
            formatLogEntry(kWhen, "first") + formatLogEntry(kWhen, "second") + formatLogEntry(kWhen, "third"));
}

TEST(HostLog, KeepsWhatTheFileHeld) {
  TempDir dir;
  const std::string path = dir.file("host.log");
  test::writeFile(path, "earlier\n");
  // The mode a new file gets depends on the umask, and a log that others may read, such as 0644,
  // is refused. Without this chmod the append could be dropped and the test would fail for the
  // wrong reason.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  appendLogEntry(path, kWhen, "next");
  EXPECT_EQ(readFile(path), "earlier\n" + formatLogEntry(kWhen, "next"));
}

TEST(HostLog, NeverWritesThroughASymbolicLink) {
  TempDir dir;
  const std::string target = dir.file("victim");
  test::writeFile(target, "precious\n");
  const std::string path = dir.file("host.log");
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  appendLogEntry(path, kWhen, "planted");
  EXPECT_EQ(readFile(target), "precious\n");
}

// There is no expectation after either append: the test passes when both calls come back. Opening
// a FIFO for writing normally waits until some process opens it for reading, and none does here.
TEST(HostLog, DropsTheEntryForAFifoOrDirectoryWithoutBlocking) {
  TempDir dir;
  const std::string fifo = dir.file("fifo.log");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  appendLogEntry(fifo, kWhen, "nobody reads this");  // would block forever if opened for writing
  ASSERT_EQ(::mkdir(dir.file("dir.log").c_str(), 0700), 0);
  appendLogEntry(dir.file("dir.log"), kWhen, "nor this");
}

struct ForeignLogCase {
  const char* name;
  mode_t mode;
  // When true, the file is given to uid 65534 after its mode is set, which takes root.
  bool ownedBySomeoneElse;
};

// Another local user who creates the log first must not get to read what we log.
TEST(HostLog, WritesOnlyToAFileOfOurOwnThatNobodyElseMayReadOrWrite) {
  const ForeignLogCase cases[] = {
      {"ours, world-writable", 0666, false},
      {"ours, group-writable", 0620, false},
      {"ours, readable by others", 0644, false},
      {"ours, readable by its group", 0640, false},
      {"someone else's, private to them", 0600, true},
      {"someone else's, world-writable", 0666, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ownedBySomeoneElse && ::geteuid() != 0) {
      std::cout << "skipped (needs root to give a file away): " << c.name << "\n";
      continue;
    }
    // A new folder for each case, so that no file, mode or owner carries over from the one before.
    TempDir dir;
    const std::string path = dir.file("host.log");
    test::writeFile(path, "");
    // Set explicitly because the umask may remove bits at creation: with umask 022, a file asked
    // for as 0666 comes out as 0644.
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (c.ownedBySomeoneElse) {
      ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    appendLogEntry(path, kWhen, "https://private.example/page");
    // The file began empty, so an empty read shows that no part of the entry got in.
    EXPECT_EQ(readFile(path), "");
  }
}

// Sixteen processes append 200 entries each to one file that does not exist at the start, so they
// also compete to create it. The expected result is 16 * 200 = 3200 distinct lines.
TEST(HostLog, ConcurrentProcessesLoseNoEntry) {
  TempDir dir;
  const std::string path = dir.file("host.log");
  constexpr int kProcesses = 16;
  constexpr int kEntries = 200;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int e = 0; e < kEntries; ++e) {
        appendLogEntry(path, kWhen,
                       "process " + std::to_string(p) + " entry " + std::to_string(e) + " " + std::string(100, 'x'));
      }
      ::_exit(0);
    }
    // The parent keeps each pid so that it can wait for every child; reading the file sooner could
    // miss entries still being written.
    children.push_back(pid);
  }
  for (pid_t child : children) ::waitpid(child, nullptr, 0);

  // Every entry must arrive whole and exactly once.
  std::set<std::string> seen;
  // Each line must start with the prefix and end with the tail of 100 x's. Two entries mixed
  // together, or one cut short, would break that shape.
  std::istringstream lines(readFile(path));
  std::string line;
  const std::string prefix = "2024-03-05 14:07:09 +0000  [host] ";
  const std::string tail = " " + std::string(100, 'x');
  while (std::getline(lines, line)) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // starts-with test.
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    // Must come before the subtractions below: sizes are unsigned, and a line shorter than prefix
    // plus tail would wrap round to a huge position.
    ASSERT_GE(line.size(), prefix.size() + tail.size());
    ASSERT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    // What remains between prefix and tail is, for example, "process 3 entry 17". insert() gives
    // false in second when that text is already in the set, which exposes an entry written twice.
    EXPECT_TRUE(seen.insert(line.substr(prefix.size(), line.size() - prefix.size() - tail.size())).second);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcesses * kEntries));
}

// An absolute state home wins, and trailing slashes are dropped: "/s//" gives /s/tessark/host.log.
// An empty or relative one is passed over for .local/state under the home. If the home is not
// absolute either, there is no private path and the result is nullopt.
TEST(HostLogPlaces, ThePrivateLogIsInTheStateHomeElseInTheHome) {
#if defined(__APPLE__)
  GTEST_SKIP() << "macOS keeps the private log in ~/Library/Logs (private_host_log_path_mac_test.cpp)";
#endif
  const struct {
    const char* stateHome;
    const char* home;
    std::optional<std::string> expected;
  } cases[] = {
      {"/s", "/h", "/s/tessark/host.log"},
      {"/s//", "/h", "/s/tessark/host.log"},
      {"", "/h", "/h/.local/state/tessark/host.log"},
      {"relative/state", "/h/", "/h/.local/state/tessark/host.log"},
      {"", "", std::nullopt},
      {"relative/state", "relative/home", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("state home \"") + c.stateHome + "\", home \"" + c.home + "\"");
    EXPECT_EQ(privateHostLogPath({kHostLogPath, c.stateHome, c.home}), c.expected);
  }
}

// Sets or unsets variables of this process for one test, and puts them back after it.
class ScopedEnvironment {
public:
  // A nullopt value removes the variable, which differs from setting it to an empty string.
  void set(const char* name, const std::optional<std::string>& value) {
    // Only the first change of a name records the old value; a second one would otherwise save the
    // test's own value as the original.
    if (saved_.find(name) == saved_.end()) {
      const char* old = std::getenv(name);
      // Copied into a string because the pointer from getenv may not survive the setenv or
      // unsetenv below.
      saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

private:
  // Original values by name; nullopt means the variable did not exist, so the destructor unsets it
  // again.
  std::map<std::string, std::optional<std::string>> saved_;
};

// What log() goes by: $XDG_STATE_HOME as it is, $HOME when absolute, else the passwd entry's.
TEST(HostLogPlaces, ComeFromTheEnvironmentElseThePasswdEntry) {
  const passwd* entry = ::getpwuid(::geteuid());
  ASSERT_NE(entry, nullptr);
  // Copied at once, since the passwd entry lies in storage that a later getpwuid call may
  // overwrite.
  const std::string entryHome = entry->pw_dir;
  const struct {
    std::optional<std::string> home;
    std::optional<std::string> stateHome;
    std::string expectedHome;
  } cases[] = {
      {"/h", "/s", "/h"},
      {"/h", "relative/state", "/h"},
      {std::nullopt, std::nullopt, entryHome},
      {"relative/home", "", entryHome},
      {"", std::nullopt, entryHome},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("HOME " + c.home.value_or("unset") + ", XDG_STATE_HOME " + c.stateHome.value_or("unset"));
    // Declared inside the loop, so the real environment is back before the next case starts.
    ScopedEnvironment environment;
    environment.set("HOME", c.home);
    environment.set("XDG_STATE_HOME", c.stateHome);
    const HostLogPlaces places = hostLogPlacesOfThisProcess();
    EXPECT_EQ(places.sharedPath, kHostLogPath);
    EXPECT_EQ(places.home, c.expectedHome);
    // An unset variable is reported as an empty string, and "relative/state" comes through
    // unfiltered; privateHostLogPath is what later passes over a relative path.
    EXPECT_EQ(places.stateHome, c.stateHome.value_or(""));
  }
}

// The shared log, a state home and a home, all in a folder of the test's own.
class HostLogFallback : public ::testing::Test {
protected:
  // These are names only: neither the state folder nor the home exists until a test or an append
  // makes it.
  HostLogPlaces places() const { return {sharedLog(), dir_.file("state"), dir_.file("home")}; }
  std::string sharedLog() const { return dir_.file("shared.log"); }
  std::string privateLog() const { return privateHostLogPath(places()).value_or(""); }

  // lstat describes a link itself, not what it leads to. The mask 07777 keeps the setuid, setgid
  // and sticky bits too, so a stray one would fail the comparison.
  static mode_t permissions(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }

  TempDir dir_;
};

struct SharedLogCase {
  const char* name;
  // Puts the case's object at the shared log's path; dir gives room for a link's target. It
  // returns void, which the ASSERT macros inside the lambdas require.
  std::function<void(const std::string& sharedLog, const TempDir& dir)> make;
  // Holds the reason without the path: "is a FIFO" is compared as the shared path, a space, then
  // these words.
  std::string whyNotShared;  // empty: the shared log is ours
  bool needsRoot = false;
};

// Whoever made the shared log first, every user's entries still go somewhere only they can read.
TEST_F(HostLogFallback, EntriesGoToTheSharedLogOnlyWhileItIsOursElseToThePrivateOne) {
  const passwd* nobody = ::getpwuid(65534);  // "nobody" on Debian; macOS may have none
  // The reason names the owner when the uid has a passwd entry, as in "nobody (uid 65534)", and
  // otherwise gives the bare number.
  const std::string nameOfUid65534 = nobody != nullptr ? std::string(nobody->pw_name) + " (uid 65534)" : "uid 65534";
  const SharedLogCase cases[] = {
      {"missing", [](const std::string&, const TempDir&) {}, ""},
      {"ours",
       [](const std::string& log, const TempDir&) {
         test::writeFile(log, "");
         ::chmod(log.c_str(), 0600);
       },
       ""},
      {"ours, writable by others",
       [](const std::string& log, const TempDir&) {
         // Mode 0666 lets others read as well as write, so this case also fixes which reason is
         // given when both hold: the writable one.
         test::writeFile(log, "");
         ::chmod(log.c_str(), 0666);
       },
       "is writable by other users"},
      {"ours, readable by others",
       [](const std::string& log, const TempDir&) {
         test::writeFile(log, "");
         ::chmod(log.c_str(), 0644);
       },
       "is readable by other users"},
      {"a second name for a private file of ours",
       [](const std::string& log, const TempDir& dir) {
         test::writeFile(dir.file("target"), "");
         ::chmod(dir.file("target").c_str(), 0600);
         // The file is ours with mode 0600, so the second name is the only ground for refusing it.
         // The same file could be reached under a name outside this path.
         ASSERT_EQ(::link(dir.file("target").c_str(), log.c_str()), 0);
       },
       "has 2 names (hard links)"},
      {"a symbolic link to a file of ours",
       [](const std::string& log, const TempDir& dir) {
         test::writeFile(dir.file("target"), "");
         ::chmod(dir.file("target").c_str(), 0600);
         ASSERT_EQ(::symlink(dir.file("target").c_str(), log.c_str()), 0);
       },
       "is a symbolic link"},
      {"a FIFO", [](const std::string& log, const TempDir&) { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); },
       "is a FIFO"},
      {"a directory", [](const std::string& log, const TempDir&) { ASSERT_EQ(::mkdir(log.c_str(), 0700), 0); },
       "is a directory"},
      {"another user's",
       [](const std::string& log, const TempDir&) {
         test::writeFile(log, "");
         ::chmod(log.c_str(), 0600);
         ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
       },
       "belongs to " + nameOfUid65534, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) {
      std::cout << "skipped (needs root to give a file away): " << c.name << "\n";
      continue;
    }
    const TempDir dir;
    const HostLogPlaces here{dir.file("shared.log"), dir.file("state"), dir.file("home")};
    c.make(here.sharedPath, dir);
    const bool shared = c.whyNotShared.empty();
    const std::string expectedPath = shared ? here.sharedPath : privateHostLogPath(here).value_or("");

    // Asked before anything is appended, so in the "missing" case the shared path must be chosen
    // although no file is there yet.
    const HostLogLocation location = hostLogLocation(here);
    EXPECT_EQ(location.path, expectedPath);
    EXPECT_EQ(location.whyNotShared, shared ? "" : here.sharedPath + " " + c.whyNotShared);
    // With neither a state home nor a home there is nowhere to fall back to, and an unusable
    // shared log leaves the path empty.
    EXPECT_EQ(hostLogLocation({here.sharedPath, "", ""}).path, shared ? here.sharedPath : "");

    appendHostLogEntry(here, kWhen, "first");
    // The first entry may have to create the log and its folders; the second must find them
    // acceptable and land in the same file.
    appendHostLogEntry(here, kWhen, "second");
    EXPECT_EQ(readFile(expectedPath), formatLogEntry(kWhen, "first") + formatLogEntry(kWhen, "second"));
    if (!shared) {
      EXPECT_EQ(readFile(dir.file("target")), "");  // what a link led to, if any
      if (c.needsRoot) {
        EXPECT_EQ(readFile(here.sharedPath), "");
      }
    }
  }
}

TEST_F(HostLogFallback, MakesTheMissingStateFoldersPrivateToTheUser) {
#if defined(__APPLE__)
  GTEST_SKIP() << "macOS keeps the private log in ~/Library/Logs (private_host_log_path_mac_test.cpp)";
#endif
  ASSERT_EQ(::mkdir(dir_.file("home").c_str(), 0755), 0);
  // A FIFO at the shared path is a way, needing no root, to make the shared log unusable and send
  // entries to the private one.
  ASSERT_EQ(::mkfifo(sharedLog().c_str(), 0600), 0);
  // The relative state home is passed over, so the path goes through .local/state under the home,
  // where three folders are missing.
  const HostLogPlaces withoutStateHome{sharedLog(), "relative/state", dir_.file("home")};
  appendHostLogEntry(withoutStateHome, kWhen, "entry");

  const std::string log = dir_.file("home/.local/state/tessark/host.log");
  EXPECT_EQ(readFile(log), formatLogEntry(kWhen, "entry"));
  EXPECT_EQ(permissions(log), 0600u);
  for (const char* folder : {"home/.local", "home/.local/state", "home/.local/state/tessark"}) {
    EXPECT_EQ(permissions(dir_.file(folder)), 0700u) << folder;
  }
  // Only folders the append creates get 0700; the home was there before and keeps its own mode.
  EXPECT_EQ(permissions(dir_.file("home")), 0755u);
}

TEST_F(HostLogFallback, RefusesALinkOrAFifoAsThePrivateLogAndLosesOnlyThatEntry) {
  ASSERT_EQ(::mkfifo(sharedLog().c_str(), 0600), 0);
  // This entry also creates the state folders, which the link and the FIFO placed at the same path
  // later rely on.
  appendHostLogEntry(places(), kWhen, "before");
  ASSERT_EQ(readFile(privateLog()), formatLogEntry(kWhen, "before"));
  // The good log is set aside to free its name, and put back before the last entry.
  ASSERT_EQ(::rename(privateLog().c_str(), dir_.file("kept.log").c_str()), 0);

  test::writeFile(dir_.file("victim"), "precious\n");
  ASSERT_EQ(::symlink(dir_.file("victim").c_str(), privateLog().c_str()), 0);
  appendHostLogEntry(places(), kWhen, "through the link");
  EXPECT_EQ(readFile(dir_.file("victim")), "precious\n");
  ASSERT_EQ(::unlink(privateLog().c_str()), 0);

  ASSERT_EQ(::mkfifo(privateLog().c_str(), 0600), 0);
  appendHostLogEntry(places(), kWhen, "into the FIFO");  // would block forever if opened for writing
  ASSERT_EQ(::unlink(privateLog().c_str()), 0);

  ASSERT_EQ(::rename(dir_.file("kept.log").c_str(), privateLog().c_str()), 0);
  appendHostLogEntry(places(), kWhen, "after");
  // The two refused entries are gone for good: they are not held back and written once the log is
  // usable again.
  EXPECT_EQ(readFile(privateLog()), formatLogEntry(kWhen, "before") + formatLogEntry(kWhen, "after"));
}

// Anyone who may look into the folder learns when a capture failed from the file alone, and a
// folder that is a link may lead anywhere.
TEST_F(HostLogFallback, WritesOnlyInAFolderOfOursThatNobodyElseMayEnter) {
#if defined(__APPLE__)
  GTEST_SKIP() << "macOS keeps the private log in ~/Library/Logs (private_host_log_path_mac_test.cpp)";
#endif
  const struct {
    const char* name;
    std::function<void(const std::string& folder, const TempDir& dir)> make;
    bool needsRoot = false;
  } cases[] = {
      {"open to its group", [](const std::string& folder, const TempDir&) { ::chmod(folder.c_str(), 0750); }},
      {"readable by others", [](const std::string& folder, const TempDir&) { ::chmod(folder.c_str(), 0704); }},
      {"a link to a private folder of ours",
       [](const std::string& folder, const TempDir& dir) {
         ASSERT_EQ(::mkdir(dir.file("elsewhere").c_str(), 0700), 0);
         // The empty folder has to go before a link can take its name. The link's target is ours
         // with mode 0700, so being a link is the only ground for refusal.
         ASSERT_EQ(::rmdir(folder.c_str()), 0);
         ASSERT_EQ(::symlink(dir.file("elsewhere").c_str(), folder.c_str()), 0);
       }},
      {"another user's",
       [](const std::string& folder, const TempDir&) { ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) {
      std::cout << "skipped (needs root to give a folder away): " << c.name << "\n";
      continue;
    }
    const TempDir dir;
    // The empty home leaves the state home as the single private place, so a refused folder means
    // the entry is dropped.
    const HostLogPlaces here{dir.file("shared.log"), dir.file("state"), ""};
    ASSERT_EQ(::mkfifo(here.sharedPath.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(dir.file("state").c_str(), 0700), 0);
    // Made private first, so that each case spoils exactly one property of an otherwise acceptable
    // folder.
    ASSERT_EQ(::mkdir(dir.file("state/tessark").c_str(), 0700), 0);
    c.make(dir.file("state/tessark"), dir);
    appendHostLogEntry(here, kWhen, "https://private.example/page");
    EXPECT_FALSE(test::fileExists(dir.file("state/tessark/host.log")));
    // In the link case, a log written through the link would turn up here.
    EXPECT_FALSE(test::fileExists(dir.file("elsewhere/host.log")));
  }
}

}  // namespace
}  // namespace tessark::host
