#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/host_log.h"
#include "tests/support/temp_dir.h"

namespace tessark::host {
namespace {

using namespace std::chrono;
using test::readFile;
using test::TempDir;

// 5 March 2024, 14:07:09.750 UTC.
const system_clock::time_point kWhen = system_clock::from_time_t(1709647629) + milliseconds(750);

TEST(HostLog, FormatsTheEntry) {
  EXPECT_EQ(formatLogEntry(kWhen, "capture FAILED: x"), "2024-03-05 14:07:09 +0000  [host] capture FAILED: x\n");
  EXPECT_EQ(formatLogEntry(kWhen, ""), "2024-03-05 14:07:09 +0000  [host] \n");
  EXPECT_EQ(formatLogEntry(kWhen, "two\nlines \xC3\x97"), "2024-03-05 14:07:09 +0000  [host] two\nlines \xC3\x97\n");
}

TEST(HostLog, CreatesThenAppendsInCallOrder) {
  TempDir dir;
  const std::string path = dir.file("host.log");
  appendLogEntry(path, kWhen, "first");
  EXPECT_EQ(readFile(path), formatLogEntry(kWhen, "first"));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  appendLogEntry(path, kWhen, "second");
  appendLogEntry(path, kWhen, "third");
  EXPECT_EQ(readFile(path), formatLogEntry(kWhen, "first") + formatLogEntry(kWhen, "second") +
                                formatLogEntry(kWhen, "third"));
}

TEST(HostLog, KeepsWhatTheFileHeld) {
  TempDir dir;
  const std::string path = dir.file("host.log");
  test::writeFile(path, "earlier\n");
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
  bool ownedBySomeoneElse;
};

// Another local user who creates the log first must not get to read what we log.
TEST(HostLog, WritesOnlyToAFileOfOurOwnThatNobodyElseMayWrite) {
  const ForeignLogCase cases[] = {
      {"ours, world-writable", 0666, false},
      {"ours, group-writable", 0620, false},
      {"someone else's, private to them", 0600, true},
      {"someone else's, world-writable", 0666, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.ownedBySomeoneElse && ::geteuid() != 0) {
      std::cout << "skipped (needs root to give a file away): " << c.name << "\n";
      continue;
    }
    TempDir dir;
    const std::string path = dir.file("host.log");
    test::writeFile(path, "");
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    if (c.ownedBySomeoneElse) {
      ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    appendLogEntry(path, kWhen, "https://private.example/page");
    EXPECT_EQ(readFile(path), "");
  }
}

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
        appendLogEntry(path, kWhen, "process " + std::to_string(p) + " entry " + std::to_string(e) + " " + std::string(100, 'x'));
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t child : children) ::waitpid(child, nullptr, 0);

  // Every entry must arrive whole and exactly once.
  std::set<std::string> seen;
  std::istringstream lines(readFile(path));
  std::string line;
  const std::string prefix = "2024-03-05 14:07:09 +0000  [host] ";
  const std::string tail = " " + std::string(100, 'x');
  while (std::getline(lines, line)) {
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    ASSERT_GE(line.size(), prefix.size() + tail.size());
    ASSERT_EQ(line.substr(line.size() - tail.size()), tail) << line;
    EXPECT_TRUE(seen.insert(line.substr(prefix.size(), line.size() - prefix.size() - tail.size())).second);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcesses * kEntries));
}

}  // namespace
}  // namespace tessark::host
