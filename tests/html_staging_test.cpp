/*
 * Stages pages into real temporary directories and checks the outcome on disk: path, bytes,
 * permissions and which names are left in the folder. Most tests go through a fixture that turns a
 * refusal into an absent path plus one entry in a list of reports, so a test can check both. A
 * table of obstacles is run twice, first without a private folder, where staging must refuse, and
 * then with one, where it must move there. Later tests cover a write cut short, both ways of
 * writing, the clearing of stale side files, and the removal of a staged file by its path.
 */
#include "capture/html_staging.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/uuid_shape.h"

namespace tessark {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

constexpr char kDirectoryName[] = "tessark-capture";

// The iterator also lists names that begin with a dot, so a leftover side file shows up. A set
// makes comparisons independent of the order in which the directory gives its entries.
std::set<std::string> entriesOf(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.insert(entry.path().filename().string());
  return names;
}

using test::isCanonicalVersion4;

// lstat describes a symbolic link itself and not its target. The mask keeps the set-ID and sticky
// bits, so a result equal to 0700 also shows that those are clear.
mode_t permissionsOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Staging through these helpers leaves its trace in two places: a path on success, or an absent
// value and one more report on failure. Tests check both, so that neither a silent refusal nor a
// report beside a success goes unnoticed.
class HtmlStagingTest : public ::testing::Test {
protected:
  std::optional<std::string> stage(std::string_view html, const std::string& base) {
    return pathOrReport(stageHTML(html, {base, kDirectoryName}));
  }
  // The staged path, or absent after keeping why in `reports`.
  std::optional<std::string> pathOrReport(Result<std::string> staged) {
    if (staged) return std::move(staged).value();
    reports.push_back(staged.error().text);
    return std::nullopt;
  }
  std::optional<std::string> stage(std::string_view html) { return stage(html, temp.path()); }
  std::string stagingDirectory() const { return temp.file(kDirectoryName); }

  TempDir temp;
  std::vector<std::string> reports;
};

TEST_F(HtmlStagingTest, CreatesMissingDirectoryAndParentsPrivatelyAndReturnsAbsoluteUuidPath) {
  // Neither "missing" nor "parent" exists yet, so staging has to create three levels.
  const std::string base = temp.file("missing/parent");
  const auto path = stage("<html></html>", base);

  ASSERT_TRUE(path.has_value());
  const std::string directory = base + "/" + kDirectoryName;
  // The min keeps substr from throwing when the path is shorter than expected; the comparison
  // below then fails with a readable message.
  const std::string name = path->substr(std::min(path->size(), directory.size() + 1));
  EXPECT_EQ(*path, directory + "/" + name);
  // 36 characters of UUID and 5 of ".html".
  EXPECT_EQ(name.size(), 41u) << name;
  EXPECT_TRUE(isCanonicalVersion4(name.substr(0, 36)) && name.ends_with(".html")) << name;
  EXPECT_EQ(readFile(*path), "<html></html>");
  EXPECT_EQ(permissionsOf(directory), 0700u);
  EXPECT_EQ(permissionsOf(*path), 0600u);
  EXPECT_EQ(entriesOf(directory).size(), 1u) << "a side file was left behind";
  EXPECT_TRUE(reports.empty());
}

// Simply adding a slash to this base would give a double one. The whole path is searched, not just
// the place of the join.
TEST_F(HtmlStagingTest, JoinsWithSingleSlashesWhenTheBaseEndsInOne) {
  const auto path = stage("x", temp.path() + "/");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(fs::path(*path).parent_path().string(), stagingDirectory());
  EXPECT_EQ(path->find("//"), std::string::npos) << *path;
}

TEST_F(HtmlStagingTest, AddsEachStagingBesideEarlierFilesUnderAFreshName) {
  // Made with 0700, since a folder that others may write to would be refused.
  ASSERT_EQ(::mkdir(stagingDirectory().c_str(), 0700), 0);
  writeFile(stagingDirectory() + "/older.html", "older");

  const auto first = stage("same text");
  const auto second = stage("same text");

  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*first, *second);
  EXPECT_EQ(readFile(*first), "same text");
  EXPECT_EQ(readFile(*second), "same text");
  EXPECT_EQ(readFile(stagingDirectory() + "/older.html"), "older");
  // The older file and the two new ones; equal text does not make two stagings share a file.
  EXPECT_EQ(entriesOf(stagingDirectory()).size(), 3u);
  EXPECT_TRUE(reports.empty());
}

class HtmlStagingContentTest : public HtmlStagingTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(HtmlStagingContentTest, FileHoldsExactlyTheBytesPassed) {
  const auto path = stage(GetParam());
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(readFile(*path), GetParam());
}

// The texts are an empty one, one with characters of two, three and four bytes, one with a zero
// byte inside, and one of 3 MiB. The third is given its length of 13 (6 + 1 + 5 + 1), because
// without it the string would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(Texts, HtmlStagingContentTest,
                         ::testing::Values(std::string(),
                                           std::string("<p>caf\xC3\xA9 \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x93\xB7</p>"),
                                           std::string("before\0after\n", 13), std::string(3 << 20, 'x')));

// Something other than a private directory of ours stands at the staging path.
struct Obstacle {
  const char* name;
  // Puts the obstacle at stagingPath. It also gets the temporary directory, so that it can create
  // or name a link's target beside it.
  std::function<void(const TempDir& temp, const std::string& stagingPath)> place;
  bool needsRoot = false;
};

void PrintTo(const Obstacle& obstacle, std::ostream* out) { *out << obstacle.name; }

// mkdir's mode is cut down by the umask: with 022, a wanted 0770 would become 0750 and no longer
// be an obstacle. chmod sets the mode exactly.
void makeDirectoryWithMode(const std::string& path, mode_t mode) {
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// Each obstacle is wrong in one respect, so a refusal can be put down to that respect alone.
const Obstacle kObstacles[] = {
    {"RegularFile", [](const TempDir&, const std::string& at) { writeFile(at, "not a directory"); }},
    {"SymlinkToOwnPrivateDirectory",
     [](const TempDir& temp, const std::string& at) {
       // The target would be acceptable in itself, so what has to be refused is the link.
       makeDirectoryWithMode(temp.file("elsewhere"), 0700);
       ASSERT_EQ(::symlink(temp.file("elsewhere").c_str(), at.c_str()), 0);
     }},
    {"DanglingSymlink",
     [](const TempDir& temp, const std::string& at) {
       // The target must stay missing: staging that followed the link and created it would add a
       // name to the base.
       ASSERT_EQ(::symlink(temp.file("not-yet").c_str(), at.c_str()), 0);
     }},
    {"GroupWritableDirectory", [](const TempDir&, const std::string& at) { makeDirectoryWithMode(at, 0770); }},
    {"WorldWritableStickyDirectory", [](const TempDir&, const std::string& at) { makeDirectoryWithMode(at, 01777); }},
    {"DirectoryOfAnotherUser",
     [](const TempDir&, const std::string& at) {
       makeDirectoryWithMode(at, 0700);
       // Only root can give a directory away, hence needsRoot. The mode stays 0700, so the owner
       // is the only thing wrong.
       ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
     },
     true},
};

class HtmlStagingObstacleTest : public HtmlStagingTest, public ::testing::WithParamInterface<Obstacle> {};

TEST_P(HtmlStagingObstacleTest, RefusesAndReportsOnceWithoutWritingAnything) {
  if (GetParam().needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory away";
  // A failed ASSERT inside place only returns from the function it stands in; this wrapper ends
  // the test as well.
  ASSERT_NO_FATAL_FAILURE(GetParam().place(temp, stagingDirectory()));
  // Taken once the obstacle is in place, so that a later difference comes from staging.
  const auto before = entriesOf(temp.path());

  EXPECT_EQ(stage("<html>secret</html>"), std::nullopt);

  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find(stagingDirectory()), std::string::npos) << reports[0];
  EXPECT_EQ(entriesOf(temp.path()), before);
  // The page could have landed in the obstacle itself or, through the link, in the link's target.
  // Names that are not directories for this obstacle are passed over.
  for (const auto& mustStayEmpty : {stagingDirectory(), temp.file("elsewhere")}) {
    if (fs::is_directory(mustStayEmpty)) {
      EXPECT_TRUE(entriesOf(mustStayEmpty).empty()) << mustStayEmpty;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Obstacles, HtmlStagingObstacleTest, ::testing::ValuesIn(kObstacles),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Whoever made the name first keeps it; everyone else stages in a private folder of their own,
// and the name in the shared base is left as it stands.
TEST_P(HtmlStagingObstacleTest, StagesInThePrivateFolderInstead) {
  if (GetParam().needsRoot && ::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory away";
  ASSERT_NO_FATAL_FAILURE(GetParam().place(temp, stagingDirectory()));
  const auto before = entriesOf(temp.path());
  // A second temporary directory, so that what is staged here can't alter the list of names in the
  // shared base.
  const TempDir own;

  // The third member names the private folder. It doesn't exist yet, so staging must create it,
  // and it adds the directory name below it just as it does in the base.
  const auto path = stageHTML("<html>secret</html>", {temp.path(), kDirectoryName, own.file("cache/tessark")});

  ASSERT_TRUE(path.ok()) << path.error().text;
  EXPECT_EQ(fs::path(*path).parent_path(), own.file("cache/tessark/") + kDirectoryName);
  EXPECT_EQ(readFile(*path), "<html>secret</html>");
  EXPECT_EQ(permissionsOf(fs::path(*path).parent_path()), 0700u);
  EXPECT_EQ(entriesOf(temp.path()), before);
}

TEST_F(HtmlStagingTest, RefusesARelativeBaseDirectory) {
  EXPECT_EQ(stage("x", "relative/dir"), std::nullopt);
  EXPECT_EQ(reports.size(), 1u);
  // A relative path is resolved against the working directory, so that is where a folder made by
  // mistake would appear.
  EXPECT_FALSE(fs::exists("relative"));
}

// A write cut short (here by a file size limit, which holds for root too) must neither return a
// path nor leave the side file behind. Runs in a child, since the limit binds the whole process.
TEST_F(HtmlStagingTest, FailedWriteLeavesNoFileAndReportsTheCause) {
  // Made beforehand, so that the child fails at writing the page and the parent has a folder to
  // look into.
  ASSERT_EQ(::mkdir(stagingDirectory().c_str(), 0700), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so it runs no destructors; otherwise its copy of the fixture
  // would remove the directory the parent still checks. Its reports are gone with it too, so the
  // exit status carries the verdict.
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Past the limit the kernel sends SIGXFSZ, which would end the child. With the signal ignored
    // the write fails with EFBIG instead, whose text is "File too large". The page of 1 MiB is far
    // above 4096 bytes.
    const rlimit small{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(10);
    const bool refused = !stage(std::string(1 << 20, 'x')).has_value();
    const bool toldWhy = reports.size() == 1 && reports[0].find("File too large") != std::string::npos &&
                         reports[0].find(stagingDirectory()) != std::string::npos;
    ::_exit(refused ? (toldWhy ? 0 : 12) : 11);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit, 11: a path came back, 12: wrong report";
  EXPECT_TRUE(entriesOf(stagingDirectory()).empty());
}

class HtmlStagingWriteTest : public HtmlStagingTest, public ::testing::WithParamInterface<StagingWrite> {
protected:
  std::optional<std::string> stageThisWay(std::string_view html) {
    return pathOrReport(stageHTML(html, {temp.path(), kDirectoryName}, GetParam()));
  }
};

// Either way of writing gives the same file: its name, its bytes, its mode, and nothing beside it.
TEST_P(HtmlStagingWriteTest, LeavesExactlyTheFinalFile) {
  const std::string html = std::string(3 << 20, 'x') + "Ã©";
  const auto path = stageThisWay(html);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(fs::path(*path).parent_path().string(), stagingDirectory());
  EXPECT_TRUE(isCanonicalVersion4(fs::path(*path).stem().string())) << *path;
  EXPECT_EQ(readFile(*path), html);
  EXPECT_EQ(permissionsOf(*path), 0600u);
  // Comparing the whole set, not just looking for the name, is what shows that no side file is
  // left.
  EXPECT_EQ(entriesOf(stagingDirectory()), std::set<std::string>{fs::path(*path).filename().string()});
  EXPECT_TRUE(reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, HtmlStagingWriteTest,
                         ::testing::Values(StagingWrite::UnnamedFileWhereOffered, StagingWrite::SideFile),
                         [](const ::testing::TestParamInfo<StagingWrite>& way) {
                           return way.param == StagingWrite::SideFile ? "SideFile" : "UnnamedFile";
                         });

// Side files left by a process killed half-way are cleared by a later staging, once nobody has
// written to them for a while; a side file still being written and other names stay.
TEST_F(HtmlStagingTest, SideFileStagingRemovesOnlyStaleSideFilesOfItsOwnNaming) {
  ASSERT_EQ(::mkdir(stagingDirectory().c_str(), 0700), 0);
  // The only name that must go: it has the shape of a side file and is made old below. Each of the
  // others differs from it in one or two respects.
  const std::string ours = ".0F8E6C1A-1B2C-4D3E-8F40-A1B2C3D4E5F6.html.partial";
  const std::string fresh = ".1F8E6C1A-1B2C-4D3E-8F40-A1B2C3D4E5F6.html.partial";
  const std::string lowerCase = ".0f8e6c1a-1b2c-4d3e-8f40-a1b2c3d4e5f6.html.partial";
  const std::string notAUuid = ".notes.html.partial";
  const std::string finished = "0F8E6C1A-1B2C-4D3E-8F40-A1B2C3D4E5F6.html";
  const std::string linked = ".2F8E6C1A-1B2C-4D3E-8F40-A1B2C3D4E5F6.html.partial";
  for (const std::string& name : {ours, fresh, lowerCase, notAUuid, finished}) {
    writeFile(stagingDirectory() + "/" + name, "old");
  }
  // The link's target is the stale file, so it dangles once that is removed. The link must still
  // be listed.
  ASSERT_EQ(::symlink(ours.c_str(), (stagingDirectory() + "/" + linked).c_str()), 0);
  const timespec tenMinutesAgo{::time(nullptr) - 600, 0};
  const timespec times[2] = {tenMinutesAgo, tenMinutesAgo};
  // The fresh file is left out and keeps its present time, which is what protects it. All the
  // others are ten minutes old, so they survive by their name or kind and not by their age.
  for (const std::string& name : {ours, lowerCase, notAUuid, finished, linked}) {
    // Without AT_SYMLINK_NOFOLLOW the link's target would get the time, and the link itself would
    // still look new.
    ASSERT_EQ(::utimensat(AT_FDCWD, (stagingDirectory() + "/" + name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }

  const auto path = stageHTML("new", {temp.path(), kDirectoryName}, StagingWrite::SideFile);

  ASSERT_TRUE(path.ok()) << path.error().text;
  EXPECT_EQ(entriesOf(stagingDirectory()),
            (std::set<std::string>{fresh, lowerCase, notAUuid, finished, linked, fs::path(*path).filename().string()}));
}

// The URL launcher removes a path it was told only when staging could have made it, in a folder
// staging would have written into.
TEST(RemoveStagedFileOfOurs, RemovesOnlyAStagedFileOfOursInAStagingFolderNoOneElseMayWrite) {
  const std::string name = "0F8E6C1A-1B2C-4D3E-8F40-A1B2C3D4E5F6.html";
  struct Case {
    const char* name;
    const char* folder;
    mode_t folderMode;
    std::string file;
    bool linkInstead;
    mode_t fileMode;
    // The expected return value, and also whether the path must be gone afterwards.
    bool removed;
  };
  // The first two rows are the accepted ones; each later row changes one thing about the first.
  const Case cases[] = {
      {"a staged file of ours", kHostStagingDirectoryName, 0700, name, false, 0600, true},
      {"in the extension's staging folder", kExtensionStagingDirectoryName, 0700, name, false, 0600, true},
      {"not named as staging names files", kHostStagingDirectoryName, 0700, "page.html", false, 0600, false},
      {"in a folder of another name", "downloads", 0700, name, false, 0600, false},
      {"in a folder its group may write", kHostStagingDirectoryName, 0770, name, false, 0600, false},
      {"a symbolic link", kHostStagingDirectoryName, 0700, name, true, 0600, false},
      {"a file others may write", kHostStagingDirectoryName, 0700, name, false, 0606, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir temp;
    const std::string folder = temp.file(c.folder);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/" + c.file;
    if (c.linkInstead) {
      writeFile(temp.file("target"), "x");
      ASSERT_EQ(::symlink(temp.file("target").c_str(), path.c_str()), 0);
    } else {
      writeFile(path, "x");
      ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
    }
    // Set after the file is in place, and by chmod so that the umask can't take away the group's
    // write permission.
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

    EXPECT_EQ(removeStagedFileOfOurs(path), c.removed);
    EXPECT_EQ(test::fileExists(path), !c.removed);
  }
  EXPECT_FALSE(removeStagedFileOfOurs(name)) << "a bare name";
}

// The form that tells a reporter instead of returning why.
TEST_F(HtmlStagingTest, WorksWithoutAReporter) {
  // A regular file stands where the folder should be, so staging has to refuse with nobody to
  // tell. Once it is unlinked the same call succeeds.
  writeFile(stagingDirectory(), "in the way");
  EXPECT_EQ(writeHTMLToTempFile("x", {temp.path(), kDirectoryName}), std::nullopt);
  ::unlink(stagingDirectory().c_str());
  EXPECT_TRUE(writeHTMLToTempFile("x", {temp.path(), kDirectoryName}).has_value());
}

}  // namespace
}  // namespace tessark
