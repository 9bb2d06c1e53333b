// The setup tool's registry: manifests, the places browsers read them from, the forms of ids,
// and the file operations that must never write through a link or remove someone else's file.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "registration/registry/browsers.h"
#include "registration/registry/host_manifest.h"
#include "registration/registry/identifiers.h"
#include "registration/registry/manifest_files.h"
#include "registration/registry/vanishing_paths.h"
#include "tests/support/registration_ids.h"
#include "tests/support/temp_dir.h"

namespace tessark::registration {
namespace {

// Root's rules for manifest files are tested in file_walk_test.cpp; these are everyone's.
constexpr bool kAsUser = false;

// One registration holding ids of both kinds goes through manifestFor once for each family, and
// each result must keep only its own kind. The comparison is on the whole text, so the order of
// the keys, the slashes escaped as \/ and the newline at the end are fixed as well.
TEST(HostManifest, EachFamilyGetsItsOwnListOfExtensionsAndNothingElse) {
  EXPECT_EQ(
      manifestText(manifestFor(BrowserFamily::Chromium, registrationWithBothIds())),
      R"({"name":"com.zentravik.tessark","description":"Tessark: hands pages to the Tessark screenshot application",)"
      R"("path":"\/opt\/tessark\/bin\/TessarkNativeHost","type":"stdio","allowed_origins":)"
      R"(["chrome-extension:\/\/hhamfkfahmcllpfnipkdpjicdbjhfdob\/","chrome-extension:\/\/abcdefghijklmnopabcdefghijklmnop\/"]})"
      "\n");
  EXPECT_EQ(
      manifestText(manifestFor(BrowserFamily::Firefox, registrationWithBothIds())),
      R"({"name":"com.zentravik.tessark","description":"Tessark: hands pages to the Tessark screenshot application",)"
      R"("path":"\/opt\/tessark\/bin\/TessarkNativeHost","type":"stdio","allowed_extensions":["tessark@zentravik.com"]})"
      "\n");
}

TEST(BrowserPlaces, FollowEachBrowsersOwnBase) {
  // The configuration home differs from the usual ~/.config, so a path built from the home and a
  // fixed ".config" would fail the Chromium and Brave checks below.
  const UserDirectories user{"/home/ana", "/home/ana/.xdg-config"};
  const OperatingSystem linux = OperatingSystem::Linux;
  const OperatingSystem mac = OperatingSystem::MacOS;
  // Chromium-family profiles live under the configuration home; Firefox's under the home itself.
  EXPECT_EQ(manifestDirectory(Browser::Chromium, Scope::User, linux, user),
            "/home/ana/.xdg-config/chromium/NativeMessagingHosts");
  EXPECT_EQ(manifestDirectory(Browser::Brave, Scope::User, linux, user),
            "/home/ana/.xdg-config/BraveSoftware/Brave-Browser/NativeMessagingHosts");
  EXPECT_EQ(manifestDirectory(Browser::Firefox, Scope::User, linux, user), "/home/ana/.mozilla/native-messaging-hosts");
  EXPECT_EQ(manifestDirectory(Browser::Firefox, Scope::System, linux, user), "/usr/lib/mozilla/native-messaging-hosts");
  // System-wide on Linux, Brave and Chrome resolve to one folder. Writing or removing a manifest
  // there for one of them therefore changes what the other finds.
  EXPECT_EQ(manifestDirectory(Browser::Brave, Scope::System, linux, user),
            manifestDirectory(Browser::Chrome, Scope::System, linux, user));
  // On macOS the expected per-user folders start from the home alone. The configuration home in
  // user must leave no trace in them.
  EXPECT_EQ(manifestDirectory(Browser::Edge, Scope::User, mac, user),
            "/home/ana/Library/Application Support/Microsoft Edge/NativeMessagingHosts");
  EXPECT_EQ(manifestDirectory(Browser::Firefox, Scope::User, mac, user),
            "/home/ana/Library/Application Support/Mozilla/NativeMessagingHosts");
  // The round trip from browser to command name and back would fail for one of two browsers
  // sharing a name, since browserNamed can give only one of them.
  for (const Browser browser : kAllBrowsers) {
    EXPECT_EQ(browserNamed(commandName(browser)), browser);
    EXPECT_TRUE(manifestDirectory(browser, Scope::System, mac, user).starts_with("/Library/")) << displayName(browser);
  }
}

// Brave on macOS may read per-user manifests from Chrome's folder instead of its own; nowhere
// else does a browser read another's folder, and system-wide Brave shares Chrome's already.
TEST(BrowserPlaces, BraveOnMacosMayReadChromesPerUserFolderInstead) {
  const UserDirectories user{"/Users/ana", "/Users/ana/.config"};
  // The literal fixes the folder itself, and the comparison after it ties it to Chrome's own
  // entry, so the two can't drift apart.
  EXPECT_EQ(alternativeManifestDirectory(Browser::Brave, Scope::User, OperatingSystem::MacOS, user),
            "/Users/ana/Library/Application Support/Google/Chrome/NativeMessagingHosts");
  EXPECT_EQ(alternativeManifestDirectory(Browser::Brave, Scope::User, OperatingSystem::MacOS, user),
            manifestDirectory(Browser::Chrome, Scope::User, OperatingSystem::MacOS, user));
  // An empty result means there is no second folder to look at. Changing either the scope or the
  // system alone is enough to lose Brave's alternative.
  EXPECT_EQ(alternativeManifestDirectory(Browser::Brave, Scope::System, OperatingSystem::MacOS, user), std::nullopt);
  EXPECT_EQ(alternativeManifestDirectory(Browser::Brave, Scope::User, OperatingSystem::Linux, user), std::nullopt);
  for (const Browser browser : kAllBrowsers) {
    if (browser == Browser::Brave) continue;
    for (const OperatingSystem system : {OperatingSystem::Linux, OperatingSystem::MacOS}) {
      EXPECT_EQ(alternativeManifestDirectory(browser, Scope::User, system, user), std::nullopt) << displayName(browser);
    }
  }
}

// A manifest in Chrome's folder that Brave may read takes Brave's origins beside Chrome's, and
// only when it is ours and names the same program: another installation's is left as it is.
TEST(HostManifest, AFolderTwoBrowsersReadLetsInTheExtensionsOfBoth) {
  // The two registrations agree in host name and program and differ only in their extension, which
  // is the condition for merging.
  const HostRegistration chrome{kHostName, "/Applications/Tessark.app/Contents/MacOS/TessarkNativeHost", {kChromiumId}};
  HostRegistration brave = chrome;
  brave.extensionIds = {kOtherChromiumId};
  const std::optional<JsonObject> both = manifestForBoth(manifestFor(BrowserFamily::Chromium, chrome),
                                                         manifestFor(BrowserFamily::Chromium, brave), kHostName);
  ASSERT_TRUE(both);
  HostRegistration forBoth = chrome;
  // manifestFor keeps ids in the order given, so this order says the origins of the second
  // manifest passed to manifestForBoth come first: abcdefgh... before hhamfkfa....
  forBoth.extensionIds = {kOtherChromiumId, kChromiumId};
  EXPECT_EQ(*both, manifestFor(BrowserFamily::Chromium, forBoth));

  // A manifest has room for one program path. Merging two that name different programs would have
  // to drop one of them, so the result is empty and the caller gets nothing to write.
  HostRegistration elsewhere = chrome;
  elsewhere.hostPath = "/opt/other/TessarkNativeHost";
  EXPECT_EQ(manifestForBoth(manifestFor(BrowserFamily::Chromium, elsewhere),
                            manifestFor(BrowserFamily::Chromium, brave), kHostName),
            std::nullopt);
  HostRegistration otherName = chrome;
  otherName.hostName = "com.example.other";
  EXPECT_EQ(manifestForBoth(manifestFor(BrowserFamily::Chromium, otherName),
                            manifestFor(BrowserFamily::Chromium, brave), kHostName),
            std::nullopt);
}

// Gatekeeper's translocated copy of an application and a mounted disk image are gone after
// logout or unmount; only on macOS do those paths mean that.
TEST(VanishingPaths, AreTranslocatedCopiesAndMountedVolumesOnMacos) {
  const OperatingSystem mac = OperatingSystem::MacOS;
  // The rows that must stay come close to those that vanish: AppTranslocationNotes and VolumesOld
  // begin with the telling words but are other folders, so a plain prefix or substring match would
  // fail here. The last row repeats a vanishing path under Linux's rules.
  const struct {
    const char* path;
    // Passing the system in, instead of asking for the current one, lets macOS's rules be tested
    // on either platform.
    OperatingSystem system;
    const char* said;  // in the reason; empty: the path stays
  } cases[] = {
      {"/private/var/folders/x1/b2c3/T/AppTranslocation/6A1B2C3D-4E5F-4A1B-8C2D-3E4F5A6B7C8D/d/Tessark.app/Contents/"
       "MacOS/TessarkNativeHost",
       mac, "translocated"},
      {"/Volumes/Tessark/Tessark.app/Contents/MacOS/TessarkNativeHost", mac, "mounted volume"},
      {"/Applications/Tessark.app/Contents/MacOS/TessarkNativeHost", mac, ""},
      {"/Users/ana/Applications/Tessark.app/Contents/MacOS/TessarkNativeHost", mac, ""},
      {"/Users/ana/AppTranslocationNotes/TessarkNativeHost", mac, ""},
      {"/VolumesOld/TessarkNativeHost", mac, ""},
      {"/Volumes/Tessark/Tessark.app/Contents/MacOS/TessarkNativeHost", OperatingSystem::Linux, ""},
  };
  for (const auto& c : cases) {
    const std::optional<Error> why = whyProgramPathVanishes(c.path, c.system);
    if (std::string_view(c.said).empty()) {
      EXPECT_EQ(why, std::nullopt) << c.path;
    } else {
      // This has to stop the test on failure, because the next line reads the reason out of the
      // optional.
      ASSERT_TRUE(why) << c.path;
      EXPECT_NE(why->text.find(c.said), std::string::npos) << why->text;
    }
  }
}

// A row copied for a new browser and not fully changed would have two browsers claim one
// install, or one name on the command line; a folder of the wrong kind would land manifests
// relative to wherever the tool runs.
TEST(BrowserCatalog, GivesEachBrowserNamesOfItsOwnAndFoldersOfTheRightKind) {
  // Maps each name met so far to the display name of the entry that used it first. All kinds of
  // names share the one map, so a command name can't be another browser's Snap either.
  std::map<std::string_view, std::string_view> claimedBy;
  const auto claim = [&](std::string_view name, const BrowserEntry& entry) {
    // Unused slots are empty. Without this return, two browsers that both lack a Snap, say, would
    // seem to claim the same name.
    if (name.empty()) return;
    // emplace leaves an existing entry alone and returns it, so this is the first claimant whether
    // or not the name was new. An entry may claim one name several times, for instance as its
    // command and its program; a different entry may not.
    const std::string_view claimant = claimedBy.emplace(name, entry.displayName).first->second;
    EXPECT_EQ(claimant, entry.displayName) << name << " is claimed by both";
  };
  for (const BrowserEntry& entry : kBrowserCatalog) {
    for (std::string_view name :
         {entry.displayName, entry.commandName, entry.sandboxed.snap, entry.sandboxed.flatpak, entry.macBundle}) {
      claim(name, entry);
    }
    for (std::string_view program : entry.linuxPackage.programs) claim(program, entry);
    for (std::string_view desktopFile : entry.linuxPackage.desktopFiles) claim(desktopFile, entry);
    // Fixed programs are looked for at one exact place, not through PATH, so a filled slot has to
    // be an absolute path.
    for (std::string_view fixed : entry.linuxPackage.fixedPrograms) {
      claim(fixed, entry);
      EXPECT_TRUE(fixed.empty() || fixed.starts_with('/')) << fixed;
    }
    // System folders are whole paths, while per-user ones are joined to a base from
    // UserDirectories. They must therefore be relative, and not empty, or the manifest would land
    // in the base itself.
    for (const ManifestFolders& folders : {entry.linuxManifests, entry.macManifests}) {
      EXPECT_TRUE(folders.system.starts_with('/')) << folders.system;
      EXPECT_FALSE(folders.user.empty() || folders.user.starts_with('/')) << entry.displayName << ": " << folders.user;
    }
    // Both must be filled: a first Linux program and a macOS bundle. An entry lacking either could
    // not be recognised that way as installed on that system.
    EXPECT_FALSE(entry.linuxPackage.programs[0].empty() || entry.macBundle.empty()) << entry.displayName;
  }
}

TEST(HostManifest, NamesOnlyOurTwoProgramsOurs) {
  for (std::string_view name : {"TessarkNativeHost", "TessarkExtension"}) EXPECT_TRUE(isOurProgramName(name)) << name;
  // The match is exact and takes a file name, not a path: a change of case, a suffix, a trailing
  // space, a missing letter or a slash is enough to refuse it. Callers have to cut the folder off
  // first.
  for (std::string_view name : {"", "tessarknativehost", "TessarkNativeHost.sh", "TessarkNativeHost ",
                                "TessarkExtensio", "bin/TessarkNativeHost", "TessarkNativeHost/"}) {
    EXPECT_FALSE(isOurProgramName(name)) << name;
  }
}

TEST(ExtensionIds, AreTakenOnlyInTheFormsBrowsersUse) {
  struct Case {
    const char* id;
    std::optional<BrowserFamily> family;
  };
  // Chromium's form is exactly 32 letters from a to p, with both ends of the range tried.
  // Firefox's is either one @ with something after it, or a GUID in braces with hex digits of
  // either case. An empty family means neither kind.
  const Case cases[] = {
      {"hhamfkfahmcllpfnipkdpjicdbjhfdob", BrowserFamily::Chromium},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", BrowserFamily::Chromium},
      {"pppppppppppppppppppppppppppppppp", BrowserFamily::Chromium},
      {"hhamfkfahmcllpfnipkdpjicdbjhfdo", std::nullopt},    // 31 letters
      {"hhamfkfahmcllpfnipkdpjicdbjhfdobb", std::nullopt},  // 33
      {"qhamfkfahmcllpfnipkdpjicdbjhfdob", std::nullopt},   // q is past p
      {"Hhamfkfahmcllpfnipkdpjicdbjhfdob", std::nullopt},   // upper case
      {"0123456789abcdef0123456789abcdef", std::nullopt},   // hex, not yet mapped to letters
      {"chrome-extension://hhamfkfahmcllpfnipkdpjicdbjhfdob/", std::nullopt},
      {"tessark@zentravik.com", BrowserFamily::Firefox},
      {"Tessark_Bridge-1@Zentravik.example", BrowserFamily::Firefox},
      {"@testpilot-containers", BrowserFamily::Firefox},  // Firefox lets the name part be empty
      {"{8a7b6c5d-1234-4abc-9def-0123456789AB}", BrowserFamily::Firefox},
      {"tessark@", std::nullopt},
      {"tessark", std::nullopt},
      {"tes sark@zentravik.com", std::nullopt},
      {"tessark@zentravik.com/", std::nullopt},
      {"a@b@c", std::nullopt},
      {"{8a7b6c5d-1234-4abc-9def-0123456789A}", std::nullopt},  // a digit short
      {"8a7b6c5d-1234-4abc-9def-0123456789ab", std::nullopt},   // no braces
      {"{8a7b6c5d-1234-4abc-9def-0123456789ag}", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(familyOfExtensionId(c.id), c.family) << c.id;
}

TEST(ExtensionIds, AnOriginLetsInOnlyTheExtensionItNames) {
  EXPECT_EQ(extensionIdOfOrigin("chrome-extension://hhamfkfahmcllpfnipkdpjicdbjhfdob/"), kChromiumId);
  EXPECT_EQ(extensionIdOfOrigin("chrome-extension://hhamfkfahmcllpfnipkdpjicdbjhfdob/*"), kChromiumId);
  // Each of these breaks one part of the origin: the closing slash is missing, a wildcard stands
  // for the id, a page follows it, the scheme is missing, or the scheme is another browser's.
  for (const char* origin : {"chrome-extension://hhamfkfahmcllpfnipkdpjicdbjhfdob", "chrome-extension://*/",
                             "chrome-extension://hhamfkfahmcllpfnipkdpjicdbjhfdob/page.html",
                             "hhamfkfahmcllpfnipkdpjicdbjhfdob", "moz-extension://hhamfkfahmcllpfnipkdpjicdbjhfdob/"}) {
    EXPECT_EQ(extensionIdOfOrigin(origin), std::nullopt) << origin;
  }
}

TEST(HostNames, AreTakenInTheFormBothFamiliesAccept) {
  for (const char* name : {"com.zentravik.tessark", "com.zentravik.tessark.extension", "tessark", "a_1.b_2"}) {
    EXPECT_TRUE(isValidHostName(name)) << name;
  }
  // A name is made of parts of lowercase letters, digits and underscores joined by single dots. A
  // slash matters most, because the name also becomes the manifest's file name and would lead into
  // another folder.
  for (const char* name :
       {"", ".com.tessark", "com.tessark.", "com..tessark", "Com.Tessark", "com-tessark", "com/tessark"}) {
    EXPECT_FALSE(isValidHostName(name)) << name;
  }
}

// A manifest directory in a private temporary folder.
class ManifestFiles : public ::testing::Test {
protected:
  // This only names the folder. Tests either let the first write create it, or first put a folder
  // or a link of their own there.
  std::string directory() const { return tmp_.file("hosts"); }
  std::string target() const { return tmp_.file("hosts/com.zentravik.tessark.json"); }

  // Returns nothing on success and the error otherwise, so EXPECT_TRUE(write(...)) in the tests
  // below asserts a refusal. The file name must stay in step with target().
  std::optional<Error> write(std::string_view content) {
    return writeManifestFile(directory(), "com.zentravik.tessark.json", content, kAsUser);
  }

  // Lists everything in the folder, so a temporary file left by a write shows up too. The order of
  // a directory listing is unspecified, which is why callers compare it with no names or with a
  // single one.
  std::vector<std::string> namesIn(const std::string& path) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    return names;
  }

  static mode_t modeOf(const std::string& path) {
    // Zeroed first, so that if lstat fails the result is mode 0 and the comparison with 0644 or
    // 0755 fails too, instead of reading garbage.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
  }

  test::TempDir tmp_;
};

TEST_F(ManifestFiles, CreatesMissingDirectoriesReadableByEveryoneWhateverTheUmask) {
  // With 077 in force, a plain create would turn 0755 into 0700 and 0644 into 0600, and browsers
  // run by other users could not read the manifest. The umask belongs to the whole process, so it
  // is put back before the first check that can end the test.
  const mode_t previous = ::umask(077);
  const std::string deep = tmp_.file("a/b/hosts");
  const auto error = writeManifestFile(deep, "com.zentravik.tessark.json", "{}\n", kAsUser);
  ::umask(previous);
  ASSERT_EQ(error, std::nullopt) << error->text;
  EXPECT_EQ(test::readFile(deep + "/com.zentravik.tessark.json"), "{}\n");
  EXPECT_EQ(modeOf(deep + "/com.zentravik.tessark.json"), 0644u);
  EXPECT_EQ(modeOf(deep), 0755u);
  // The topmost of the three folders created is checked as well, since one closed parent is enough
  // to hide everything below it.
  EXPECT_EQ(modeOf(tmp_.file("a")), 0755u);
  EXPECT_EQ(namesIn(deep), std::vector<std::string>{"com.zentravik.tessark.json"}) << "a side file was left behind";
}

TEST_F(ManifestFiles, ReplacesTheFileWholeSoAReaderOfTheOldOneSeesItIntact) {
  ASSERT_EQ(write("old manifest\n"), std::nullopt);
  // The descriptor is opened before the second write and stays with the old file. If the new one
  // takes over the name in one step, this reader is not disturbed.
  const int reader = ::open(target().c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(write("new manifest\n"), std::nullopt);
  char text[64] = {};
  // Both texts are 13 bytes long, so the count alone can't tell them apart; the comparison after
  // it does. Reading one byte less than the zeroed buffer holds keeps the terminator it needs.
  EXPECT_EQ(::read(reader, text, sizeof text - 1), 13);
  EXPECT_STREQ(text, "old manifest\n") << "the file was rewritten in place";
  ::close(reader);
  EXPECT_EQ(test::readFile(target()), "new manifest\n");
  EXPECT_EQ(namesIn(directory()), std::vector<std::string>{"com.zentravik.tessark.json"});
}

TEST_F(ManifestFiles, RefusesToWriteThroughALinkedDirectory) {
  const std::string elsewhere = tmp_.file("elsewhere");
  ::mkdir(elsewhere.c_str(), 0755);
  ASSERT_EQ(::symlink(elsewhere.c_str(), directory().c_str()), 0);
  const auto error = write("{}");
  ASSERT_TRUE(error);
  EXPECT_NE(error->text.find("symbolic link"), std::string::npos) << error->text;
  // The folder behind the link must be empty, so the refusal has to come before even a temporary
  // file is made there.
  EXPECT_TRUE(namesIn(elsewhere).empty());
}

TEST_F(ManifestFiles, RefusesToReplaceALinkOrSomethingOtherThanAFile) {
  ::mkdir(directory().c_str(), 0755);
  const std::string victim = tmp_.file("victim");
  test::writeFile(victim, "someone else's file");
  ASSERT_EQ(::symlink(victim.c_str(), target().c_str()), 0);
  EXPECT_TRUE(write("{}"));
  EXPECT_EQ(test::readFile(victim), "someone else's file");
  // lstat looks at the link itself. The victim's content being intact is not enough: the link must
  // still be there too, not replaced by a regular file.
  struct stat info {};
  EXPECT_TRUE(::lstat(target().c_str(), &info) == 0 && S_ISLNK(info.st_mode));

  ::unlink(target().c_str());
  ::mkdir(target().c_str(), 0755);
  // The second case puts a folder under the manifest's name. The listing after it shows that the
  // folder stayed and that the failed write cleaned up after itself.
  EXPECT_TRUE(write("{}"));
  EXPECT_EQ(namesIn(directory()), std::vector<std::string>{"com.zentravik.tessark.json"});
}

// With host paths given, only a manifest naming one of them exactly goes; one of ours naming
// another installation's program is told apart from a file that is not ours at all.
TEST_F(ManifestFiles, UnregisteringRemovesOnlyWhatRegisteringWrote) {
  const auto ours = manifestText(manifestFor(BrowserFamily::Chromium, registrationWithBothIds()));
  ASSERT_TRUE(ours);
  // Has to equal the program path in registrationWithBothIds, since the rows below compare it with
  // what that manifest names.
  const std::string oursNamed = "/opt/tessark/bin/TessarkNativeHost";
  const std::vector<std::string> packaged{"/usr/bin/TessarkNativeHost", "/usr/bin/TessarkExtension"};
  struct Case {
    const char* what;
    std::string content;
    // Empty means no restriction: whatever counts as ours goes.
    std::vector<std::string> onlyHostPaths;
    RemovalStatus expected;
    std::string detail;  // for OtherProgram: the program named
  };
  // Ours means JSON with an object at the top, the right host name, and an absolute path ending in
  // one of our two program names. The list of paths is weighed only after that: a foreign name
  // stays NotOurs even when its path is listed. Spelling does not count, so
  // /usr//bin/TessarkNativeHost matches /usr/bin/TessarkNativeHost.
  const Case cases[] = {
      {"ours", *ours, {}, RemovalStatus::Removed, ""},
      {"the extension program's",
       R"({"name":"com.zentravik.tessark","path":"/usr/bin/TessarkExtension"})",
       {},
       RemovalStatus::Removed,
       ""},
      {"another host's name",
       R"({"name":"com.other.host","path":"/usr/bin/TessarkNativeHost"})",
       {},
       RemovalStatus::NotOurs,
       ""},
      {"another program",
       R"({"name":"com.zentravik.tessark","path":"/usr/bin/other-host"})",
       {},
       RemovalStatus::NotOurs,
       ""},
      {"a relative path",
       R"({"name":"com.zentravik.tessark","path":"TessarkNativeHost"})",
       {},
       RemovalStatus::NotOurs,
       ""},
      {"not JSON", "name=com.zentravik.tessark", {}, RemovalStatus::NotOurs, ""},
      {"an array", "[]", {}, RemovalStatus::NotOurs, ""},
      {"ours, naming the one path given", *ours, {oursNamed}, RemovalStatus::Removed, ""},
      {"the extension program's, naming the second path given",
       R"({"name":"com.zentravik.tessark","path":"/usr/bin/TessarkExtension"})", packaged, RemovalStatus::Removed, ""},
      {"ours, naming another installation's program", *ours, packaged, RemovalStatus::OtherProgram, oursNamed},
      {"ours, naming the same program by another spelling",
       R"({"name":"com.zentravik.tessark","path":"/usr//bin/TessarkNativeHost"})", packaged, RemovalStatus::Removed,
       ""},
      {"not ours, naming a path given", R"({"name":"com.other.host","path":"/usr/bin/TessarkNativeHost"})", packaged,
       RemovalStatus::NotOurs, ""},
  };
  for (const Case& c : cases) {
    // Each pass writes the file anew, because a removed row leaves none and a kept one leaves its
    // own content behind.
    ASSERT_EQ(write(c.content), std::nullopt);
    const Removal removal =
        removeOurManifest(directory(), "com.zentravik.tessark.json", kHostName, kAsUser, c.onlyHostPaths);
    EXPECT_EQ(removal.status, c.expected) << c.what;
    if (c.expected == RemovalStatus::OtherProgram) {
      EXPECT_EQ(removal.detail, c.detail) << c.what;
    }
    // The file must be gone exactly when the status says so, which catches a status reported
    // without the matching action.
    EXPECT_EQ(test::fileExists(target()), c.expected != RemovalStatus::Removed) << c.what;
  }
  ::unlink(target().c_str());
  EXPECT_EQ(removeOurManifest(directory(), "com.zentravik.tessark.json", kHostName, kAsUser).status,
            RemovalStatus::Absent);
}

TEST_F(ManifestFiles, UnregisteringLeavesLinksAndWhatTheyPointAt) {
  const auto ours = manifestText(manifestFor(BrowserFamily::Chromium, registrationWithBothIds()));
  const std::string real = tmp_.file("real-hosts");
  ASSERT_EQ(writeManifestFile(real, "com.zentravik.tessark.json", *ours, kAsUser), std::nullopt);

  ::mkdir(directory().c_str(), 0755);
  // The link leads to a manifest that would count as ours if it were followed, so only the link
  // itself can be the reason for NotOurs.
  ASSERT_EQ(::symlink((real + "/com.zentravik.tessark.json").c_str(), target().c_str()), 0);
  EXPECT_EQ(removeOurManifest(directory(), "com.zentravik.tessark.json", kHostName, kAsUser).status,
            RemovalStatus::NotOurs);
  EXPECT_TRUE(test::fileExists(target()));

  // Now the folder is the link and the file inside it is real. Following it would delete a
  // manifest in a place nobody named.
  const std::string linkedDirectory = tmp_.file("linked-hosts");
  ASSERT_EQ(::symlink(real.c_str(), linkedDirectory.c_str()), 0);
  EXPECT_EQ(removeOurManifest(linkedDirectory, "com.zentravik.tessark.json", kHostName, kAsUser).status,
            RemovalStatus::NotOurs);
  EXPECT_TRUE(test::fileExists(real + "/com.zentravik.tessark.json"));
}

}  // namespace
}  // namespace tessark::registration
