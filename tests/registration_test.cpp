// The registration library: manifests, the places browsers read them from, the forms of ids,
// and the file operations that must never write through a link or remove someone else's file.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "common/json_reader.h"
#include "registration/registry/browsers.h"
#include "registration/commands/command_line.h"
#include "registration/commands/commands.h"
#include "registration/doctor/doctor.h"
#include "registration/registry/host_manifest.h"
#include "registration/registry/identifiers.h"
#include "registration/doctor/installed_browsers.h"
#include "registration/doctor/host_probe.h"
#include "registration/registry/manifest_files.h"
#include "registration/registry/vanishing_paths.h"
#include "registration/text/printable_text.h"
#include "registration/text/shell_words.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"

namespace tessark::registration {
namespace {

// The form of a Chromium-family id: 32 letters from a to p. Rows in the tables below spell the
// same id out, so a change here has to be made there too.
constexpr char kChromiumId[] = "hhamfkfahmcllpfnipkdpjicdbjhfdob";
// A second valid id, a to p twice over, for the tests where a manifest lets in an extension other
// than the expected one.
constexpr char kOtherChromiumId[] = "abcdefghijklmnopabcdefghijklmnop";
constexpr char kFirefoxId[] = "tessark@zentravik.com";
// Root's rules for manifest files are tested in file_walk_test.cpp; these are everyone's.
constexpr bool kAsUser = false;

// The Firefox id stands between the two Chromium ones, so picking out one family has to skip over
// it and still keep the order of the rest. The program path is repeated literally in the expected
// manifests and in the unregistering test.
HostRegistration registrationWithBothIds() {
  return {kHostName, "/opt/tessark/bin/TessarkNativeHost", {kChromiumId, kFirefoxId, kOtherChromiumId}};
}

// Neither family's manifest may carry a trace of the other: Chromium's has two origins and no
// add-on id, Firefox's one add-on id and no origin. As whole texts are compared, a new key or a
// changed order in manifestFor shows up here.
TEST(HostManifest, EachFamilyGetsItsOwnListOfExtensionsAndNothingElse) {
  EXPECT_EQ(
      manifestText(manifestFor(BrowserFamily::Chromium, registrationWithBothIds())),
      R"({"name":"com.zentravik.tessark","description":"Tessark: hands pages to the Tessark screenshot application",)"
      R"("path":"\/opt\/tessark\/bin\/TessarkNativeHost","type":"stdio","allowed_origins":)"
      R"(["chrome-extension:\/\/hhamfkfahmcllpfnipkdpjicdbjhfdob\/","chrome-extension:\/\/abcdefghijklmnopabcdefghijklmnop\/"]})"
      "\n");
  // The key changes with the family as well as the values: "allowed_extensions" holds ids as they
  // are given, with no scheme or slash around them.
  EXPECT_EQ(
      manifestText(manifestFor(BrowserFamily::Firefox, registrationWithBothIds())),
      R"({"name":"com.zentravik.tessark","description":"Tessark: hands pages to the Tessark screenshot application",)"
      R"("path":"\/opt\/tessark\/bin\/TessarkNativeHost","type":"stdio","allowed_extensions":["tessark@zentravik.com"]})"
      "\n");
}

// Ties the writer to the checker: if manifestFor and inspectManifest come to disagree on what a
// manifest needs, register would write files that the doctor then reports as broken.
TEST(HostManifest, WhatRegisteringWritesPassesItsOwnInspection) {
  for (const BrowserFamily family : {BrowserFamily::Chromium, BrowserFamily::Firefox}) {
    const JsonObject manifest = manifestFor(family, registrationWithBothIds());
    // Ids of both kinds are expected of each family's manifest. The one of the other kind must not
    // be reported as missing, because such a manifest has no place for it.
    for (const Finding& finding : inspectManifest(family, manifest, kHostName, {kChromiumId, kFirefoxId}, "register")) {
      EXPECT_NE(finding.verdict, Verdict::Problem) << finding.text;
    }
  }
}

TEST(BrowserPlaces, FollowEachBrowsersOwnBase) {
  // The second directory stands for a configuration home set by the user. It is not the default,
  // so the results for Chromium and Brave prove that it is honoured.
  const UserDirectories user{"/home/ana", "/home/ana/.xdg-config"};
  const OperatingSystem linux = OperatingSystem::Linux;
  const OperatingSystem mac = OperatingSystem::MacOS;
  // Chromium-family profiles live under the configuration home; Firefox's under the home itself.
  EXPECT_EQ(manifestDirectory(Browser::Chromium, Scope::User, linux, user),
            "/home/ana/.xdg-config/chromium/NativeMessagingHosts");
  EXPECT_EQ(manifestDirectory(Browser::Brave, Scope::User, linux, user),
            "/home/ana/.xdg-config/BraveSoftware/Brave-Browser/NativeMessagingHosts");
  // Firefox is the exception on Linux: its per-user folder hangs from the home directly, and its
  // folder is spelled in lowercase with hyphens.
  EXPECT_EQ(manifestDirectory(Browser::Firefox, Scope::User, linux, user), "/home/ana/.mozilla/native-messaging-hosts");
  EXPECT_EQ(manifestDirectory(Browser::Firefox, Scope::System, linux, user), "/usr/lib/mozilla/native-messaging-hosts");
  // The two calls must agree, whatever the folder is. Code that removes system-wide manifests for
  // Brave is thereby working in Chrome's folder too.
  EXPECT_EQ(manifestDirectory(Browser::Brave, Scope::System, linux, user),
            manifestDirectory(Browser::Chrome, Scope::System, linux, user));
  // The vendor and the product share one folder name on macOS, unlike Brave's two levels on Linux,
  // so the path can't be derived from one system for the other.
  EXPECT_EQ(manifestDirectory(Browser::Edge, Scope::User, mac, user),
            "/home/ana/Library/Application Support/Microsoft Edge/NativeMessagingHosts");
  EXPECT_EQ(manifestDirectory(Browser::Firefox, Scope::User, mac, user),
            "/home/ana/Library/Application Support/Mozilla/NativeMessagingHosts");
  for (const Browser browser : kAllBrowsers) {
    // The help and the parser rely on this mapping being reversible for each browser in
    // kAllBrowsers.
    EXPECT_EQ(browserNamed(commandName(browser)), browser);
    // System-wide folders on macOS begin at the root's /Library, never at the Library of the user
    // passed in.
    EXPECT_TRUE(manifestDirectory(browser, Scope::System, mac, user).starts_with("/Library/")) << displayName(browser);
  }
}

// Brave on macOS may read per-user manifests from Chrome's folder instead of its own; nowhere
// else does a browser read another's folder, and system-wide Brave shares Chrome's already.
TEST(BrowserPlaces, BraveOnMacosMayReadChromesPerUserFolderInstead) {
  const UserDirectories user{"/Users/ana", "/Users/ana/.config"};
  // The result is a folder to look at besides manifestDirectory's, not in place of it: the doctor
  // tests further down pass both.
  EXPECT_EQ(alternativeManifestDirectory(Browser::Brave, Scope::User, OperatingSystem::MacOS, user),
            "/Users/ana/Library/Application Support/Google/Chrome/NativeMessagingHosts");
  EXPECT_EQ(alternativeManifestDirectory(Browser::Brave, Scope::User, OperatingSystem::MacOS, user),
            manifestDirectory(Browser::Chrome, Scope::User, OperatingSystem::MacOS, user));
  // System-wide there is no alternative to report, and on Linux Brave keeps to its own per-user
  // folder.
  EXPECT_EQ(alternativeManifestDirectory(Browser::Brave, Scope::System, OperatingSystem::MacOS, user), std::nullopt);
  EXPECT_EQ(alternativeManifestDirectory(Browser::Brave, Scope::User, OperatingSystem::Linux, user), std::nullopt);
  // The other browsers are tried in the per-user scope, the one in which Brave itself has an
  // alternative, on both systems.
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
  // Chrome's registration plays the manifest already in the folder, and Brave's the one to be let
  // in beside it.
  const HostRegistration chrome{kHostName, "/Applications/Tessark.app/Contents/MacOS/TessarkNativeHost", {kChromiumId}};
  HostRegistration brave = chrome;
  brave.extensionIds = {kOtherChromiumId};
  // Expected in the result are one host name, one program path and both origins, those of the
  // second argument first. Comparing with manifestFor's own output also shows that nothing else is
  // lost or added in the merge.
  const std::optional<JsonObject> both = manifestForBoth(manifestFor(BrowserFamily::Chromium, chrome),
                                                         manifestFor(BrowserFamily::Chromium, brave), kHostName);
  ASSERT_TRUE(both);
  HostRegistration forBoth = chrome;
  forBoth.extensionIds = {kOtherChromiumId, kChromiumId};
  EXPECT_EQ(*both, manifestFor(BrowserFamily::Chromium, forBoth));

  // Here the manifest in the folder names another program. Its origins must not be joined to ours,
  // as that would send one side's extensions to the wrong host.
  HostRegistration elsewhere = chrome;
  elsewhere.hostPath = "/opt/other/TessarkNativeHost";
  EXPECT_EQ(manifestForBoth(manifestFor(BrowserFamily::Chromium, elsewhere),
                            manifestFor(BrowserFamily::Chromium, brave), kHostName),
            std::nullopt);
  // Now the program agrees and the name does not. The host name passed as the third argument
  // decides whose manifest it is.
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
  // The first row has AppTranslocation as a folder of its own deep in the path, the second begins
  // with the folder /Volumes. The rows after them are ordinary places or names that merely start
  // alike, and must give no reason.
  const struct {
    const char* path;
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
  // The text searched for is a fragment, so the wording around it can change without touching the
  // table, as long as it still says which of the two cases applies.
  for (const auto& c : cases) {
    const std::optional<Error> why = whyProgramPathVanishes(c.path, c.system);
    if (std::string_view(c.said).empty()) {
      EXPECT_EQ(why, std::nullopt) << c.path;
    } else {
      ASSERT_TRUE(why) << c.path;
      EXPECT_NE(why->text.find(c.said), std::string::npos) << why->text;
    }
  }
}

// A row copied for a new browser and not fully changed would have two browsers claim one
// install, or one name on the command line; a folder of the wrong kind would land manifests
// relative to wherever the tool runs.
TEST(BrowserCatalog, GivesEachBrowserNamesOfItsOwnAndFoldersOfTheRightKind) {
  std::map<std::string_view, std::string_view> claimedBy;
  // Captures claimedBy by reference so that claims add up over the whole catalog. The entry is
  // passed along only to say who is claiming.
  const auto claim = [&](std::string_view name, const BrowserEntry& entry) {
    if (name.empty()) return;
    // Suppose one row claims "chromium" first: the map keeps that row's display name, and a later
    // row claiming "chromium" gets it back and fails the comparison with its own.
    const std::string_view claimant = claimedBy.emplace(name, entry.displayName).first->second;
    EXPECT_EQ(claimant, entry.displayName) << name << " is claimed by both";
  };
  for (const BrowserEntry& entry : kBrowserCatalog) {
    // Identifiers of different kinds go through the same check, because each one alone can decide
    // which browser an install or a command-line word belongs to.
    for (std::string_view name :
         {entry.displayName, entry.commandName, entry.sandboxed.snap, entry.sandboxed.flatpak, entry.macBundle}) {
      claim(name, entry);
    }
    for (std::string_view program : entry.linuxPackage.programs) claim(program, entry);
    for (std::string_view desktopFile : entry.linuxPackage.desktopFiles) claim(desktopFile, entry);
    for (std::string_view fixed : entry.linuxPackage.fixedPrograms) {
      claim(fixed, entry);
      // The slots are of a fixed number and may be unused, hence the allowance for empty ones.
      EXPECT_TRUE(fixed.empty() || fixed.starts_with('/')) << fixed;
    }
    for (const ManifestFolders& folders : {entry.linuxManifests, entry.macManifests}) {
      // A relative system folder would depend on the current directory, and an absolute per-user
      // one would ignore the user's base. The two rules are opposite on purpose of the join that
      // follows only for per-user folders.
      EXPECT_TRUE(folders.system.starts_with('/')) << folders.system;
      EXPECT_FALSE(folders.user.empty() || folders.user.starts_with('/')) << entry.displayName << ": " << folders.user;
    }
    // The first program slot has to be the filled one when there are any; an entry that left it
    // empty and used the second would fail here.
    EXPECT_FALSE(entry.linuxPackage.programs[0].empty() || entry.macBundle.empty()) << entry.displayName;
  }
}

TEST(HostManifest, NamesOnlyOurTwoProgramsOurs) {
  for (std::string_view name : {"TessarkNativeHost", "TessarkExtension"}) EXPECT_TRUE(isOurProgramName(name)) << name;
  // Near misses of the two names. The last two show that nothing is stripped before comparing:
  // neither a leading folder nor a trailing slash.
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
  // The lengths just below and above 32, the first letter past p, and upper case mark the edges of
  // Chromium's form. A full origin is not an id: extensionIdOfOrigin takes the id out of one
  // first.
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
  // The id is in the message because the rows have no names of their own.
  for (const Case& c : cases) EXPECT_EQ(familyOfExtensionId(c.id), c.family) << c.id;
}

TEST(ExtensionIds, AnOriginLetsInOnlyTheExtensionItNames) {
  EXPECT_EQ(extensionIdOfOrigin("chrome-extension://hhamfkfahmcllpfnipkdpjicdbjhfdob/"), kChromiumId);
  EXPECT_EQ(extensionIdOfOrigin("chrome-extension://hhamfkfahmcllpfnipkdpjicdbjhfdob/*"), kChromiumId);
  // An origin that yields no id is one the doctor reports as letting no extension in, as the
  // wildcard row in the inspection test shows.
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
  // Dots at either end or two in a row leave an empty part, and upper case, hyphens and slashes
  // are outside the allowed characters. The same rule guards --name on the command line.
  for (const char* name :
       {"", ".com.tessark", "com.tessark.", "com..tessark", "Com.Tessark", "com-tessark", "com/tessark"}) {
    EXPECT_FALSE(isValidHostName(name)) << name;
  }
}

// A manifest directory in a private temporary folder.
class ManifestFiles : public ::testing::Test {
protected:
  // The folder does not exist until something makes it, which lets each test choose between a
  // missing folder, a real one and a link. googletest builds a new fixture for each test, so
  // nothing carries over.
  std::string directory() const { return tmp_.file("hosts"); }
  std::string target() const { return tmp_.file("hosts/com.zentravik.tessark.json"); }

  std::optional<Error> write(std::string_view content) {
    // Goes through the public function with the everyday rules, kAsUser, so these tests exercise
    // the same path as an ordinary user's register.
    return writeManifestFile(directory(), "com.zentravik.tessark.json", content, kAsUser);
  }

  std::vector<std::string> namesIn(const std::string& path) const {
    std::vector<std::string> names;
    // Uses the listing itself instead of asking for known names, since a stray side file would
    // have a name the tests don't know.
    for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
    return names;
  }

  static mode_t modeOf(const std::string& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    // Keeps the permission bits and also setuid, setgid and sticky, and drops the file type. An
    // unexpected special bit would thus break the comparison with 0644 or 0755.
    return info.st_mode & 07777;
  }

  test::TempDir tmp_;
};

TEST_F(ManifestFiles, CreatesMissingDirectoriesReadableByEveryoneWhateverTheUmask) {
  // The narrowest everyday umask, taking all rights from group and others. The resulting modes can
  // be right only if they are set explicitly after creation or despite the mask.
  const mode_t previous = ::umask(077);
  const std::string deep = tmp_.file("a/b/hosts");
  const auto error = writeManifestFile(deep, "com.zentravik.tessark.json", "{}\n", kAsUser);
  ::umask(previous);
  // error->text is read only when the comparison fails, which is exactly when there is an error to
  // read.
  ASSERT_EQ(error, std::nullopt) << error->text;
  EXPECT_EQ(test::readFile(deep + "/com.zentravik.tessark.json"), "{}\n");
  EXPECT_EQ(modeOf(deep + "/com.zentravik.tessark.json"), 0644u);
  // 0755 and not 0700: other users' browsers must be able to enter each folder on the way to the
  // manifest.
  EXPECT_EQ(modeOf(deep), 0755u);
  EXPECT_EQ(modeOf(tmp_.file("a")), 0755u);
  EXPECT_EQ(namesIn(deep), std::vector<std::string>{"com.zentravik.tessark.json"}) << "a side file was left behind";
}

TEST_F(ManifestFiles, ReplacesTheFileWholeSoAReaderOfTheOldOneSeesItIntact) {
  ASSERT_EQ(write("old manifest\n"), std::nullopt);
  // An open descriptor follows the file, not its name. After the second write the name leads to
  // the new text while this descriptor must still give the old one.
  const int reader = ::open(target().c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(write("new manifest\n"), std::nullopt);
  char text[64] = {};
  // "old manifest" is 12 characters and the newline makes 13. The new text has the same length, so
  // an in-place rewrite would pass this line and be caught by the next.
  EXPECT_EQ(::read(reader, text, sizeof text - 1), 13);
  EXPECT_STREQ(text, "old manifest\n") << "the file was rewritten in place";
  ::close(reader);
  EXPECT_EQ(test::readFile(target()), "new manifest\n");
  EXPECT_EQ(namesIn(directory()), std::vector<std::string>{"com.zentravik.tessark.json"});
}

TEST_F(ManifestFiles, RefusesToWriteThroughALinkedDirectory) {
  const std::string elsewhere = tmp_.file("elsewhere");
  ::mkdir(elsewhere.c_str(), 0755);
  // The manifest's folder is now a link to a real, writable one, so an ordinary open through it
  // would succeed. The refusal has to come from a check of its own.
  ASSERT_EQ(::symlink(elsewhere.c_str(), directory().c_str()), 0);
  const auto error = write("{}");
  ASSERT_TRUE(error);
  // The message has to say that a link is the obstacle, because the user sees a folder that looks
  // usable.
  EXPECT_NE(error->text.find("symbolic link"), std::string::npos) << error->text;
  EXPECT_TRUE(namesIn(elsewhere).empty());
}

TEST_F(ManifestFiles, RefusesToReplaceALinkOrSomethingOtherThanAFile) {
  ::mkdir(directory().c_str(), 0755);
  const std::string victim = tmp_.file("victim");
  test::writeFile(victim, "someone else's file");
  // The link sits under the manifest's own name. Opening it for writing would truncate the victim,
  // and renaming over it would destroy the link; the checks below rule out both.
  ASSERT_EQ(::symlink(victim.c_str(), target().c_str()), 0);
  EXPECT_TRUE(write("{}"));
  EXPECT_EQ(test::readFile(victim), "someone else's file");
  struct stat info {};
  // Asks about the name itself without following it, so this holds only while the link is still a
  // link.
  EXPECT_TRUE(::lstat(target().c_str(), &info) == 0 && S_ISLNK(info.st_mode));

  ::unlink(target().c_str());
  ::mkdir(target().c_str(), 0755);
  // A folder under the manifest's name can't be replaced by a file either. Afterwards it must be
  // the single entry, so no half-written side file stays next to it.
  EXPECT_TRUE(write("{}"));
  EXPECT_EQ(namesIn(directory()), std::vector<std::string>{"com.zentravik.tessark.json"});
}

// With host paths given, only a manifest naming one of them exactly goes; one of ours naming
// another installation's program is told apart from a file that is not ours at all.
TEST_F(ManifestFiles, UnregisteringRemovesOnlyWhatRegisteringWrote) {
  const auto ours = manifestText(manifestFor(BrowserFamily::Chromium, registrationWithBothIds()));
  ASSERT_TRUE(ours);
  // The program that "ours" names. It lies outside the packaged list, which makes one and the same
  // manifest Removed without a list, Removed with its own path listed, and OtherProgram with the
  // packaged one.
  const std::string oursNamed = "/opt/tessark/bin/TessarkNativeHost";
  const std::vector<std::string> packaged{"/usr/bin/TessarkNativeHost", "/usr/bin/TessarkExtension"};
  struct Case {
    const char* what;
    std::string content;
    std::vector<std::string> onlyHostPaths;
    RemovalStatus expected;
    std::string detail;  // for OtherProgram: the program named
  };
  // The rows without a list settle what counts as ours; those with one settle which of ours may
  // go. OtherProgram is reserved for a manifest that passes the first test and fails the second,
  // so a package being removed can leave another installation's registration in place.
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
    // Writing also works over the content left by the row before, as it is a regular file that
    // gets replaced.
    ASSERT_EQ(write(c.content), std::nullopt);
    const Removal removal =
        removeOurManifest(directory(), "com.zentravik.tessark.json", kHostName, kAsUser, c.onlyHostPaths);
    EXPECT_EQ(removal.status, c.expected) << c.what;
    // The detail is checked just for this status, where it must name the program that the kept
    // manifest belongs to. What it holds for the others is left open.
    if (c.expected == RemovalStatus::OtherProgram) {
      EXPECT_EQ(removal.detail, c.detail) << c.what;
    }
    EXPECT_EQ(test::fileExists(target()), c.expected != RemovalStatus::Removed) << c.what;
  }
  ::unlink(target().c_str());
  // The last row leaves its file in place, so it is unlinked first. With no file there at all the
  // answer is Absent, which is kept apart from NotOurs.
  EXPECT_EQ(removeOurManifest(directory(), "com.zentravik.tessark.json", kHostName, kAsUser).status,
            RemovalStatus::Absent);
}

TEST_F(ManifestFiles, UnregisteringLeavesLinksAndWhatTheyPointAt) {
  const auto ours = manifestText(manifestFor(BrowserFamily::Chromium, registrationWithBothIds()));
  const std::string real = tmp_.file("real-hosts");
  // Creates the real folder along with the file, and the content is truly ours. Each NotOurs below
  // is therefore owed to a link alone.
  ASSERT_EQ(writeManifestFile(real, "com.zentravik.tessark.json", *ours, kAsUser), std::nullopt);

  ::mkdir(directory().c_str(), 0755);
  ASSERT_EQ(::symlink((real + "/com.zentravik.tessark.json").c_str(), target().c_str()), 0);
  // Removing the link would be harmless to the real file, yet it was not made by register, so it
  // stays too.
  EXPECT_EQ(removeOurManifest(directory(), "com.zentravik.tessark.json", kHostName, kAsUser).status,
            RemovalStatus::NotOurs);
  EXPECT_TRUE(test::fileExists(target()));

  const std::string linkedDirectory = tmp_.file("linked-hosts");
  ASSERT_EQ(::symlink(real.c_str(), linkedDirectory.c_str()), 0);
  // The check covers the folder as well as the file, as it does for writing in the tests above.
  EXPECT_EQ(removeOurManifest(linkedDirectory, "com.zentravik.tessark.json", kHostName, kAsUser).status,
            RemovalStatus::NotOurs);
  EXPECT_TRUE(test::fileExists(real + "/com.zentravik.tessark.json"));
}

// Each fault a manifest can have, named by the problem the doctor reports for it.
TEST(ManifestInspection, NamesEachFaultOfABrokenManifest) {
  struct Case {
    BrowserFamily family;
    std::string manifest;
    std::string problem;
  };
  // The pieces shared by the rows: a list that lets kChromiumId in, and the description and type.
  // Each row joins them with one part changed or left out.
  const std::string origins = R"("allowed_origins":["chrome-extension://hhamfkfahmcllpfnipkdpjicdbjhfdob/"])";
  const std::string common = R"("description":"d","type":"stdio")";
  // Leaving out the path, the list or the description is a different fault from giving a bad
  // value, and each gets its own wording. An absent list and an empty one, however, both read as
  // letting no extension in. Firefox is the one shown refusing a manifest for a property it
  // doesn't know, here Chromium's "allowed_origins".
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
    // The row must be valid JSON with an object at the top, otherwise a typing error in the table
    // would look like a missing finding. The next line also reads through the pointer from
    // object().
    ASSERT_TRUE(parsed && parsed->isObject()) << c.manifest;
    // The last argument is the command a user should run. It is not executed; it comes back in the
    // text of the fix, which the search below relies on.
    const auto findings = inspectManifest(c.family, *parsed->object(), kHostName, {kChromiumId}, "the command");
    // A row passes if its fault is among the findings, so others may stand beside it. All three
    // parts have to be in one finding: the verdict, the wording and a fix that begins with the
    // command passed in.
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
  // The values are positional, so a field inserted into BrowserReport shifts them. This one
  // carries a manifest path and an installed program, which become the heading and the "installed"
  // line.
  BrowserReport chromium{Browser::Chromium, "/hosts/m.json", {}, false, "/usr/bin/chromium", false};
  // All three verdicts, and an Ok finding given advice of its own: "nothing to do" must not appear
  // in the report. Under a problem the advice is labelled "fix", under a check not made "to check
  // it".
  chromium.findings = {Finding::ok("the manifest parses"), Finding{Verdict::Ok, "fine", "nothing to do"},
                       Finding::problem("broken", "run: register"), Finding::notChecked("unseen", "look yourself")};
  // Firefox has no manifest, no program and no findings, and shrinks to a single line.
  report.browsers = {chromium, BrowserReport{Browser::Firefox, {}, {}, false, {}, true}};
  report.schemeFinding = Finding::ok("tessark:// URLs open with T");
  report.hostLogFinding = Finding::ok("host log: /tmp/log");
  // The layout is compared whole, indentation included. In the closing line Chromium is named
  // because it is installed and not ready, while the skipped Firefox is left out.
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

TEST(PrintableText, WritesOutEveryControlCharacterAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "com.zentravik.tessark /opt/x", "com.zentravik.tessark /opt/x"},
      {"escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
      {"line breaks and tabs", "a\nb\r\tc", "a\\nb\\r\\tc"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
      {"C1 control as UTF-8 (CSI)",
       "\xc2\x9b"
       "1m",
       "\\xc2\\x9b1m"},
      {"other scripts", "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80",
       "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"},
      {"a bare C1 byte",
       "\x9b"
       "1m",
       "\\x9b1m"},
      {"overlong NUL", "\xc0\x80", "\\xc0\\x80"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"cut short", "\xe6\x97", "\\xe6\\x97"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      // A folder named so that the line reads "/opt/exe.txt" while it ends in ".exe".
      {"right-to-left override", "/opt/\xe2\x80\xaetxt.exe", "/opt/\\u202Etxt.exe"},
      {"each end of the embeddings and overrides", "\xe2\x80\xaa\xe2\x80\xac", "\\u202A\\u202C"},
      {"isolates",
       "\xe2\x81\xa6"
       "a\xe2\x81\xa9",
       "\\u2066a\\u2069"},
      {"marks", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200E\\u200F\\u061C"},
      {"line and paragraph separators",
       "a\xe2\x80\xa8"
       "b\xe2\x80\xa9",
       "a\\u2028b\\u2029"},
      {"zero-width space, joiner, word joiner and no-break space", "\xe2\x80\x8b\xe2\x80\x8d\xe2\x81\xa0\xef\xbb\xbf",
       "\\u200B\\u200D\\u2060\\uFEFF"},
      {"neighbours kept", "\xe2\x80\xaf\xe2\x81\xaa", "\xe2\x80\xaf\xe2\x81\xaa"},
  };
  for (const Case& c : cases) EXPECT_EQ(printableText(c.text), c.shown) << c.name;
  // An int counter, because an unsigned char could never reach 256 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte) {
    // A byte from 0x80 up is never valid UTF-8 on its own, so alone it always has to come out
    // escaped, although the same byte may pass inside a longer sequence.
    const std::string shown = printableText(std::string(1, static_cast<char>(byte)));
    // From the space to the tilde. 0x7f is DEL, a control character, and is left out. The
    // backslash is inside the range and stays single.
    const bool printableAscii = byte >= 0x20 && byte < 0x7f;
    if (printableAscii) {
      EXPECT_EQ(shown, std::string(1, static_cast<char>(byte)));
    }
    for (const char c : shown) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << byte;
  }
}

// Whether a process the probed host started and left behind, by the id it wrote down, has ended
// (killed but not yet reaped by whoever inherited it counts as ended). On a busy machine the probe
// can stop a host that never answers before it got to start anything: nothing to outlive it then.
bool processHasEnded(const std::string& pidFile) {
  const std::string written = test::readFile(pidFile);
  // The script writes the id with echo, so a missing newline means the id was not written, or not
  // completely, and must not be parsed.
  if (written.find('\n') == std::string::npos) return true;
  const pid_t pid = static_cast<pid_t>(std::stol(written));
  // Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH means it
  // doesn't: a refusal for lack of permission would mean that it is still there.
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  // A process that was killed but not reaped still answers signal 0, so its state has to be read
  // from /proc. Where there is no such file the line stays empty and the answer is "not ended
  // yet", and the caller asks again.
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The line reads "id (name) state ...", and the name may itself hold brackets, so the last
  // closing one is the one to count from.
  const std::size_t end = line.rfind(')');
  // Z is the state of a zombie, a process that has ended and waits to be reaped.
  return end != std::string::npos && line.compare(end, 3, ") Z") == 0;
}

TEST(HostProbe, EndsEverythingTheHostLeftBehind) {
  struct Case {
    const char* name;
    const char* script;
    // What the probe itself must report. Both outcomes are tried, because the clean-up has to
    // happen after an answer as well as after a timeout.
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
    // The host first starts a child and notes its id. The child's three streams go to /dev/null,
    // so it does not hold the probe's pipes open, and nothing but the probe's own clean-up will
    // end it within the minute. The host then answers or hangs. The answer is a native message: a
    // four-byte length, octal 013 being 11, and the 11 bytes of {"ok":true}.
    test::writeFile(host, "#!/bin/sh\nsleep 60 </dev/null >/dev/null 2>&1 &\necho $! > '" + dir.file("left-behind") +
                              "'\n" + c.script + "\n");
    ::chmod(host.c_str(), 0755);
    // A host that ignores the request is enough here: neither script reads its input, and the test
    // looks only at the status and at what remains.
    const ProbeResult result = probeHost(host, {}, kProbeRequest, c.wait, {});
    EXPECT_EQ(result.status, c.status) << c.name;
    // Killing does not finish at once, so the check is repeated for a while instead of being made
    // a single time right after the probe.
    EXPECT_TRUE(test::waitUntil([&] { return processHasEnded(dir.file("left-behind")); }))
        << c.name << ": the host's child outlived the probe";
  }
}

// Whoever runs the doctor, the host it starts gets nothing of theirs but what a browser would
// hand it: no terminal, no open descriptor, no ignored or blocked signal, no variable but the
// places it is given. The host notes what it got, reading /proc with shell builtins alone.
TEST(HostProbe, StartsTheHostDetachedFromItsCaller) {
  // The script depends on /proc for everything it notes. Without it, as on macOS, there is nothing
  // to compare.
  if (::access("/proc/self/stat", R_OK) != 0) GTEST_SKIP() << "reads what the host got from /proc";
  test::TempDir dir;
  const std::string host = dir.file("host");
  const std::string noted = dir.file("noted");
  // In /proc/PID/stat the first field is the process id, the sixth the session and the seventh the
  // terminal, so $1 == $6 gives 1 for a session leader and a 7th field of 0 means no terminal.
  // Splitting on blanks works because the script's file name, host, has none. Open descriptors
  // from 3 to 9 each add a line, so none in the expected text means none were open. The notes are
  // complete before the answer is printed.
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
  // dup2 makes a copy without close-on-exec, so an ordinary fork and exec would pass it on. Number
  // 7 is in the range the script looks through.
  ASSERT_EQ(::dup2(open, 7), 7);
  struct sigaction ignore {};
  // An ignored signal stays ignored across exec, unlike one with a handler, which is reset. The
  // probe has to restore the default itself, and so too for the blocked signal below, as the mask
  // is inherited as well.
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGUSR1, &ignore, &previous);
  sigset_t blocked;
  sigset_t previousMask;
  ::sigemptyset(&blocked);
  ::sigaddset(&blocked, SIGUSR2);
  ::sigprocmask(SIG_BLOCK, &blocked, &previousMask);
  ::setenv("TESSARK_PROBE_LEAK", "leaked", 1);

  // The last argument names the places the host is given. They must come back below as HOME and
  // XDG_STATE_HOME, while the variable just set must not come back at all.
  const ProbeResult result = probeHost(host, {}, kProbeRequest, test::kGenerousWait, {dir.path(), dir.file("state")});

  ::unsetenv("TESSARK_PROBE_LEAK");
  ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
  ::sigaction(SIGUSR1, &previous, nullptr);
  ::close(7);
  ::close(open);
  // The caller's signals, descriptors and environment belong to the whole test process, so they
  // have been put back before anything is checked.
  EXPECT_EQ(result.status, ProbeStatus::Answered);
  // The two signal masks are hexadecimal bit sets, so all zeros means no signal blocked and none
  // ignored. The PATH is a fixed one, not the caller's, and "none" is what the script prints for a
  // variable that is not set.
  EXPECT_EQ(test::readFile(noted),
            "session leader 1 terminal 0\n"
            "SigBlk: 0000000000000000\n"
            "SigIgn: 0000000000000000\n"
            "variable none PATH /usr/bin:/bin\n"
            "HOME " +
                dir.path() + " XDG_STATE_HOME " + dir.file("state") + "\n");
}

// Each word as a shell reads it back: plain ones stay readable, the rest are single-quoted.
TEST(ShellWords, ComeBackFromTheShellAsOneArgument) {
  // Inside single quotes a shell changes nothing, so only the quote itself needs care: /home/ana's
  // becomes '/home/ana'\''s', which closes the quotes, adds an escaped one and opens them again.
  // Braces are quoted too, so that a Firefox GUID is safe from brace expansion.
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ana/.config", "/home/ana/.config"},
      {"tessark@zentravik.com", "tessark@zentravik.com"},
      {"/home/ana smith", "'/home/ana smith'"},
      {"/home/ana's", "'/home/ana'\\''s'"},
      {"$HOME;rm -rf x`y`", "'$HOME;rm -rf x`y`'"},
      {"{c3b1b5f2-0000-4000-8000-000000000000}", "'{c3b1b5f2-0000-4000-8000-000000000000}'"},
      {"", "''"},
  };
  for (const auto& [word, quoted] : cases) EXPECT_EQ(shellWord(word), quoted) << word;
}

// A word printableText would change (a newline, an escape, a byte that is not UTF-8, a mark that
// reorders text) is shown as printed and still reaches bash as its own bytes.
TEST(ShellWords, ThatHoldControlsAreShownAsPrintedAndReadBackWhole) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/ana\n/x", "$'/home/ana\\x0a/x'"},
      {"/tmp/\x1b[2J'\\", "$'/tmp/\\x1b[2J\\'\\\\'"},
      {"/tmp/\xff\xe2\x80\xae", "$'/tmp/\\xff\\xe2\\x80\\xae'"},
  };
  for (const auto& [word, quoted] : cases) {
    EXPECT_EQ(shellWord(word), quoted) << printableText(word);
    // What is shown must already be printable: if printing changed the quoted word again, the user
    // would copy something else than what was tested.
    EXPECT_EQ(printableText(quoted), quoted);
    test::ProcessOptions bash;
    // printf %s adds no newline, so the output is the word itself and can be compared byte for
    // byte.
    bash.arguments = {"-c", "printf %s " + quoted};
    // Run by bash and not by sh, because the $'...' form is not understood by every sh.
    EXPECT_EQ(test::runProcess("/bin/bash", bash).output, word) << quoted;
  }
}

// The command line: each option in both spellings, the later of two values winning, the help of
// each command, and the usage errors, each naming the word that is wrong.
TEST(CommandLine, TakesOptionValuesInEitherSpelling) {
  // The value as a word of its own; the list after it says the same with "=" in one word. Between
  // them they use every option of register that can stand beside --user.
  const std::vector<std::string> spaced{"register",
                                        "--browser",
                                        "firefox",
                                        "--extension-id",
                                        kFirefoxId,
                                        "--home",
                                        "/home/ana",
                                        "--name",
                                        "com.zentravik.tessark.extension",
                                        "--host-path",
                                        "/opt/t/TessarkExtension",
                                        "--user"};
  const std::vector<std::string> joined{"register",
                                        "--browser=firefox",
                                        std::string("--extension-id=") + kFirefoxId,
                                        "--home=/home/ana",
                                        "--name=com.zentravik.tessark.extension",
                                        "--host-path=/opt/t/TessarkExtension",
                                        "--user"};
  for (const auto& arguments : {spaced, joined}) {
    const ParsedArguments parsed = parseArguments(arguments);
    // Without an invocation there is only an error to show, and the reference taken next would
    // have nothing to refer to.
    ASSERT_TRUE(parsed.invocation) << parsed.error;
    const Invocation& invocation = *parsed.invocation;
    // Compares addresses: the invocation points at the one command object instead of holding a
    // copy, so a command is recognised by identity.
    EXPECT_EQ(invocation.command, &kRegisterCommand);
    EXPECT_EQ(invocation.browser(), Browser::Firefox);
    EXPECT_EQ(invocation.extensionIds, std::vector<std::string>{kFirefoxId});
    EXPECT_EQ(invocation.home, "/home/ana");
    EXPECT_EQ(invocation.hostName, "com.zentravik.tessark.extension");
    EXPECT_EQ(invocation.hostPath, "/opt/t/TessarkExtension");
    EXPECT_EQ(invocation.scope(), Scope::User);
  }
  // A directory given outright takes the place of a scope, so scope() has to be empty here and
  // callers can't assume that it holds a value.
  const ParsedArguments manifestDirectory =
      parseArguments({"doctor", "--browser=chromium", "--manifest-dir=/p/NativeMessagingHosts"});
  ASSERT_TRUE(manifestDirectory.invocation) << manifestDirectory.error;
  EXPECT_EQ(manifestDirectory.invocation->manifestDirectory, "/p/NativeMessagingHosts");
  EXPECT_EQ(manifestDirectory.invocation->scope(), std::nullopt);
}

TEST(CommandLine, TheLaterOfTwoValuesWinsAndIdsAddUp) {
  // --browser, given twice, is decided by the later "all", whereas the two ids are both kept in
  // the order given. A repeated --system is no error.
  const ParsedArguments parsed =
      parseArguments({"doctor", "--browser", "chrome", "--system", "--extension-id", kChromiumId, "--browser=all",
                      "--system", "--extension-id", kFirefoxId});
  ASSERT_TRUE(parsed.invocation) << parsed.error;
  // "all" is represented by an empty browser, the same as for a value that names no single one.
  EXPECT_EQ(parsed.invocation->browser(), std::nullopt);
  EXPECT_EQ(parsed.invocation->scope(), Scope::System);
  EXPECT_EQ(parsed.invocation->extensionIds, (std::vector<std::string>{kChromiumId, kFirefoxId}));
}

// As the Debian package's prerm gives them, each --only-host-path one value, the last one before "--".
TEST(CommandLine, HostPathsToUnregisterAddUp) {
  // One path is given as a separate word and one with "=". Each use takes a single value, so the
  // closing "--" is not mistaken for another path.
  const ParsedArguments parsed =
      parseArguments({"unregister", "--system", "--browser", "all", "--name", kHostName, "--only-host-path",
                      "/usr/bin/TessarkNativeHost", "--only-host-path=/usr/bin/TessarkExtension", "--"});
  ASSERT_TRUE(parsed.invocation) << parsed.error;
  EXPECT_EQ(parsed.invocation->command, &kUnregisterCommand);
  EXPECT_EQ(parsed.invocation->scope(), Scope::System);
  // Both paths arrive, in order. They form the list that removeOurManifest checks a manifest's
  // program against.
  EXPECT_EQ(parsed.invocation->onlyHostPaths,
            (std::vector<std::string>{"/usr/bin/TessarkNativeHost", "/usr/bin/TessarkExtension"}));
}

// The help as users and the manual page read it, whole: the tool lays it out itself, so that it
// reads the same whichever CLI11 release it is built with (Debian's 2.1, Homebrew's 2.7).
constexpr char kIndexHelp[] =
    R"help(Registers the Tessark native-messaging host with browsers, so that an extension can reach it.
Usage: tessark-native-host-setup [OPTIONS] [COMMAND]

Options:
  -h,--help                   Print every command's options and exit
  --version                   Display program version information and exit

Commands:
  register                    write the host manifest for the chosen browsers
  unregister                  remove manifests that register wrote (other files are left alone)
  doctor                      say, for each browser, what stops it from reaching the host, and the
                              fix
  help                        list the commands, or with a command that command's options and exit
                              statuses

Exit status: 0 done (for doctor: at least one browser can reach the host), 1 not done or not ready,
2 a usage error. `help COMMAND` or `COMMAND --help` shows one command's options and exit statuses,
`help` only the commands.
)help";

// The same options as in the texts per command, set two columns deeper, which makes some
// descriptions break at another word. The -h line is given once at the top and not repeated under
// each command, so a changed option has to be edited here and in its command's own text.
constexpr char kEveryCommandsOptionsHelp[] =
    R"help(Registers the Tessark native-messaging host with browsers, so that an extension can reach it.
Usage: tessark-native-host-setup [OPTIONS] [COMMAND]

Options:
  -h,--help                   Print every command's options and exit
  --version                   Display program version information and exit

Commands:
register
  write the host manifest for the chosen browsers
  Options:
    --browser NAME:{chrome,chromium,edge,brave,vivaldi,firefox,all}
                                the browser (default: all)
    --user Excludes: --manifest-dir --system
                                the per-user places (the default)
    --system Excludes: --home --manifest-dir --user
                                the system-wide places (needs root)
    --home DIR Excludes: --manifest-dir --system
                                take the per-user places under DIR instead of the home directory
    --manifest-dir DIR Needs: --browser Excludes: --home --system --user
                                exactly this directory, for the one --browser given (for example the
                                NativeMessagingHosts folder of a Chromium --user-data-dir)
    --name NAME                 the host name (default: com.zentravik.tessark)
    --extension-id ID ... REQUIRED
                                an extension the host answers; repeat for several (at least one is
                                needed). Chromium-family ids are 32 letters a-p; Firefox add-on ids
                                are name@domain or {GUID}
    --host-path PATH            the host program (default: the TessarkNativeHost installed beside
                                this command)

unregister
  remove manifests that register wrote (other files are left alone)
  Options:
    --browser NAME:{chrome,chromium,edge,brave,vivaldi,firefox,all}
                                the browser (default: all)
    --user Excludes: --manifest-dir --system
                                the per-user places (the default)
    --system Excludes: --home --manifest-dir --user
                                the system-wide places (needs root)
    --home DIR Excludes: --manifest-dir --system
                                take the per-user places under DIR instead of the home directory
    --manifest-dir DIR Needs: --browser Excludes: --home --system --user
                                exactly this directory, for the one --browser given (for example the
                                NativeMessagingHosts folder of a Chromium --user-data-dir)
    --name NAME                 the host name (default: com.zentravik.tessark)
    --only-host-path PATH ...   remove only manifests whose "path" is the program PATH (the same
                                file, however spelled); repeat for several. One naming another
                                program (another installation's) is kept and named, which is no
                                failure

doctor
  say, for each browser, what stops it from reaching the host, and the fix
  Options:
    --browser NAME:{chrome,chromium,edge,brave,vivaldi,firefox,all}
                                the browser (default: all)
    --user Excludes: --manifest-dir --system
                                only the per-user places (default: per user, then system-wide)
    --system Excludes: --home --manifest-dir --user
                                only the system-wide places
    --home DIR Excludes: --manifest-dir --system
                                take the per-user places under DIR instead of the home directory
    --manifest-dir DIR Needs: --browser Excludes: --home --system --user
                                exactly this directory, for the one --browser given (for example the
                                NativeMessagingHosts folder of a Chromium --user-data-dir)
    --name NAME                 the host name (default: com.zentravik.tessark)
    --extension-id ID ...       an extension the manifest must let in; repeat for several

help
  list the commands, or with a command that command's options and exit statuses
  Arguments:
    COMMAND NAME:{register,unregister,doctor}
                                the command to show the options of

Exit status: 0 done (for doctor: at least one browser can reach the host), 1 not done or not ready,
2 a usage error. `help COMMAND` or `COMMAND --help` shows one command's options and exit statuses,
`help` only the commands.
)help";

// Only register requires --extension-id, and only register takes --host-path. The limit of 1 MiB
// in the last status is kMaxManifestBytes, which the test of overlong ids below also reaches.
constexpr char kRegisterHelp[] = R"help(write the host manifest for the chosen browsers
Usage: tessark-native-host-setup register [OPTIONS]

Options:
  -h,--help                   Print this command's options and exit
  --browser NAME:{chrome,chromium,edge,brave,vivaldi,firefox,all}
                              the browser (default: all)
  --user Excludes: --manifest-dir --system
                              the per-user places (the default)
  --system Excludes: --home --manifest-dir --user
                              the system-wide places (needs root)
  --home DIR Excludes: --manifest-dir --system
                              take the per-user places under DIR instead of the home directory
  --manifest-dir DIR Needs: --browser Excludes: --home --system --user
                              exactly this directory, for the one --browser given (for example the
                              NativeMessagingHosts folder of a Chromium --user-data-dir)
  --name NAME                 the host name (default: com.zentravik.tessark)
  --extension-id ID ... REQUIRED
                              an extension the host answers; repeat for several (at least one is
                              needed). Chromium-family ids are 32 letters a-p; Firefox add-on ids
                              are name@domain or {GUID}
  --host-path PATH            the host program (default: the TessarkNativeHost installed beside this
                              command)

Writes the host manifest for each chosen browser, naming the host program and the extensions it answers.

Exit status:
  0  every manifest asked for is written (browsers without an id of their kind are skipped and named)
  1  a manifest could not be written, or the host program is unusable
  2  a usage error, --browser names a browser for which no id of its kind was given, or the ids
     would make a manifest larger than unregister and doctor read (1 MiB); nothing is written then
)help";

// The exit statuses follow the results of removeOurManifest: a file that is not ours makes the
// command end with 1, while one of ours naming another program is reported and still counts as
// done.
constexpr char kUnregisterHelp[] = R"help(remove manifests that register wrote (other files are left alone)
Usage: tessark-native-host-setup unregister [OPTIONS]

Options:
  -h,--help                   Print this command's options and exit
  --browser NAME:{chrome,chromium,edge,brave,vivaldi,firefox,all}
                              the browser (default: all)
  --user Excludes: --manifest-dir --system
                              the per-user places (the default)
  --system Excludes: --home --manifest-dir --user
                              the system-wide places (needs root)
  --home DIR Excludes: --manifest-dir --system
                              take the per-user places under DIR instead of the home directory
  --manifest-dir DIR Needs: --browser Excludes: --home --system --user
                              exactly this directory, for the one --browser given (for example the
                              NativeMessagingHosts folder of a Chromium --user-data-dir)
  --name NAME                 the host name (default: com.zentravik.tessark)
  --only-host-path PATH ...   remove only manifests whose "path" is the program PATH (the same file,
                              however spelled); repeat for several. One naming another program
                              (another installation's) is kept and named, which is no failure

Removes the manifests that register wrote. A file under the manifest's name that register did not
write is left alone and named.

Exit status:
  0  no manifest of ours is left in the places looked at (with --only-host-path: none naming those
     programs; one naming another program is kept and named)
  1  a file was left alone, or could not be removed
  2  a usage error
)help";

// --user and --system are worded differently from the other commands: they narrow the search here,
// as the doctor looks in both places by default. The signs of an installed browser listed here are
// those that the InstalledBrowsers test goes through, and have to be kept in step with it.
constexpr char kDoctorHelp[] = R"help(say, for each browser, what stops it from reaching the host, and the fix
Usage: tessark-native-host-setup doctor [OPTIONS]

Options:
  -h,--help                   Print this command's options and exit
  --browser NAME:{chrome,chromium,edge,brave,vivaldi,firefox,all}
                              the browser (default: all)
  --user Excludes: --manifest-dir --system
                              only the per-user places (default: per user, then system-wide)
  --system Excludes: --home --manifest-dir --user
                              only the system-wide places
  --home DIR Excludes: --manifest-dir --system
                              take the per-user places under DIR instead of the home directory
  --manifest-dir DIR Needs: --browser Excludes: --home --system --user
                              exactly this directory, for the one --browser given (for example the
                              NativeMessagingHosts folder of a Chromium --user-data-dir)
  --name NAME                 the host name (default: com.zentravik.tessark)
  --extension-id ID ...       an extension the manifest must let in; repeat for several

Says, for each browser, whether it finds a manifest, whether that manifest is one browsers accept,
whether the host it names answers, and whether captures have an application to go to; each problem
with its fix. A browser that is not installed (on Linux: no program of its on PATH or in its usual
place, no .desktop file, no Snap or Flatpak; on macOS: no application bundle in /Applications or
~/Applications) and has no manifest is only named as skipped; --browser NAME reports that browser in
full either way. The last line names the browsers that are ready and the installed ones that are not.

Exit status:
  0  at least one browser can reach the host, and tessark:// URLs have an application
  1  no browser can, or captures have nowhere to go
  2  a usage error
)help";

TEST(CommandLine, AnswersHelpAndVersionWithoutRunningACommand) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  };
  // "help" alone lists the commands, while --help prints the options of all of them. Asking for
  // help wins over the rest of the line: the unknown --bogus after -h is not complained about.
  const Case cases[] = {
      {{"help"}, kIndexHelp},
      {{"--help"}, kEveryCommandsOptionsHelp},
      {{"-h"}, kEveryCommandsOptionsHelp},
      {{"help", "register"}, kRegisterHelp},
      {{"register", "--help"}, kRegisterHelp},
      {{"help", "unregister"}, kUnregisterHelp},
      {{"unregister", "-h", "--bogus"}, kUnregisterHelp},
      {{"help", "doctor"}, kDoctorHelp},
      {{"doctor", "--browser", "chrome", "-h"}, kDoctorHelp},
  };
  for (const Case& c : cases) {
    const ParsedArguments parsed = parseArguments(c.arguments);
    // An empty invocation with status 0 tells the caller that there is nothing to run and no
    // failure either, only output to print.
    EXPECT_FALSE(parsed.invocation) << c.arguments.front();
    EXPECT_EQ(parsed.exitStatus, 0) << c.arguments.front() << ": " << parsed.error;
    EXPECT_EQ(parsed.output, c.output) << c.arguments.front() << " " << c.arguments.back();
  }
  const ParsedArguments version = parseArguments({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // rfind from position 0 finds the text only at the very start. What follows is left open, so a
  // new version number doesn't break the test.
  EXPECT_EQ(version.output.rfind("tessark-native-host-setup ", 0), 0u) << version.output;
}

TEST(CommandLine, NamesTheWrongWordOfEachUsageError) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;  // the whole message, between the program's name and the pointer to --help
  };
  // The choices as they are listed in messages about --browser. They have to match the catalog's
  // command names, with "all" added.
  const std::string browsers = "{chrome,chromium,edge,brave,vivaldi,firefox,all}";
  // Options belong after their command, so --system before doctor is unexpected. An option of
  // another command is refused together with its value when that is a separate word, which turns
  // the message to the plural. In the row ending in "/.." the path contains our program's name,
  // but its last part is not that name. --manifest-dir needs one browser because a single folder
  // can't serve several, and "all" does not count as one.
  const Case cases[] = {
      {{}, "A subcommand is required"},
      {{"bogus"}, "The following argument was not expected: bogus"},
      {{"--system", "doctor"}, "The following argument was not expected: --system"},
      {{"help", "bogus"}, "COMMAND: bogus not in {register,unregister,doctor}"},
      {{"doctor", "--bogus"}, "The following argument was not expected: --bogus"},
      {{"doctor", "stray"}, "The following argument was not expected: stray"},
      {{"doctor", "--host-path", "/x/TessarkNativeHost"},
       "The following arguments were not expected: --host-path /x/TessarkNativeHost"},
      {{"unregister", "--host-path=/x/TessarkNativeHost"},
       "The following argument was not expected: --host-path=/x/TessarkNativeHost"},
      {{"doctor", "--only-host-path", "/usr/bin/TessarkNativeHost"},
       "The following arguments were not expected: --only-host-path /usr/bin/TessarkNativeHost"},
      {{"unregister", "--only-host-path", "/usr/bin/TessarkNativeHost/.."},
       "--only-host-path: \"/usr/bin/TessarkNativeHost/..\" is not a TessarkNativeHost or TessarkExtension, the only "
       "programs a manifest of ours names"},
      {{"unregister", "--only-host-path=/usr/bin/other-host"},
       "--only-host-path: \"/usr/bin/other-host\" is not a TessarkNativeHost or TessarkExtension, the only programs a "
       "manifest of ours names"},
      {{"doctor", "--browser"}, "--browser: 1 required NAME:" + browsers + " missing"},
      {{"doctor", "--home="}, "--home: 1 required DIR missing"},
      {{"doctor", "--home", ""}, "--home: needs a value"},
      {{"register", "--extension-id", kChromiumId, "--host-path="}, "--host-path: 1 required PATH missing"},
      {{"doctor", "--system=no"}, "system was given a disallowed flag override"},
      {{"doctor", "--browser=safari"}, "--browser: safari not in " + browsers},
      {{"doctor", "--extension-id", "nope"},
       "--extension-id: \"nope\" is not an extension id: Chromium-family ids are 32 letters from a to p, Firefox "
       "add-on ids look like name@domain or {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"},
      {{"doctor", "--name", "Com.Tessark"},
       "--name: \"Com.Tessark\" is not a host name browsers accept (lowercase letters, digits and '_', in "
       "dot-separated parts)"},
      {{"register", "--browser", "chrome"}, "--extension-id is required"},
      {{"doctor", "--manifest-dir", "/p"}, "--manifest-dir requires --browser"},
      {{"doctor", "--browser", "all", "--manifest-dir", "/p"}, "--manifest-dir requires one --browser other than all"},
      {{"doctor", "--browser", "chrome", "--manifest-dir", "/p", "--system"}, "--system excludes --manifest-dir"},
      {{"doctor", "--browser", "chrome", "--manifest-dir", "/p", "--home", "/h"}, "--home excludes --manifest-dir"},
      {{"doctor", "--user", "--system"}, "--user excludes --system"},
      {{"doctor", "--system", "--home", "/h"}, "--system excludes --home"},
  };
  for (const Case& c : cases) {
    const ParsedArguments parsed = parseArguments(c.arguments);
    EXPECT_FALSE(parsed.invocation) << c.error;
    // 2 is the usage error that the help texts promise, distinct from 1 for a command that ran and
    // failed.
    EXPECT_EQ(parsed.exitStatus, 2) << c.error;
    // The whole message is compared, so a change in the wording of the command-line library that
    // reaches users is noticed here.
    EXPECT_EQ(parsed.error, "tessark-native-host-setup: " + c.error + "\nRun with --help for more information.\n");
  }
}

// An id longer than a whole manifest may be is refused as it is read, without echoing it whole.
TEST(CommandLine, RefusesAnExtensionIdLongerThanAManifestMayBe) {
  // The longest id still taken: kMaxManifestBytes minus two letters and then "@z", a valid Firefox
  // form of exactly the limit. The form is right in both cases, so only the length can make the
  // difference.
  const std::string longest = std::string(kMaxManifestBytes - 2, 'a') + "@z";
  const ParsedArguments fits = parseArguments({"doctor", "--extension-id", longest});
  // Only the start of the message is printed, since a failure could otherwise put a megabyte into
  // the log.
  EXPECT_TRUE(fits.invocation) << fits.error.substr(0, 200);
  const ParsedArguments over = parseArguments({"doctor", "--extension-id", "a" + longest});
  ASSERT_FALSE(over.invocation);
  // 1048577 is 1024 times 1024 plus one, one byte over the limit. The quoted beginning shows which
  // id is meant, and the bound of 300 bytes after this shows that the rest was cut.
  EXPECT_NE(over.error.find("--extension-id: an extension id of 1048577 bytes (\"aaaa"), std::string::npos)
      << over.error.substr(0, 200);
  EXPECT_LT(over.error.size(), 300u);
}

// On Linux a browser shows itself installed by an executable program of its names on PATH, by
// one in its fixed place, or by its .desktop file in an XDG data folder; anything else under
// those names does not count.
TEST(InstalledBrowsers, AreFoundOnPathInTheirPlacesAndByTheirDesktopFiles) {
  if (currentOperatingSystem() != OperatingSystem::Linux) GTEST_SKIP() << "macOS looks for application bundles";
  // What is created under the row's name: a file with the execute bit, the same file without it,
  // or a folder.
  enum class Made { Program, File, Folder };
  struct Case {
    const char* name;
    std::string made;  // under the test's folder; empty for nothing
    Made kind;
    std::optional<Browser> found;
  };
  // Each negative row breaks one condition: no execute bit, a folder instead of a file, or a
  // folder on PATH that is given relatively. The positive ones go through PATH, the fixed place
  // and the two kinds of data folder, and each uses another browser so that a mix-up would show.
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
      // For a folder the path itself is created, for the others only the folders leading to it, as
      // a folder under the file's own name would make the write fail.
      std::filesystem::create_directories(c.kind == Made::Folder ? made : made.parent_path());
      if (c.kind != Made::Folder) test::writeFile(made, "#!/bin/sh\n");
      if (c.kind == Made::Program) ::chmod(made.c_str(), 0755);
    }
    // The relative folder leads to the test's own from the current folder, as a relative PATH
    // entry would if it were taken.
    const std::string relative = std::filesystem::relative(dir.file("relative")).string();
    // If the path came out absolute, the row about a relative PATH folder would test nothing.
    ASSERT_FALSE(relative.starts_with('/'));
    // The search runs wholly under the test's own folder, so browsers installed on the machine
    // can't influence it. The doubled colon puts an empty entry into PATH, and the folder with the
    // matching program comes last, after both the empty and the relative one.
    const BrowserSearch search{dir.file("home"), dir.file("bin1") + "::" + relative + ":" + dir.file("bin2"), "",
                               dir.file("share"), dir.file("root")};
    // Every browser is searched for in each row, not just the expected one, so a file that makes a
    // second browser appear installed is caught too.
    for (Browser browser : kAllBrowsers) {
      const std::optional<std::string> found = findInstalledBrowser(browser, search);
      // An empty expectation equals no browser, so in the negative rows all of them take the other
      // branch and must not be found. A hit has to return the full path of what was made.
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
  // The first row is the control: the same set-up with nothing sandboxed has to be ready. The last
  // one shows that a Flatpak counts only for the browser it contains. System-wide and per-user
  // Flatpaks lie in different roots, yet both point to the same folder under .var/app in the home.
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
    // The manifest names the host program that the build provides, so the registration is sound
    // and only the sandbox can keep the browser from being ready.
    const HostRegistration registration{kHostName, TESSARK_HOST_PATH, {kChromiumId}};
    ASSERT_EQ(writeManifestFile(hosts, manifestFileName(kHostName),
                                *manifestText(manifestFor(BrowserFamily::Chromium, registration)), kAsUser),
              std::nullopt);
    // A bare folder under the right name is enough to count as installed here; no program has to
    // be in it.
    if (!c.installed.empty()) std::filesystem::create_directories(dir.file(c.installed));
    DoctorRequest request;
    request.browsers = {{Browser::Chromium, {hosts}}};
    request.hostName = kHostName;
    // Replaces the places where Snaps and Flatpaks are normally found by ones under the temporary
    // folder: the Snap programs, the two Flatpak roots and the home.
    request.sandboxRoots = SandboxRoots{
        dir.file("snap/bin"), {dir.file("flatpak"), dir.file("home/.local/share/flatpak/app")}, dir.file("home")};
    const DoctorReport report = runDoctor(request);
    ASSERT_EQ(report.browsers.size(), 1u);
    const BrowserReport& browser = report.browsers.front();
    // Looks for the finding by its wording, as its position among the others is not fixed. Without
    // one the iterator is end(), which the control rows expect.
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
    // The doctor can't tell from outside what the sandbox lets through, so it is no Problem. The
    // browser is still not ready, which means that readiness depends on more than the absence of
    // problems.
    EXPECT_EQ(sandboxed->verdict, Verdict::NotChecked) << c.name;
    // The closing bracket is part of what is sought, so the path shown must end exactly where the
    // installed folder's does.
    EXPECT_NE(sandboxed->text.find(c.said + dir.file(c.installed) + ")"), std::string::npos) << sandboxed->text;
    EXPECT_NE(sandboxed->text.find("under " + dir.file(c.confined)), std::string::npos) << sandboxed->text;
  }
}

// The doctor, by macOS's rules, names a manifest whose program is in a translocated copy of the
// application as a problem, with the fix, and does not count that browser ready.
TEST(Doctor, ReportsAManifestNamingAProgramThatWillVanish) {
  test::TempDir dir;
  const std::string hosts = dir.file("hosts");
  // The program does not have to exist: the path alone, read by macOS's rules, tells that it will
  // vanish.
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
  // The doctor does not know how it was called, so the caller supplies the command to suggest for
  // each browser.
  request.registerCommand = [](Browser) { return std::string("tessark-native-host-setup register --browser chrome"); };
  // Sets the rules to judge by, so the test gives the same result when it runs on Linux.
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
  // Registering again from the same place would not help. The fix has to send the user to
  // /Applications first, where the path lasts.
  EXPECT_NE(vanishing->fix.find("/Applications"), std::string::npos) << vanishing->fix;
}

// Brave on macOS may read Chrome's per-user folder instead of its own: the doctor checks that one
// too and says which manifest each kind of Brave release reads.
TEST(Doctor, ChecksTheFolderBraveMayReadInstead) {
  // The states of Chrome's folder that the doctor has to tell apart. Brave's own folder is in
  // order in all of them.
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
    // Adds the row's name to each failure below, so the checks need not repeat it.
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string braves = dir.file("brave");
    const std::string chromes = dir.file("chrome");
    // Names the real host and lets the expected extension in, so a browser that is not ready can
    // be blamed on the second folder.
    const HostRegistration brave{kHostName, TESSARK_HOST_PATH, {kChromiumId}};
    ASSERT_EQ(writeManifestFile(braves, manifestFileName(kHostName),
                                *manifestText(manifestFor(BrowserFamily::Chromium, brave)), kAsUser),
              std::nullopt);
    // Starts as an exact copy, which is the good case. One row changes only the extension and
    // another only the program, to one that is not called by either of our names; the remaining
    // row writes no file at all.
    HostRegistration chrome = brave;
    if (c.chromes == InChromesFolder::OursForAnotherExtension) chrome.extensionIds = {kOtherChromiumId};
    if (c.chromes == InChromesFolder::SomeoneElses) chrome.hostPath = "/opt/other/other-host";
    if (c.chromes != InChromesFolder::Nothing) {
      ASSERT_EQ(writeManifestFile(chromes, manifestFileName(kHostName),
                                  *manifestText(manifestFor(BrowserFamily::Chromium, chrome)), kAsUser),
                std::nullopt);
    }
    DoctorRequest request;
    // The last value is the folder some releases read instead of Brave's own; the doctor examines
    // it in addition to the list before it.
    request.browsers = {{Browser::Brave, {braves}, true, chromes}};
    request.hostName = kHostName;
    // Without an expected id the doctor could not tell that Chrome's manifest lets in a different
    // extension from the one wanted.
    request.expectedIds = {kChromiumId};
    const DoctorReport report = runDoctor(request);
    ASSERT_EQ(report.browsers.size(), 1u);
    const BrowserReport& browser = report.browsers.front();
    const auto alternative = std::find_if(browser.findings.begin(), browser.findings.end(), [](const Finding& finding) {
      return finding.text.find("some of its releases read") != std::string::npos;
    });
    ASSERT_NE(alternative, browser.findings.end()) << formatReport(report);
    EXPECT_EQ(alternative->verdict, c.verdict) << alternative->text;
    // The full path has to be named, because two manifests with the same file name are being
    // discussed.
    EXPECT_NE(alternative->text.find(dir.file("chrome/com.zentravik.tessark.json")), std::string::npos)
        << alternative->text;
    EXPECT_NE(alternative->text.find(c.said), std::string::npos) << alternative->text;
    // A sound manifest in Brave's own folder is not enough: as the release in use is unknown,
    // Brave counts as ready only if the second folder would work as well.
    EXPECT_EQ(browser.ready, c.verdict == Verdict::Ok) << formatReport(report);
  }
}

}  // namespace
}  // namespace tessark::registration
