// The primitives every room builds on: cutting a path, reading to an end, and the one rule for
// trusting a file as our own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/file_paths.h"
#include "common/result.h"
#include "posix/file_descriptor.h"
#include "posix/file_trust.h"

namespace tessark {
namespace {

TEST(SplitPath, CutsAtTheLastSlashWithTheRootAndBareNamesAsFolders) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  };
  // In "/c" the only slash is the root itself, so the folder stays "/" instead of becoming empty.
  // A bare "c" has no slash and gets ".", the current folder.
  for (const Case& c : {Case{"/a/b/c.html", "/a/b", "c.html"}, Case{"/c", "/", "c"}, Case{"c", ".", "c"},
                        Case{"a/b", "a", "b"}}) {
    const SplitPath split = splitPath(c.path);
    EXPECT_EQ(split.folder, c.folder) << c.path;
    EXPECT_EQ(split.name, c.name) << c.path;
    EXPECT_EQ(baseName(c.path), c.name) << c.path;
  }
}

TEST(ReadToEnd, ReadsAcrossChunksAndRefusesWhatOutgrowsItsBound) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  UniqueFd readEnd(pipeFds[0]);
  UniqueFd writeEnd(pipeFds[1]);
  const std::string written(20000, 'x');  // more than one chunk, less than a pipe holds
  ASSERT_TRUE(writeAll(writeEnd.get(), written));
  // The write end must be closed before reading, or readToEnd would wait for an end that never
  // comes.
  ASSERT_TRUE(writeEnd.close());
  std::string text;
  // The bound is inclusive: 20000 bytes pass with a bound of 20000, while below the same bytes
  // fail with 19999.
  ASSERT_TRUE(readToEnd(readEnd.get(), text, written.size()));
  EXPECT_EQ(text, written);

  ASSERT_EQ(::pipe(pipeFds), 0);
  readEnd = UniqueFd(pipeFds[0]);
  writeEnd = UniqueFd(pipeFds[1]);
  ASSERT_TRUE(writeAll(writeEnd.get(), written));
  ASSERT_TRUE(writeEnd.close());
  text.clear();
  EXPECT_FALSE(readToEnd(readEnd.get(), text, written.size() - 1));
  // EFBIG tells outgrowing the bound from a failed read.
  EXPECT_EQ(errno, EFBIG);
}

TEST(WhyNotOurs, JudgesKindOwnerAndWhoElseMayWrite) {
  const uid_t me = ::geteuid();
  // Must be neither our uid nor root's, because the MeOrRoot row expects a refusal: uid 1000 gives
  // 1001, and root gives 65534.
  const uid_t someoneElse = me == 0 ? 65534 : me + 1;
  struct Case {
    mode_t mode;
    uid_t owner;
    FileKind kind;
    Owners owners;
    Untrusted expected;
  };
  // Reading by others is accepted (0644), but a write bit for group (0620) or others (0602) is
  // not. A link with mode 0777 is reported as SymbolicLink, so its kind is judged before its write
  // bits.
  const Case cases[] = {
      {S_IFREG | 0600, me, FileKind::RegularFile, Owners::Me, Untrusted::Nothing},
      {S_IFREG | 0644, me, FileKind::RegularFile, Owners::Me, Untrusted::Nothing},
      {S_IFREG | 0620, me, FileKind::RegularFile, Owners::Me, Untrusted::OthersMayWrite},
      {S_IFREG | 0602, me, FileKind::RegularFile, Owners::Me, Untrusted::OthersMayWrite},
      {S_IFREG | 0600, someoneElse, FileKind::RegularFile, Owners::Me, Untrusted::OtherOwner},
      {S_IFREG | 0755, someoneElse, FileKind::RegularFile, Owners::MeOrRoot, Untrusted::OtherOwner},
      {S_IFDIR | 0700, me, FileKind::RegularFile, Owners::Me, Untrusted::WrongKind},
      {S_IFREG | 0600, me, FileKind::Directory, Owners::Me, Untrusted::WrongKind},
      {S_IFLNK | 0777, me, FileKind::RegularFile, Owners::Me, Untrusted::SymbolicLink},
      {S_IFDIR | 0700, me, FileKind::Directory, Owners::Me, Untrusted::Nothing},
  };
  for (const Case& c : cases) {
    // A filled-in stat stands for a real file, so other owners and kinds can be tried without
    // privileges. Fields left unset are zero.
    struct stat info {};
    info.st_mode = c.mode;
    info.st_uid = c.owner;
    EXPECT_EQ(whyNotOurs(info, c.kind, c.owners), c.expected) << std::oct << c.mode << std::dec << " uid " << c.owner;
  }
  // Skipped when run as root, where uid 0 is also "me" and Owners::Me would no longer refuse the
  // file.
  if (me != 0) {
    struct stat roots {};
    roots.st_mode = S_IFREG | 0755;
    roots.st_uid = 0;
    EXPECT_EQ(whyNotOurs(roots, FileKind::RegularFile, Owners::MeOrRoot), Untrusted::Nothing);
    EXPECT_EQ(whyNotOurs(roots, FileKind::RegularFile, Owners::Me), Untrusted::OtherOwner);
  }
}

TEST(SystemError, PutsTheSystemsReasonAfterWhatWasBeingDone) {
  EXPECT_EQ(systemError("couldn't open /x", ENOENT).text, "couldn't open /x: No such file or directory");
  // An error converts to a failed Result, and below a plain value converts to a successful one, so
  // functions can return either directly.
  const Result<int> failed = systemError("couldn't start", EACCES);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().text, "couldn't start: Permission denied");
  const Result<std::string> made = std::string("made");
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(*made, "made");
}

}  // namespace
}  // namespace tessark
