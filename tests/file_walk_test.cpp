// Root's rules: which programs and manifests only root can change, the walk that follows no link
// of another user's, and what root reads of a manifest. Judged against made-up files, so every
// case runs as any user; a few run on the system's own files too.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "registration/file_walk/confined_walk.h"
#include "registration/registry/manifest_reading_as_root.h"
#include "registration/file_walk/program_ownership.h"
#include "tests/support/fake_file_facts.h"
#include "tests/support/temp_dir.h"

namespace tessark::registration {
namespace {

// What a judgement accepted (empty when refused) and why it refused (empty when accepted).
std::string pathOf(const Result<std::string>& judged) { return judged.ok() ? *judged : std::string(); }
std::string reasonOf(const Result<std::string>& judged) { return judged.ok() ? std::string() : judged.error().text; }

constexpr uid_t kUser = 4242;

// /opt/outer/inner/TessarkNativeHost, each with the owner and mode a case gives it.
struct Layout {
  mode_t outerMode = 0755;
  uid_t outerOwner = 0;
  mode_t innerMode = 0755;
  uid_t innerOwner = 0;
  mode_t programMode = 0755;
  uid_t programOwner = 0;
};

struct ProgramCase {
  const char* name;
  Layout layout;
  const char* refusedFor;  // "outer", "inner", "program", or nullptr when accepted
  const char* reason;
};

constexpr char kOuter[] = "/opt/outer";
constexpr char kInner[] = "/opt/outer/inner";
constexpr char kProgram[] = "/opt/outer/inner/TessarkNativeHost";

void expectJudged(const ProgramCase& c) {
  test::FakeFileFacts files;
  files.folder("/opt");
  files.folder(kOuter, c.layout.outerOwner, c.layout.outerMode);
  files.folder(kInner, c.layout.innerOwner, c.layout.innerMode);
  files.file(kProgram, c.layout.programOwner, c.layout.programMode);
  const Result<std::string> checked = rootOnlyProgram(kProgram, files);
  if (c.refusedFor == nullptr) {
    EXPECT_EQ(pathOf(checked), kProgram) << c.name << ": " << reasonOf(checked);
    return;
  }
  EXPECT_TRUE(pathOf(checked).empty()) << c.name;
  const std::string refused = std::string(c.refusedFor) == "outer"   ? kOuter
                              : std::string(c.refusedFor) == "inner" ? kInner
                                                                     : kProgram;
  EXPECT_EQ(reasonOf(checked).rfind(refused + c.reason, 0), 0u) << c.name << ": " << reasonOf(checked);
}

TEST(RootOnlyPrograms, AreThoseNoOtherUserCanChange) {
  const ProgramCase cases[] = {
      {"root's, in root's folders", {}, nullptr, ""},
      {"another user's", {.programOwner = kUser}, "program", " is owned by uid 4242, not by root"},
      {"writable by its group", {.programMode = 0775}, "program", " is writable by users other than root"},
      {"writable by anyone", {.programMode = 0757}, "program", " is writable by users other than root"},
      {"in another user's folder", {.innerOwner = kUser}, "inner", " is owned by"},
      {"in a folder anyone can write to", {.innerMode = 0777}, "inner", " is writable by users other than root"},
      {"below a folder its group can write to", {.outerMode = 0775}, "outer", " is writable by users other than root"},
  };
  for (const ProgramCase& c : cases) expectJudged(c);
}

// A sticky folder of root's, like /tmp, lets others add entries but not rename or remove root's,
// so it may stand above a program of root's however writable it is; no other writable folder may.
TEST(RootOnlyPrograms, TrustAStickyFolderOfRootsAboveEntriesOfRoots) {
  const ProgramCase cases[] = {
      {"sticky and writable by anyone, like /tmp", {.outerMode = 01777}, nullptr, ""},
      {"sticky and writable by its group", {.outerMode = 01775}, nullptr, ""},
      {"sticky and root's alone", {.outerMode = 01755}, nullptr, ""},
      {"writable by anyone, not sticky", {.outerMode = 0777}, "outer", " is writable by users other than root"},
      {"sticky but another user's", {.outerMode = 01777, .outerOwner = kUser}, "outer", " is owned by"},
      {"sticky, above a folder of another user's", {.outerMode = 01777, .innerOwner = kUser}, "inner", " is owned by"},
      {"sticky, the program writable by others",
       {.outerMode = 01777, .programMode = 01777},
       "program",
       " is writable by users other than root"},
      {"a sticky bit on the program itself",
       {.programMode = 01757},
       "program",
       " is writable by users other than root"},
  };
  for (const ProgramCase& c : cases) expectJudged(c);
}

// A folder anyone may add to (/tmp) can hold a hard link to any program of root's, made by anyone
// (unless the kernel protects hard links, which it does not by default): the link has root's
// owner and mode, and only where it lies tells it apart.
TEST(RootOnlyPrograms, AreNeverFilesLyingDirectlyInAFolderOthersCanAddTo) {
  test::FakeFileFacts files;
  files.folder("/bin");
  files.file("/bin/TessarkNativeHost", 0, 0755);
  files.file("/bin/python3", 0, 0755);
  files.folder("/shared", 0, 01777);
  files.folder("/shared/roots");
  files.hardLink("/shared/TessarkNativeHost", "/bin/TessarkNativeHost");
  files.hardLink("/shared/TessarkExtension", "/bin/python3");
  files.symlink("/shared/roots/TessarkNativeHost", "/bin/python3");
  files.hardLink("/shared/roots/TessarkExtension", "/bin/TessarkNativeHost");
  files.symlink("/bin/linked-in", "/shared/TessarkNativeHost");
  files.file("/shared/com.zentravik.tessark.json");
  struct Case {
    const char* name;
    std::string at;
    const char* refusal;  // nullptr when accepted
  };
  const Case cases[] = {
      {"our program, hard-linked directly into the shared folder", "/shared/TessarkNativeHost", " lies directly in "},
      {"another program of root's, hard-linked there under our name", "/shared/TessarkExtension", " lies directly in "},
      {"a link from a folder of root's to such a hard link", "/bin/linked-in",
       "/shared/TessarkNativeHost lies directly in /shared, a folder others can write to"},
      {"a link named as ours to another program of root's", "/shared/roots/TessarkNativeHost",
       "/shared/roots/TessarkNativeHost (it leads to /bin/python3) is not TessarkNativeHost or TessarkExtension"},
      {"our program in a folder of root's inside the shared one", "/shared/roots/TessarkExtension", nullptr},
  };
  for (const Case& c : cases) {
    const Result<std::string> checked = rootOnlyProgram(c.at, files);
    if (c.refusal == nullptr) {
      EXPECT_EQ(pathOf(checked), c.at) << c.name << ": " << reasonOf(checked);
      continue;
    }
    EXPECT_TRUE(pathOf(checked).empty()) << c.name;
    EXPECT_NE(reasonOf(checked).find(c.refusal), std::string::npos) << c.name << ": " << reasonOf(checked);
  }
  // A manifest there is nobody's word in particular either.
  EXPECT_NE(reasonOf(rootOnlyFile("/shared/com.zentravik.tessark.json", files)).find(" lies directly in "),
            std::string::npos);
}

TEST(RootOnlyPrograms, AreRegularFilesThatExist) {
  test::FakeFileFacts files;
  files.folder("/bin");
  files.fifo("/bin/TessarkNativeHost");
  files.folder("/bin/TessarkExtension");
  EXPECT_EQ(reasonOf(rootOnlyProgram("/bin/TessarkNativeHost", files)), "/bin/TessarkNativeHost is not a regular file");
  EXPECT_EQ(reasonOf(rootOnlyProgram("/bin/TessarkExtension", files)), "/bin/TessarkExtension is not a regular file");
  EXPECT_EQ(reasonOf(rootOnlyProgram("/bin/missing", files)).rfind("/bin/missing cannot be resolved: ", 0), 0u);
}

// On the system's own files, as whoever runs the test.
TEST(RootOnlyPrograms, AreRunByTheirResolvedPathAndJudgedByItsName) {
  // A link, wherever it is, can be changed by whoever owns its folder; its target is what runs,
  // and a link's own name proves nothing.
  test::TempDir dir;
  const std::string link = dir.file("TessarkNativeHost");
  ASSERT_EQ(::symlink("/bin/sh", link.c_str()), 0);
  const Result<std::string> checked = rootOnlyProgram(link);
  EXPECT_TRUE(pathOf(checked).empty());
  EXPECT_NE(reasonOf(checked).find("(it leads to " + std::filesystem::canonical("/bin/sh").string() +
                                   ") is not TessarkNativeHost or TessarkExtension"),
            std::string::npos)
      << reasonOf(checked);
  EXPECT_NE(reasonOf(rootOnlyProgram(dir.file("missing"))).find("cannot be resolved"), std::string::npos);
}

// On the system's own files, as root: one program only root can change, and the same one once
// another user owns its folder.
// A manifest already read is judged by the folder it was read from and that folder's own parents,
// never by its path looked up again: by then the path may lead to a file of root's instead.
TEST(RootOnlyOpenedFiles, AreJudgedByTheFolderTheyWereOpenedFrom) {
  struct Case {
    const char* name;
    const char* openedIn;
    const char* reason;  // the start of why it is refused, or nullptr when accepted
  };
  const Case cases[] = {
      {"in root's folders", "/etc/chromium", nullptr},
      {"in a folder of a user's, under a path of root's", "/home/user/hosts",
       "a folder above /etc/chromium/m.json is owned by"},
      {"below a folder others can write to", "/srv/shared/hosts", "a folder above /etc/chromium/m.json is writable by"},
      {"directly in a sticky folder anyone can add to", "/tmp",
       "/etc/chromium/m.json lies directly in a folder others can write to"},
  };
  for (const Case& c : cases) {
    test::FakeFileFacts files;
    files.folder("/etc");
    files.folder("/etc/chromium");
    files.folder("/home");
    files.folder("/home/user", kUser);
    files.folder("/home/user/hosts");
    files.folder("/srv");
    files.folder("/srv/shared", 0, 0777);
    files.folder("/srv/shared/hosts");
    files.folder("/tmp", 0, 01777);
    const WalkedFolder folder = walkToFolder(c.openedIn, Walk{}, files);
    ASSERT_TRUE(folder.folder) << c.name;
    const FileFacts manifest{0, 0, S_IFREG | 0644, 1, 1, 999};
    const Result<std::string> judged = rootOnlyOpenedFile("/etc/chromium/m.json", manifest, *folder.folder);
    if (c.reason == nullptr) {
      EXPECT_EQ(pathOf(judged), "/etc/chromium/m.json") << c.name << ": " << reasonOf(judged);
    } else {
      EXPECT_TRUE(pathOf(judged).empty()) << c.name;
      EXPECT_EQ(reasonOf(judged).rfind(c.reason, 0), 0u) << c.name << ": " << reasonOf(judged);
    }
  }
}

TEST(RootOnlyPrograms, AreJudgedOnTheSystemsOwnFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files away";
  const test::TempDir scratch{"/tmp"};
  const std::string folder = scratch.file("bin");
  const std::string program = folder + "/TessarkNativeHost";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  test::writeFile(program, "#!/bin/sh\n");
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  const Result<std::string> accepted = rootOnlyProgram(program);
  EXPECT_EQ(pathOf(accepted), program) << reasonOf(accepted);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  EXPECT_EQ(reasonOf(rootOnlyProgram(program)).rfind(folder + " is owned by", 0), 0u);
}

// Root registering into a home that belongs to another user: /home/user, reached through a link
// of root's at /linked-home, with the user's ~/.config and a folder of root's at /system.
test::FakeFileFacts anotherUsersHome() {
  test::FakeFileFacts files;
  files.folder("/home");
  files.folder("/home/user", kUser);
  files.folder("/home/user/.config", kUser);
  files.folder("/system");
  files.symlink("/linked-home", "/home/user");
  return files;
}

WalkedFolder walkToCreate(const std::string& path, bool asRoot, const test::FakeFileFacts& files) {
  return walkToFolder(path, Walk{.asRoot = asRoot, .create = true}, files);
}

TEST(ManifestFilesAsRoot, FollowNoLinkBelowAnotherUsersFolder) {
  struct Case {
    const char* name;
    const char* linkInHome;  // made a link to /system
    const char* written;     // the manifest folder, below the home
    const char* refusedAt;   // nullptr when reached
  };
  const Case cases[] = {
      {"the browser's folder itself", ".mozilla", ".mozilla/native-messaging-hosts", ".mozilla"},
      {"a folder further down", ".config/chromium", ".config/chromium/NativeMessagingHosts", ".config/chromium"},
      {"no link", nullptr, ".config/chromium/NativeMessagingHosts", nullptr},
  };
  for (const Case& c : cases) {
    test::FakeFileFacts files = anotherUsersHome();
    if (c.linkInHome != nullptr) files.symlink(std::string("/home/user/") + c.linkInHome, "/system", kUser);
    const WalkedFolder walked = walkToCreate(std::string("/linked-home/") + c.written, true, files);
    if (c.refusedAt != nullptr) {
      EXPECT_FALSE(walked.folder) << c.name;
      EXPECT_EQ(walked.errorNumber, ELOOP) << c.name;
      EXPECT_EQ(walked.error,
                std::string("/linked-home/") + c.refusedAt + " is a symbolic link; refusing to write through it")
          << c.name;
      EXPECT_FALSE(files.at("/system/native-messaging-hosts") || files.at("/system/NativeMessagingHosts")) << c.name;
      continue;
    }
    ASSERT_TRUE(walked.folder) << c.name << ": " << walked.error;
    ASSERT_TRUE(walked.owner) << c.name;
    EXPECT_EQ(walked.owner->uid, kUser) << c.name;
    for (const char* made : {"/home/user/.config/chromium", "/home/user/.config/chromium/NativeMessagingHosts"}) {
      const std::optional<FileFacts> facts = files.at(made);
      ASSERT_TRUE(facts) << made;
      EXPECT_EQ(facts->owner, kUser) << made;
      EXPECT_EQ(facts->mode & 07777, 0755u) << made;
    }
  }
}

// The same links do not stop a user, whose links lead nowhere they could not go themselves; the
// last step is refused for everyone, since a writer never writes through a linked folder.
TEST(ManifestFilesAsRoot, AreRulesForRootAlone) {
  test::FakeFileFacts files = anotherUsersHome();
  files.symlink("/home/user/.mozilla", "/system", kUser);
  files.folder("/system/native-messaging-hosts");
  const WalkedFolder asUser = walkToCreate("/linked-home/.mozilla/native-messaging-hosts", false, files);
  ASSERT_TRUE(asUser.folder) << asUser.error;
  EXPECT_FALSE(asUser.owner);
  const WalkedFolder lastStep = walkToCreate("/linked-home/.mozilla", false, files);
  EXPECT_EQ(lastStep.error, "/linked-home/.mozilla is a symbolic link; refusing to write through it");
  // What root makes in a folder of root's stays root's.
  const WalkedFolder inRoots = walkToCreate("/system/NativeMessagingHosts", true, files);
  ASSERT_TRUE(inRoots.folder) << inRoots.error;
  EXPECT_FALSE(inRoots.owner);
  EXPECT_EQ(files.at("/system/NativeMessagingHosts")->owner, 0u);
}

// What a user can put in place of their manifest to make root show, or hang on, what it reads:
// the manifest is read only when it is a regular file of the folder's owner, and a link only in
// a folder of root's that no one else can write to.
TEST(ManifestFilesAsRoot, ReadOnlyWhatTheFoldersOwnerPutThere) {
  using Arrange = std::function<void(test::FakeFileFacts&, const std::string& manifest)>;
  const Arrange usersFile = [](test::FakeFileFacts& f, const std::string& m) { f.file(m, kUser); };
  const Arrange usersLinkToSecret = [](test::FakeFileFacts& f, const std::string& m) {
    f.symlink(m, "/system/secret.json", kUser);
  };
  struct Case {
    const char* name;
    const char* folder;
    Arrange putInPlace;
    std::optional<ManifestFileStatus> outcome;  // nullopt: to be read
    const char* said;
    Links links = Links::Refuse;
  };
  const Case cases[] = {
      {"a file of the user's", "/home/user/hosts", usersFile, std::nullopt, ""},
      {"the same, reached through a link of root's to the home", "/linked-home/hosts",
       [](test::FakeFileFacts& f, const std::string&) { f.file("/home/user/hosts/com.zentravik.tessark.json", kUser); },
       std::nullopt, ""},
      {"a link to a file only root may read", "/home/user/hosts", usersLinkToSecret, ManifestFileStatus::Refused,
       "is a symbolic link in a folder of uid 4242; running as root, the doctor does not follow it"},
      {"a hard link to it", "/home/user/hosts",
       [](test::FakeFileFacts& f, const std::string& m) { f.hardLink(m, "/system/secret.json"); },
       ManifestFileStatus::Refused, "is owned by root (uid 0), not by uid 4242 whose folder it is in"},
      {"a FIFO", "/home/user/hosts", [](test::FakeFileFacts& f, const std::string& m) { f.fifo(m, kUser); },
       ManifestFileStatus::NotAFile, "is not a regular file"},
      {"a folder", "/home/user/hosts", [](test::FakeFileFacts& f, const std::string& m) { f.folder(m, kUser); },
       ManifestFileStatus::NotAFile, "is not a regular file"},
      {"nothing", "/home/user/hosts", [](test::FakeFileFacts&, const std::string&) {}, ManifestFileStatus::Absent, ""},
      {"a folder of the user's that links to one of root's", "/home/user/elsewhere",
       [](test::FakeFileFacts& f, const std::string&) {
         f.symlink("/home/user/elsewhere", "/system/hosts", kUser);
         f.file("/system/hosts/com.zentravik.tessark.json");
       },
       ManifestFileStatus::Refused,
       "/home/user/elsewhere is a symbolic link; running as root, the doctor does not follow links in another "
       "user's folders"},
      {"the user's link in a folder like /tmp", "/shared", usersLinkToSecret, ManifestFileStatus::Refused,
       "is a symbolic link in a folder that others can write to"},
      {"another user's file in a folder like /tmp", "/shared", usersFile, std::nullopt, ""},
      {"root's link in root's folder", "/system/hosts",
       [](test::FakeFileFacts& f, const std::string& m) { f.symlink(m, "/system/secret.json"); }, std::nullopt, "",
       Links::Follow},
  };
  for (const Case& c : cases) {
    test::FakeFileFacts files = anotherUsersHome();
    files.folder("/home/user/hosts", kUser);
    files.file("/system/secret.json", 0, 0600);
    files.folder("/system/hosts");
    files.folder("/shared", 0, 01777);
    const std::string manifest = std::string(c.folder) + "/com.zentravik.tessark.json";
    c.putInPlace(files, manifest);
    const ManifestReadingAsRoot reading = manifestReadingAsRoot(manifest, files);
    if (!c.outcome) {
      EXPECT_FALSE(reading.outcome) << c.name << ": " << reading.outcome->detail;
      EXPECT_EQ(reading.links, c.links) << c.name;
      EXPECT_TRUE(reading.walked.folder) << c.name;
      continue;
    }
    ASSERT_TRUE(reading.outcome) << c.name;
    EXPECT_EQ(reading.outcome->status, *c.outcome) << c.name;
    EXPECT_NE(reading.outcome->detail.find(c.said), std::string::npos) << c.name << ": " << reading.outcome->detail;
  }
}

// The doctor names whose the manifest is, and whose its folder, for who may check a refused one.
TEST(ManifestFilesAsRoot, TellWhoseARefusedManifestAndItsFolderAre) {
  test::FakeFileFacts files = anotherUsersHome();
  files.symlink("/home/user/com.zentravik.tessark.json", "/etc/passwd", kUser);
  const ManifestReadingAsRoot reading = manifestReadingAsRoot("/home/user/com.zentravik.tessark.json", files);
  ASSERT_TRUE(reading.outcome);
  EXPECT_EQ(reading.outcome->status, ManifestFileStatus::Refused);
  ASSERT_TRUE(reading.outcome->owners);
  EXPECT_EQ(reading.outcome->owners->file, kUser);
  EXPECT_EQ(reading.outcome->owners->folder, kUser);
  EXPECT_FALSE(reading.outcome->owners->othersMayWriteFolder);
}

}  // namespace
}  // namespace tessark::registration
