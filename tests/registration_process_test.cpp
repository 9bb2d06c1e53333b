// tessark-native-host-setup run as a user runs it: registering, unregistering, and the doctor's
// verdict on a working registration and on each way one can be broken.

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <linux/keyctl.h>
#include <poll.h>
#include <pwd.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/json_reader.h"
#include "host_log/host_log_location.h"
#include "registration/registry/host_manifest.h"
#include "registration/registry/manifest_files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait.h"
#include "tests/support/url_handler.h"

namespace tessark::registration {
namespace {

constexpr char kChromiumId[] = "hhamfkfahmcllpfnipkdpjicdbjhfdob";
constexpr char kFirefoxId[] = "tessark@zentravik.com";

class SetupCommand : public ::testing::Test {
protected:
  // Runs the command with a home of its own; `environment` adds to or replaces what it sees.
  test::ProcessResult run(std::vector<std::string> arguments,
                          std::map<std::string, std::optional<std::string>> environment = {}) {
    test::ProcessOptions options;
    options.arguments = std::move(arguments);
    options.environment = std::move(environment);
    options.environment.emplace("HOME", home_.path());
    options.environment.emplace("XDG_CONFIG_HOME", std::nullopt);
    options.timeout = test::kGenerousWait;
    return test::runProcess(program_, options);
  }

  std::string homeFile(const std::string& relative) const { return home_.file(relative); }

  // The host copied into this home. Run as root, the doctor starts only a program that root alone
  // can change, and the build tree may lie anywhere, in a user's home for one.
  std::string hostCopy() const {
    const std::string bin = home_.file("bin");
    ::mkdir(bin.c_str(), 0755);
    std::filesystem::copy_file(TESSARK_HOST_PATH, bin + "/TessarkNativeHost",
                               std::filesystem::copy_options::overwrite_existing);
    return bin + "/TessarkNativeHost";
  }

  std::string program_ = TESSARK_SETUP_PATH;
  test::TempDir home_{test::rootSafeTempParent()};
};

TEST_F(SetupCommand, RegistersEveryBrowserPerUserAndUnregistersThemAgain) {
  const auto registered =
      run({"register", "--extension-id", kChromiumId, "--extension-id", kFirefoxId, "--host-path", TESSARK_HOST_PATH});
  ASSERT_EQ(registered.exitStatus, 0) << registered.output << registered.errors;
  const char* const places[] = {
      ".config/google-chrome/NativeMessagingHosts",  ".config/chromium/NativeMessagingHosts",
      ".config/microsoft-edge/NativeMessagingHosts", ".config/BraveSoftware/Brave-Browser/NativeMessagingHosts",
      ".config/vivaldi/NativeMessagingHosts",        ".mozilla/native-messaging-hosts"};
  for (const char* place : places) {
    const auto manifest = parseJson(test::readFile(homeFile(std::string(place) + "/com.zentravik.tessark.json")));
    ASSERT_TRUE(manifest && manifest->isObject()) << place;
    EXPECT_EQ(*manifest->object()->find("path"), JsonValue(TESSARK_HOST_PATH)) << place;
  }

  // A file of the same name that registering did not write stays, and the command says so.
  const std::string foreign = homeFile(".config/vivaldi/NativeMessagingHosts/com.zentravik.tessark.json");
  test::writeFile(foreign, R"({"name":"com.zentravik.tessark","path":"/opt/other/host"})");
  const auto unregistered = run({"unregister"});
  EXPECT_EQ(unregistered.exitStatus, 1);
  EXPECT_NE(unregistered.errors.find("left alone: " + foreign), std::string::npos) << unregistered.errors;
  for (const char* place : places) {
    const std::string path = homeFile(std::string(place) + "/com.zentravik.tessark.json");
    EXPECT_EQ(test::fileExists(path), path == foreign) << place;
  }
}

// Limited to one installation's programs, unregister keeps another installation's manifests and
// says so, which is no failure; a file it did not write still is.
TEST_F(SetupCommand, UnregistersOnlyTheManifestsNamingTheProgramsGiven) {
  const std::string host = hostCopy();
  const auto registered =
      run({"register", "--extension-id", kChromiumId, "--extension-id", kFirefoxId, "--host-path", host});
  ASSERT_EQ(registered.exitStatus, 0) << registered.output << registered.errors;
  const std::string other = homeFile(".config/vivaldi/NativeMessagingHosts/com.zentravik.tessark.json");
  const std::string otherHost = "/opt/other\\u001b[2J/TessarkNativeHost";  // as JSON: an escape sequence
  test::writeFile(other, R"({"name":"com.zentravik.tessark","path":")" + otherHost + R"("})");

  const auto unregistered =
      run({"unregister", "--only-host-path", host, "--only-host-path", "/usr/bin/TessarkExtension"});
  EXPECT_EQ(unregistered.exitStatus, 0) << unregistered.errors;
  EXPECT_NE(unregistered.output.find("Kept " + other +
                                     " (Vivaldi): it names another program, /opt/other\\x1b[2J/"
                                     "TessarkNativeHost\n"),
            std::string::npos)
      << unregistered.output;
  EXPECT_EQ(unregistered.errors, "");
  EXPECT_TRUE(test::fileExists(other));
  EXPECT_FALSE(test::fileExists(homeFile(".config/chromium/NativeMessagingHosts/com.zentravik.tessark.json")));
  EXPECT_FALSE(test::fileExists(homeFile(".mozilla/native-messaging-hosts/com.zentravik.tessark.json")));

  const std::string foreign = homeFile(".mozilla/native-messaging-hosts/com.zentravik.tessark.json");
  test::writeFile(foreign, R"({"name":"com.zentravik.tessark","path":"/opt/other/host"})");
  const auto again = run({"unregister", "--only-host-path", host});
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_NE(again.errors.find("left alone: " + foreign), std::string::npos) << again.errors;
  EXPECT_TRUE(test::fileExists(other));
}

// The program asked about and the one a manifest names are compared as files, not as spellings:
// a folder reached through a link (/bin on a merged /usr), or a path with "..", is the program
// all the same, and still is once the program is gone, by where its path leads.
TEST_F(SetupCommand, UnregistersTheProgramGivenHoweverItIsSpelled) {
  const std::string host = hostCopy();
  const std::string linkedBin = homeFile("linked-bin");
  ASSERT_EQ(::symlink(homeFile("bin").c_str(), linkedBin.c_str()), 0);
  struct Case {
    const char* name;
    std::string registered;  // --host-path to register
    std::string asked;       // --only-host-path to unregister
    bool programGone = false;
  };
  const Case cases[] = {
      {"through a linked folder", linkedBin + "/TessarkNativeHost", host},
      {"with \"..\"", host, homeFile("bin/../bin/TessarkNativeHost")},
      {"through a linked folder, the program gone", linkedBin + "/TessarkNativeHost", host, true},
  };
  const std::string manifest = homeFile(".config/chromium/NativeMessagingHosts/com.zentravik.tessark.json");
  for (const Case& c : cases) {
    hostCopy();
    const auto registered =
        run({"register", "--browser", "chromium", "--extension-id", kChromiumId, "--host-path", c.registered});
    ASSERT_EQ(registered.exitStatus, 0) << c.name << "\n" << registered.errors;
    if (c.programGone) std::filesystem::remove(host);
    const auto unregistered = run({"unregister", "--browser", "chromium", "--only-host-path", c.asked});
    EXPECT_EQ(unregistered.exitStatus, 0) << c.name << "\n" << unregistered.errors;
    EXPECT_NE(unregistered.output.find("Removed " + manifest), std::string::npos) << c.name << "\n"
                                                                                  << unregistered.output;
    EXPECT_FALSE(test::fileExists(manifest)) << c.name;
  }
}

// Run for every browser, as the package's prerm runs it on each removal, unregister says nothing
// of a browser with nothing to remove; asked about one browser, it says there was nothing.
TEST_F(SetupCommand, UnregisteringEveryBrowserNamesOnlyWhatItFound) {
  const auto registered =
      run({"register", "--browser", "chromium", "--extension-id", kChromiumId, "--host-path", TESSARK_HOST_PATH});
  ASSERT_EQ(registered.exitStatus, 0) << registered.errors;
  const auto every = run({"unregister", "--browser", "all"});
  EXPECT_EQ(every.exitStatus, 0) << every.errors;
  EXPECT_EQ(every.output, "Removed " + homeFile(".config/chromium/NativeMessagingHosts/com.zentravik.tessark.json") +
                              " (Chromium)\n");
  EXPECT_EQ(run({"unregister"}).output, "");
  const auto one = run({"unregister", "--browser", "firefox"});
  EXPECT_EQ(one.output, "Nothing registered for Firefox at " +
                            homeFile(".mozilla/native-messaging-hosts/com.zentravik.tessark.json") + "\n");
}

TEST_F(SetupCommand, RefusesToRegisterWithoutAUsableExtensionId) {
  struct Case {
    std::vector<std::string> arguments;
    const char* complaint;
  };
  const Case cases[] = {
      {{"register", "--host-path", TESSARK_HOST_PATH}, "--extension-id is required"},
      {{"register", "--extension-id", "HHAMFKFAHMCLLPFNIPKDPJICDBJHFDOB", "--host-path", TESSARK_HOST_PATH},
       "is not an extension id"},
      {{"register", "--browser", "firefox", "--extension-id", kChromiumId, "--host-path", TESSARK_HOST_PATH},
       "Firefox needs a Firefox add-on id"},
      {{"register", "--browser", "chromium", "--extension-id", kChromiumId, "--host-path", "/bin/sh"},
       "is not TessarkNativeHost or TessarkExtension"},
      {{"register", "--extension-id", kChromiumId, "--manifest-dir", "/tmp/x"}, "--manifest-dir requires --browser"},
  };
  for (const Case& c : cases) {
    const auto result = run(c.arguments);
    EXPECT_NE(result.exitStatus, 0) << c.complaint;
    EXPECT_NE(result.errors.find(c.complaint), std::string::npos) << result.errors;
  }
  EXPECT_TRUE(std::filesystem::is_empty(home_.path())) << "a refused registration wrote something";
}

TEST_F(SetupCommand, AnswersHelpVersionAndUsageErrorsWithTheirStatuses) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string output;  // a line of standard output
    std::string errors;  // the start of standard error
  };
  const Case cases[] = {
      {{"--version"}, 0, "tessark-native-host-setup ", ""},
      {{"help"}, 0, "\nUsage: tessark-native-host-setup [OPTIONS] [COMMAND]\n", ""},
      {{"help", "register"}, 0, "\nUsage: tessark-native-host-setup register [OPTIONS]\n", ""},
      {{"doctor", "--help"}, 0, "\nUsage: tessark-native-host-setup doctor [OPTIONS]\n", ""},
      {{"doctor", "--bogus"}, 2, "", "tessark-native-host-setup: The following argument was not expected: --bogus\n"},
      {{}, 2, "", "tessark-native-host-setup: A subcommand is required\n"},
  };
  for (const Case& c : cases) {
    const auto result = run(c.arguments);
    const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
    EXPECT_EQ(result.exitStatus, c.status) << shown;
    if (c.output.empty()) {
      EXPECT_EQ(result.output, "") << shown;
    }
    EXPECT_NE(result.output.find(c.output), std::string::npos) << shown << ": " << result.output;
    EXPECT_EQ(result.errors.rfind(c.errors, 0), 0u) << shown << ": " << result.errors;
  }
}

// "--" ends the options as CLI11 reads it: what follows is no option of the command, so the
// commands, which take nothing else, refuse it; --home and --system contradict each other. The
// cases are chosen so that a reading that went on would have failed or written only into the
// test's home.
TEST_F(SetupCommand, RefusesAnythingAfterTheEndOfOptionsAndHomeWithSystem) {
  const std::string missingHost = "/nonexistent/TessarkNativeHost";
  const std::string notExpected = "The following argument was not expected: ";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string errors;  // the start of standard error, after the program's name
  };
  const Case cases[] = {
      {{"register", "--browser", "chromium", "--extension-id", kChromiumId, "--host-path", TESSARK_HOST_PATH, "--",
        "--user"},
       2,
       notExpected + "--user"},
      {{"register", "--browser", "chromium", "--extension-id", kChromiumId, "--host-path", missingHost, "--",
        "--system"},
       2,
       notExpected + "--system"},
      {{"register", "--browser", "chromium", "--extension-id", kChromiumId, "--host-path", missingHost, "--",
        "register", "--system"},
       2,
       "The following arguments were not expected: register --system"},
      {{"register", "--extension-id", "--", "--system"}, 2, "--extension-id: \"--\" is not an extension id"},
      {{"doctor", "--", "--system"}, 2, notExpected + "--system"},
      {{"doctor", "--browser=chromium", "--", "stray"}, 2, notExpected + "stray"},
      {{"--", "doctor"}, 2, "A subcommand is required"},
      {{"unregister", "--browser", "chromium", "--"}, 0, ""},
      {{"unregister", "--browser", "chromium", "--", "--"}, 0, ""},  // the second ends the tool's own options
      {{"register", "--browser", "chromium", "--home", home_.path(), "--system", "--extension-id", kChromiumId,
        "--host-path", missingHost},
       2,
       "--system excludes --home"},
      {{"doctor", "--system", "--home=" + home_.path()}, 2, "--system excludes --home"},
  };
  for (const Case& c : cases) {
    const auto result = run(c.arguments);
    std::string shown;
    for (const std::string& argument : c.arguments) shown += " " + argument;
    EXPECT_EQ(result.exitStatus, c.status) << shown << "\n" << result.errors;
    const std::string expected = c.errors.empty() ? "" : "tessark-native-host-setup: " + c.errors;
    EXPECT_EQ(result.errors.rfind(expected, 0), 0u) << shown << ": " << result.errors;
  }
  EXPECT_TRUE(std::filesystem::is_empty(home_.path())) << "a refused command line wrote something";
}

// register writes no manifest that unregister and doctor would refuse to read: up to their limit
// it writes, and unregister removes what it wrote; one byte over, it writes nothing at all.
TEST_F(SetupCommand, RegistersNoManifestLargerThanItsReadersTake) {
  const std::string manifest = homeFile(".mozilla/native-messaging-hosts/com.zentravik.tessark.json");
  // Firefox ids of 110 KiB each, each an argument of its own (the kernel caps one at 128 KiB).
  const auto longIds = [](std::size_t count) {
    std::vector<std::string> ids;
    for (std::size_t index = 0; index < count; ++index)
      ids.push_back(std::string(110 * 1024, "abcdefghij"[index]) + "@zentravik.com");
    return ids;
  };
  const auto registerIds = [&](const std::vector<std::string>& ids) {
    std::vector<std::string> arguments{"register", "--host-path", TESSARK_HOST_PATH};
    for (const std::string& id : ids) arguments.insert(arguments.end(), {"--extension-id", id});
    return run(arguments);
  };
  const auto manifestSize = [](const std::vector<std::string>& ids) {
    return manifestText(manifestFor(BrowserFamily::Firefox, {kHostName, TESSARK_HOST_PATH, ids}))->size();
  };

  const auto tooMany = registerIds(longIds(10));
  EXPECT_EQ(tooMany.exitStatus, 2) << tooMany.errors;
  EXPECT_NE(tooMany.errors.find("Firefox: the manifest would be "), std::string::npos) << tooMany.errors;
  EXPECT_TRUE(std::filesystem::is_empty(home_.path())) << "a refused registration wrote something";

  // Nine long ids, and a tenth that brings the manifest to the limit exactly, then one byte more.
  std::vector<std::string> ids = longIds(9);
  ids.push_back("@zentravik.com");
  ASSERT_LT(manifestSize(ids), kMaxManifestBytes);
  ids.back().insert(0, kMaxManifestBytes - manifestSize(ids), 'z');
  ASSERT_EQ(manifestSize(ids), kMaxManifestBytes);
  const auto atTheLimit = registerIds(ids);
  ASSERT_EQ(atTheLimit.exitStatus, 0) << atTheLimit.errors;
  EXPECT_EQ(std::filesystem::file_size(manifest), kMaxManifestBytes);
  const auto unregistered = run({"unregister", "--browser", "firefox"});
  EXPECT_EQ(unregistered.exitStatus, 0) << unregistered.errors;
  EXPECT_FALSE(test::fileExists(manifest)) << "unregister did not take what register wrote";

  ids.back().insert(0, "z");
  const auto overTheLimit = registerIds(ids);
  EXPECT_EQ(overTheLimit.exitStatus, 2) << overTheLimit.errors;
  EXPECT_FALSE(test::fileExists(manifest));
}

TEST_F(SetupCommand, NamesTheHostInstalledBesideItByDefault) {
  // An installed layout: the command and the host side by side in one bin folder.
  test::TempDir prefix;
  const std::string bin = prefix.file("bin");
  ::mkdir(bin.c_str(), 0755);
  std::filesystem::copy_file(TESSARK_SETUP_PATH, bin + "/tessark-native-host-setup");
  std::filesystem::copy_file(TESSARK_HOST_PATH, bin + "/TessarkNativeHost");
  program_ = bin + "/tessark-native-host-setup";
  const auto result = run({"register", "--browser", "chromium", "--extension-id", kChromiumId});
  ASSERT_EQ(result.exitStatus, 0) << result.errors;
  const auto manifest =
      parseJson(test::readFile(homeFile(".config/chromium/NativeMessagingHosts/com.zentravik.tessark.json")));
  ASSERT_TRUE(manifest && manifest->isObject());
  EXPECT_EQ(*manifest->object()->find("path"), JsonValue(bin + "/TessarkNativeHost"));
}

// One Chromium registration in a folder of its own, and a desktop with a tessark:// handler.
class Doctor : public SetupCommand {
protected:
  void SetUp() override {
    const auto result = run({"register", "--browser", "chromium", "--manifest-dir", manifestDirectory(),
                             "--extension-id", kChromiumId, "--host-path", hostCopy()});
    ASSERT_EQ(result.exitStatus, 0) << result.errors;
  }

  std::string manifestDirectory() const { return home_.file("NativeMessagingHosts"); }
  std::string manifestPath() const { return manifestDirectory() + "/com.zentravik.tessark.json"; }

  void rewriteManifest(const std::string& from, const std::string& to) {
    std::string text = test::readFile(manifestPath());
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << text;
    test::writeFile(manifestPath(), text.replace(at, from.size(), to));
  }

  // A program that runs `script` where the host should be, under the host's name: run as root,
  // the doctor starts no program of another name.
  std::string fakeHost(const std::string& script) {
    const std::string path = home_.file("TessarkNativeHost");
    test::writeFile(path, "#!/bin/sh\n" + script + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }

  test::ProcessResult doctor(std::vector<std::string> extra = {},
                             std::optional<std::map<std::string, std::optional<std::string>>> desktop = std::nullopt) {
    std::vector<std::string> arguments{"doctor", "--browser", "chromium", "--manifest-dir", manifestDirectory()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run(arguments, desktop ? *desktop : handler_.environment());
  }

  test::RecorderHandler handler_;
};

TEST_F(Doctor, FindsACorrectRegistrationHealthy) {
  const auto result = doctor({"--extension-id", kChromiumId});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(result.output.find("problem"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("ok: allows chrome-extension://hhamfkfahmcllpfnipkdpjicdbjhfdob/"), std::string::npos);
  EXPECT_NE(result.output.find("ok: the host answered"), std::string::npos);
  EXPECT_NE(result.output.find("ok: tessark:// URLs open with tessark-recorder.desktop"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("Ready for Chromium."), std::string::npos) << result.output;
}

// Each fault, the problem the doctor names for it, and the fix it gives.
TEST_F(Doctor, NamesEachFaultOfABrokenRegistration) {
  const std::string hostPathInManifest = R"("path":")" + hostCopy() + "\"";
  std::string escapedHostPath = hostPathInManifest;
  for (std::size_t at = 0; (at = escapedHostPath.find('/', at)) != std::string::npos; at += 2)
    escapedHostPath.insert(at, "\\");
  struct Case {
    const char* fault;
    std::function<void()> breakIt;
    std::vector<std::string> doctorArguments;
    bool withoutHandler;
    std::vector<std::string> named;  // in the report
  };
  const Case cases[] = {
      {"missing manifest",
       [&] { ::unlink(manifestPath().c_str()); },
       {},
       false,
       {"problem: no manifest: looked for " + manifestPath(),
        "fix: run: tessark-native-host-setup register --browser chromium --manifest-dir " + manifestDirectory()}},
      {"relative path",
       [&] { rewriteManifest(escapedHostPath, R"("path":"TessarkNativeHost")"); },
       {},
       false,
       {"problem: its \"path\" \"TessarkNativeHost\" is relative", "--host-path <absolute path"}},
      {"missing path",
       [&] { rewriteManifest(escapedHostPath, R"("path":"\/opt\/gone\/TessarkNativeHost")"); },
       {},
       false,
       {"problem: its host program /opt/gone/TessarkNativeHost does not exist"}},
      {"no origins",
       [&] { rewriteManifest(R"(["chrome-extension:\/\/hhamfkfahmcllpfnipkdpjicdbjhfdob\/"])", "[]"); },
       {},
       false,
       {"problem: it lets no extension in (no usable \"allowed_origins\")"}},
      {"wrong origin",
       [] {},
       {"--extension-id", "abcdefghijklmnopabcdefghijklmnop"},
       false,
       {"problem: it does not let abcdefghijklmnopabcdefghijklmnop in",
        "--extension-id abcdefghijklmnopabcdefghijklmnop"}},
      {"no scheme handler",
       [] {},
       {},
       true,
       {"problem: no application is registered for tessark:// URLs", "fix: install the Tessark application",
        "Not ready: captures cannot reach the application."}},
      {"a host that ends without replying",
       [&] { rewriteManifest(escapedHostPath, R"("path":")" + fakeHost("exit 0") + "\""); },
       {},
       false,
       {"problem: the host ended without a whole reply"}},
      {"a reply over 1 MiB",
       [&] {
         rewriteManifest(escapedHostPath,
                         R"("path":")" + fakeHost(R"(printf '\001\000\020\000'; head -c 1048577 /dev/zero)") + "\"");
       },
       {},
       false,
       {"problem: the host's reply to {\"action\":\"getViewports\"} is 1048577 bytes; browsers drop replies over 1 "
        "MiB"}},
      // Shown raw, these would clear the screen and retitle the terminal.
      {"terminal controls in the manifest",
       [&] {
         rewriteManifest(R"("name":"com.zentravik.tessark")", R"("name":"\u001b[2J\u001b]0;owned\u0007\u009b1m")");
       },
       {},
       false,
       {R"(problem: its "name" is "\x1b[2J\x1b]0;owned\x07\xc2\x9b1m", not "com.zentravik.tessark")"}},
  };
  for (const Case& c : cases) {
    SetUp();
    c.breakIt();
    test::TempDir emptyDesktop;
    const std::map<std::string, std::optional<std::string>> noHandler{{"XDG_DATA_HOME", emptyDesktop.path()},
                                                                      {"XDG_CONFIG_HOME", emptyDesktop.path()},
                                                                      {"XDG_DATA_DIRS", emptyDesktop.path()},
                                                                      {"XDG_CONFIG_DIRS", emptyDesktop.path()},
                                                                      {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}};
    const auto result = doctor(c.doctorArguments, c.withoutHandler ? std::optional(noHandler) : std::nullopt);
    EXPECT_EQ(result.exitStatus, 1) << c.fault << "\n" << result.output;
    EXPECT_EQ(result.output.find_first_of("\x1b\x07"), std::string::npos) << c.fault;
    for (const std::string& text : c.named) {
      EXPECT_NE(result.output.find(text), std::string::npos) << c.fault << ": no \"" << text << "\" in\n"
                                                             << result.output;
    }
  }
}

// The report, and the fix for a host that ends without replying, name the log this user's host
// really writes: the shared one, or the user's own when someone else has the shared one. The host
// the doctor starts is given the places that choose it, so it writes there too. Root's doctor
// goes by root's passwd entry alone, never by folders its caller's environment names.
TEST_F(Doctor, NamesTheLogThisUsersHostWrites) {
  const std::string noted = homeFile("probed-with");
  const auto registered =
      run({"register", "--browser", "chromium", "--manifest-dir", manifestDirectory(), "--extension-id", kChromiumId,
           "--host-path", fakeHost("printf '%s\n%s\n' \"$HOME\" \"${XDG_STATE_HOME-}\" > '" + noted + "'")});
  ASSERT_EQ(registered.exitStatus, 0) << registered.errors;
  test::TempDir stateHome;
  auto environment = handler_.environment();
  environment["XDG_STATE_HOME"] = stateHome.path();
  const auto result = run({"doctor", "--browser", "chromium", "--manifest-dir", manifestDirectory()}, environment);

  host::HostLogPlaces places{host::kHostLogPath, stateHome.path(), home_.path()};
  if (::geteuid() == 0) places = {host::kHostLogPath, "", ::getpwuid(0)->pw_dir};
  EXPECT_EQ(test::readFile(noted), places.home + "\n" + places.stateHome + "\n");
  const host::HostLogLocation log = host::hostLogLocation(places);
  const std::string place = log.shared() ? log.path : log.path + ", since " + log.whyNotShared;
  EXPECT_NE(result.output.find("\n  ok: host log: " + place + "\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("\n    fix: run it by hand and look at " + log.path + "\n"), std::string::npos)
      << result.output;
}

// The doctor on a machine of the test's making: browsers are looked for only on its PATH, in its
// XDG data folders and under a system root of its own, so that this machine's own browsers are
// not found. Only the per-user places are looked at, which no other test run shares.
class DoctorOnAMachine : public SetupCommand {
protected:
  void SetUp() override { std::filesystem::create_directories(bin_); }

  std::map<std::string, std::optional<std::string>> machine() const {
    auto environment = handler_.environment();
    environment["PATH"] = bin_;
    environment["XDG_DATA_DIRS"] = *environment["XDG_DATA_DIRS"] + ":" + machine_.file("share");
    environment["TESSARK_DOCTOR_SYSTEM_ROOT"] = machine_.file("root");
    return environment;
  }

  // A browser's program, which the doctor only looks at and never starts.
  void install(const std::string& path) const {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    test::writeFile(path, "#!/bin/sh\nexit 1\n");
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  }

  test::ProcessResult registerFor(const std::string& browser, const std::string& id) {
    return run({"register", "--browser", browser, "--extension-id", id, "--host-path", hostCopy()}, machine());
  }

  test::ProcessResult doctor(std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments{"doctor", "--user"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run(arguments, machine());
  }

  static std::size_t count(const std::string& text, const std::string& what) {
    std::size_t found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++found;
    return found;
  }

  static std::string skipped(const std::string& browser) { return browser + ": not installed; skipped\n"; }

  test::TempDir machine_;
  std::string bin_ = machine_.file("bin");
  test::RecorderHandler handler_;
};

TEST_F(DoctorOnAMachine, WithoutBrowsersNamesEachAsSkippedAndFindsNothingToFix) {
  const auto result = doctor();
  EXPECT_EQ(result.exitStatus, 1) << result.output;
  for (const char* browser : {"Chrome", "Chromium", "Microsoft Edge", "Brave", "Vivaldi", "Firefox"}) {
    EXPECT_NE(result.output.find(skipped(browser)), std::string::npos) << browser << "\n" << result.output;
  }
  EXPECT_EQ(count(result.output, "problem:"), 0u) << result.output;
  EXPECT_EQ(count(result.output, "fix:"), 0u) << result.output;
  EXPECT_TRUE(result.output.ends_with("Not ready for any browser. No browser was found installed.\n")) << result.output;

  // Asked for by name, a browser is reported in full all the same.
  const auto asked = doctor({"--browser", "firefox"});
  EXPECT_EQ(asked.exitStatus, 1);
  EXPECT_NE(asked.output.find("Firefox: no manifest\n  not found installed\n  problem: no manifest: looked for " +
                              homeFile(".mozilla/native-messaging-hosts/com.zentravik.tessark.json")),
            std::string::npos)
      << asked.output;
  EXPECT_EQ(count(asked.output, "fix: run: tessark-native-host-setup register --browser firefox"), 1u) << asked.output;
  EXPECT_EQ(asked.output.find("skipped"), std::string::npos) << asked.output;
}

TEST_F(DoctorOnAMachine, WithOneBrowserOnThePathReportsThatOneInFull) {
  install(bin_ + "/chromium");
  const auto unregistered = doctor();
  EXPECT_EQ(unregistered.exitStatus, 1);
  EXPECT_NE(
      unregistered.output.find("Chromium: no manifest\n  installed: " + bin_ + "/chromium\n  problem: no manifest"),
      std::string::npos)
      << unregistered.output;
  EXPECT_EQ(count(unregistered.output, "problem:"), 1u) << unregistered.output;
  EXPECT_EQ(count(unregistered.output, "fix: run: tessark-native-host-setup register --browser chromium"), 1u);
  for (const char* browser : {"Chrome", "Microsoft Edge", "Brave", "Vivaldi", "Firefox"}) {
    EXPECT_NE(unregistered.output.find(skipped(browser)), std::string::npos) << browser << "\n" << unregistered.output;
  }
  EXPECT_TRUE(unregistered.output.ends_with("Not ready for any browser. Installed but not ready: Chromium.\n"))
      << unregistered.output;

  const auto registered = registerFor("chromium", kChromiumId);
  ASSERT_EQ(registered.exitStatus, 0) << registered.errors;
  const auto result = doctor();
  EXPECT_NE(result.output.find("  installed: " + bin_ + "/chromium\n  ok: the manifest parses\n"), std::string::npos)
      << result.output;
  EXPECT_EQ(count(result.output, "skipped\n"), 5u) << result.output;
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(count(result.output, "problem:"), 0u) << result.output;
  EXPECT_TRUE(result.output.ends_with("Ready for Chromium.\n")) << result.output;
}

// Each way a browser shows itself installed (a Snap too), and a manifest of a browser that is not.
TEST_F(DoctorOnAMachine, FindsBrowsersByTheirUsualPlacesAndDesktopFilesAndReportsAnyManifest) {
  install(machine_.file("root/opt/google/chrome/chrome"));
  std::filesystem::create_directories(machine_.file("share/applications"));
  test::writeFile(machine_.file("share/applications/firefox-esr.desktop"), "[Desktop Entry]\nType=Application\n");
  install(machine_.file("root/snap/bin/brave"));
  const auto registered = registerFor("vivaldi", kChromiumId);
  ASSERT_EQ(registered.exitStatus, 0) << registered.errors;

  const auto result = doctor();
  EXPECT_NE(result.output.find("Chrome: no manifest\n  installed: " + machine_.file("root/opt/google/chrome/chrome")),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("Firefox: no manifest\n  installed: " +
                               machine_.file("share/applications/firefox-esr.desktop")),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("Vivaldi: " + *machine()["XDG_CONFIG_HOME"] +
                               "/vivaldi/NativeMessagingHosts/com.zentravik.tessark.json\n  not found installed\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("Brave: no manifest\n  installed: " + machine_.file("root/snap/bin/brave")),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("not checked: Brave is installed as a Snap"), std::string::npos) << result.output;
  for (const char* browser : {"Chromium", "Microsoft Edge"}) {
    EXPECT_NE(result.output.find(skipped(browser)), std::string::npos) << browser << "\n" << result.output;
  }
  EXPECT_NE(result.output.find("Installed but not ready: Chrome, Brave and Firefox.\n"), std::string::npos)
      << result.output;
}

// Root acting on another user's home (register --home, or sudo keeping that user's variables):
// simulated with a home that belongs to the unprivileged uid 65534.
class AsRootInAnotherUsersHome : public SetupCommand {
protected:
  static constexpr uid_t kUser = 65534;

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    ASSERT_EQ(::chown(home_.path().c_str(), kUser, kUser), 0);
  }

  // `path` and everything below it, with who owns each.
  static std::vector<std::pair<std::string, uid_t>> ownersBelow(const std::string& path) {
    std::vector<std::pair<std::string, uid_t>> owners;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
      struct stat info {};
      ::lstat(entry.path().c_str(), &info);
      owners.emplace_back(entry.path().string(), info.st_uid);
    }
    return owners;
  }

  // Runs `arguments` as the home's owner.
  static test::ProcessResult runAsUser(std::vector<std::string> arguments) {
    test::ProcessOptions options;
    options.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    return test::runProcess("/usr/bin/setpriv", options);
  }
};

TEST_F(AsRootInAnotherUsersHome, RegisteringFollowsNoLinkOfTheUsersAndLeavesWhatItCreatesToThem) {
  // The user's ~/.mozilla leads to a folder only root may write to.
  test::TempDir systemFolder{test::rootSafeTempParent()};
  ASSERT_EQ(::symlink(systemFolder.path().c_str(), homeFile(".mozilla").c_str()), 0);
  ASSERT_EQ(::lchown(homeFile(".mozilla").c_str(), kUser, kUser), 0);

  const auto registered = run({"register", "--home", home_.path(), "--extension-id", kChromiumId, "--extension-id",
                               kFirefoxId, "--host-path", TESSARK_HOST_PATH});
  EXPECT_EQ(registered.exitStatus, 1) << registered.output << registered.errors;
  EXPECT_NE(registered.errors.find("Firefox: " + homeFile(".mozilla") + " is a symbolic link"), std::string::npos)
      << registered.errors;
  EXPECT_TRUE(std::filesystem::is_empty(systemFolder.path())) << "root wrote through the user's link";

  EXPECT_TRUE(test::fileExists(homeFile(".config/chromium/NativeMessagingHosts/com.zentravik.tessark.json")));
  for (const auto& [path, owner] : ownersBelow(home_.path())) EXPECT_EQ(owner, kUser) << path;
  const auto made = runAsUser({"mkdir", homeFile(".config/made-by-the-user")});
  EXPECT_EQ(made.exitStatus, 0) << made.errors;

  // Nor does unregistering remove what the link leads to.
  test::writeFile(systemFolder.file("com.zentravik.tessark.json"),
                  R"({"name":"com.zentravik.tessark","path":"/usr/bin/TessarkNativeHost"})");
  const auto unregistered = run({"unregister", "--home", home_.path(), "--browser", "firefox"});
  EXPECT_EQ(unregistered.exitStatus, 1);
  EXPECT_TRUE(test::fileExists(systemFolder.file("com.zentravik.tessark.json")));
}

// Root and a real second user, made for the test: their home below a folder of the test's own.
class AsRootWithASecondUser : public SetupCommand {
protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to add a user and to act on their files";
    if (::access("/usr/sbin/useradd", X_OK) != 0) GTEST_SKIP() << "needs useradd (Debian: passwd) to add a user";
    std::random_device random;
    name_ = "tkdr" + std::to_string(random() % 1000000);
    ASSERT_EQ(::chmod(base_.path().c_str(), 0755), 0);
    home_path_ = base_.file("home");
    test::ProcessOptions options;
    options.arguments = {"--create-home", "--home-dir", home_path_, "--shell", "/bin/sh", name_};
    const auto added = test::runProcess("/usr/sbin/useradd", options);
    ASSERT_EQ(added.exitStatus, 0) << added.errors;
    added_ = true;
    const passwd* entry = ::getpwnam(name_.c_str());
    ASSERT_NE(entry, nullptr);
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
  }

  void TearDown() override {
    if (!added_) return;
    test::ProcessOptions options;
    options.arguments = {"--remove", name_};
    const auto removed = test::runProcess("/usr/sbin/userdel", options);
    EXPECT_EQ(removed.exitStatus, 0) << removed.errors;
  }

  // Something of the user's, as they would have made it.
  void giveToUser(const std::string& path) const { ASSERT_EQ(::lchown(path.c_str(), uid_, gid_), 0) << path; }

  std::string userFolder(const std::string& name) const {
    const std::string path = home_path_ + "/" + name;
    EXPECT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
    giveToUser(path);
    return path;
  }

  static std::optional<uid_t> ownerOf(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return info.st_uid;
  }

  test::TempDir base_;
  std::string name_;
  std::string home_path_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool added_ = false;
};

// Firefox starts a host as `<path> <manifest> <add-on id>`, so a manifest naming /bin/bash is run
// as a script. Each line of this one is JSON and a command: the description's $(...) runs.
TEST_F(AsRootWithASecondUser, AManifestNamingAShellRunsNothingAsRoot) {
  struct Case {
    const char* name;
    bool usersFolder;  // else a folder of root's, below /tmp
    const char* said;  // in the report
  };
  const Case cases[] = {
      {"in the user's folder", true, "not checked: the host was not started"},
      {"in a folder of root's", false, "not checked: the host was not started"},
  };
  for (const Case& c : cases) {
    const test::TempDir rootsFolder{"/tmp"};
    const std::string folder = c.usersFolder ? userFolder("hosts-" + std::to_string(&c - cases)) : rootsFolder.path();
    const std::string mark = home_path_ + "/ran-" + std::to_string(&c - cases);
    const std::string manifest = folder + "/com.zentravik.tessark.json";
    test::writeFile(
        manifest,
        R"({"name":"com.zentravik.tessark","path":"/bin/bash","type":"stdio","allowed_extensions":["tessark@zentravik.com"],)"
        "\n\"description\":\"$(id -u > " +
            mark + ")\"\n}\n");
    if (c.usersFolder) giveToUser(manifest);
    const auto result = run({"doctor", "--browser", "firefox", "--manifest-dir", folder});
    EXPECT_NE(result.output.find(c.said), std::string::npos) << c.name << "\n" << result.output;
    EXPECT_FALSE(test::fileExists(mark)) << c.name << ": bash ran the manifest";
  }
}

// The doctor run as root on a terminal of its own, with a descriptor open on a file only root may
// read and a key in its session keyring: what a program of the user's would reach if root's
// doctor started it from root's session, even as the user.
struct RootSession {
  std::string output;           // everything written to the terminal
  std::size_t unreadInput = 0;  // bytes waiting on the terminal's input once the doctor is gone
  int exitStatus = -1;
};

RootSession runOnRootsTerminal(const std::string& program, const std::vector<std::string>& arguments,
                               const std::string& secretFile, const std::string& keyDescription) {
  RootSession session;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return session;
  const std::string terminal = ::ptsname(master);
  // Kept open here, so whatever is pushed into the terminal's input stays there to be counted.
  const int ours = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int tty = ::open(terminal.c_str(), O_RDWR);  // the session's controlling terminal
    ::dup2(tty, 0);
    ::dup2(tty, 1);
    ::dup2(tty, 2);
    const int secret = ::open(secretFile.c_str(), O_RDONLY);
    ::dup2(secret, 7);
    ::syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr);
    ::syscall(SYS_add_key, "user", keyDescription.c_str(), "tkdr-key-material", 17, KEY_SPEC_SESSION_KEYRING);
    ::signal(SIGHUP, SIG_IGN);
    ::execv(program.c_str(), pointers.data());
    ::_exit(127);
  }
  // The terminal stays open here, so its end never reads as closed: read whatever comes until
  // the doctor has exited.
  char buffer[4096];
  for (int status = 0; session.exitStatus < 0;) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 100) > 0) {
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got > 0) session.output.append(buffer, static_cast<std::size_t>(got));
    }
    const pid_t waited = ::waitpid(pid, &status, WNOHANG);
    if (waited == pid) session.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    if (waited < 0) break;
  }
  // What is left on the terminal once the doctor is gone.
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
    session.output.append(buffer, static_cast<std::size_t>(got));
  int pending = 0;
  ::ioctl(ours, FIONREAD, &pending);
  session.unreadInput = static_cast<std::size_t>(pending);
  ::close(ours);
  ::close(master);
  return session;
}

// The processes of `uid` that are alive.
std::vector<pid_t> processesOf(uid_t uid) {
  std::vector<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) == 0 && info.st_uid == uid) found.push_back(std::stoi(name));
  }
  return found;
}

// Four things a program of the user's did when root's doctor started it in root's session. Now the
// doctor starts no program of the user's at all, so none of them leaves a trace, and the report
// says how the user checks their own registration.
TEST_F(AsRootWithASecondUser, TheDoctorStartsNoProgramOfTheUsers) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "needs python3 for the terminal attack";
  const test::TempDir rootsFolder{"/tmp"};
  const std::string secret = rootsFolder.file("root-only");
  test::writeFile(secret, "tkdr-root-only-secret\n");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  const std::string key = "tkdr-key-" + name_;
  const std::string bin = userFolder("bin");
  const std::string host = bin + "/TessarkNativeHost";
  const std::string ran = home_path_ + "/ran";
  const std::string proof = home_path_ + "/proof";
  struct Case {
    const char* name;
    std::string script;  // after a line that marks the program as started
    std::function<void(const RootSession&)> noTrace;
  };
  const Case cases[] = {
      {"types a command into root's terminal (TIOCSTI)",
       "exec /usr/bin/python3 -c 'import fcntl, termios\n"
       "tty = open(\"/dev/tty\", \"wb\", buffering=0)\n"
       "for c in b\"id -un > " +
           proof + "\\n\": fcntl.ioctl(tty, termios.TIOCSTI, bytes([c]))'\n",
       [](const RootSession& session) { EXPECT_EQ(session.unreadInput, 0u) << "input was pushed into the terminal"; }},
      {"keeps root's terminal open from a new session",
       "exec 3<>/dev/tty\nsetsid sh -c 'sleep 1; printf \"Password: \" >&3; sleep 30' </dev/null >/dev/null 2>&1 &\n",
       [](const RootSession& session) { EXPECT_EQ(session.output.find("Password:"), std::string::npos); }},
      {"reads a descriptor root left open", "cat <&7 > '" + proof + "'\n", {}},
      {"reads a key of root's session keyring", "grep " + key + " /proc/keys > '" + proof + "'\n", {}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(ran);
    std::filesystem::remove(proof);
    test::writeFile(host,
                    "#!/bin/sh\ntouch '" + ran + "'\n" + c.script + "printf '\\013\\000\\000\\000{\"ok\":true}'\n");
    ASSERT_EQ(::chmod(host.c_str(), 0755), 0);
    giveToUser(host);
    const auto registered = run({"register", "--home", home_path_, "--browser", "chromium", "--extension-id",
                                 kChromiumId, "--host-path", host});
    ASSERT_EQ(registered.exitStatus, 0) << registered.errors;

    const RootSession session =
        runOnRootsTerminal(program_, {"doctor", "--home", home_path_, "--browser", "chromium"}, secret, key);
    EXPECT_NE(session.output.find("not checked: the host was not started"), std::string::npos) << c.name << "\n"
                                                                                               << session.output;
    EXPECT_NE(session.output.find("to check it: sudo -u " + name_ +
                                  " tessark-native-host-setup doctor --browser chromium --home " + home_path_),
              std::string::npos)
        << c.name << "\n"
        << session.output;
    EXPECT_FALSE(test::fileExists(ran)) << c.name << ": the user's program was started";
    EXPECT_FALSE(test::fileExists(proof)) << c.name;
    EXPECT_EQ(session.output.find("tkdr-root-only-secret"), std::string::npos) << c.name;
    EXPECT_TRUE(processesOf(uid_).empty()) << c.name << ": a process of the user's outlived the doctor";
    if (c.noTrace) c.noTrace(session);
  }
}

// What a user can put in place of their manifest to make root show, or hang on, what it reads.
TEST_F(AsRootWithASecondUser, TheUsersManifestIsReadOnlyWhenItIsAFileOfTheirs) {
  const test::TempDir rootsFolder{"/tmp"};
  const std::string secret = rootsFolder.file("root-only.json");
  test::writeFile(secret, R"({"name":"tkdr-root-only-secret","path":"/tkdr-root-only-path"})");
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::function<void(const std::string& manifest)> putInPlace;
    const char* said;
    bool inAFolderOfRootsAnyoneCanWriteTo = false;  // like /tmp; else in the user's own folder
  };
  const Case cases[] = {
      {"a link to a file only root may read",
       [&](const std::string& m) { ASSERT_EQ(::symlink(secret.c_str(), m.c_str()), 0); },
       "is a symbolic link in a folder of "},
      {"a hard link to it", [&](const std::string& m) { ASSERT_EQ(::link(secret.c_str(), m.c_str()), 0); },
       "is owned by root (uid 0), not by "},
      {"a FIFO that no one writes to", [](const std::string& m) { ASSERT_EQ(::mkfifo(m.c_str(), 0644), 0); },
       "is not a regular file"},
      {"the user's link in a folder like /tmp",
       [&](const std::string& m) { ASSERT_EQ(::symlink(secret.c_str(), m.c_str()), 0); },
       "is a symbolic link in a folder that others can write to", true},
  };
  for (const Case& c : cases) {
    std::string folder = rootsFolder.file("shared-" + std::to_string(&c - cases));
    if (c.inAFolderOfRootsAnyoneCanWriteTo) {
      ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
      ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    } else {
      folder = userFolder("hosts-" + std::to_string(&c - cases));
    }
    const std::string manifest = folder + "/com.zentravik.tessark.json";
    c.putInPlace(manifest);
    if (std::string(c.name).find("hard") == std::string::npos) giveToUser(manifest);
    const auto result = run({"doctor", "--browser", "chromium", "--manifest-dir", folder});
    EXPECT_FALSE(result.timedOut) << c.name;
    EXPECT_NE(result.output.find(c.said), std::string::npos) << c.name << "\n" << result.output;
    EXPECT_EQ(result.output.find("tkdr-root-only"), std::string::npos) << c.name << "\n" << result.output;
  }
}

// A manifest of the user's naming "their" program, which root's doctor must not make root change:
// a link to a file of root's, or a file the user can swap for one before root pastes the fix.
// Only where root alone could have put the program there, through no link, is chmod the fix.
TEST_F(AsRootWithASecondUser, TheDoctorGivesRootNoFixThatActsThroughTheUsersFiles) {
  const test::TempDir rootsFolder{"/tmp"};
  ASSERT_EQ(::chmod(rootsFolder.path().c_str(), 0755), 0);
  const std::string rootsFile = rootsFolder.file("root-only");
  test::writeFile(rootsFile, "tkdr-root-only\n");
  ASSERT_EQ(::chmod(rootsFile.c_str(), 0600), 0);
  const std::string bin = userFolder("bin");
  struct Case {
    const char* name;
    std::function<std::string()> program;  // puts the program in place; its path
    bool usersManifest;                    // else root's, in a folder of root's
    bool chmodGiven;
    std::string said;
  };
  const Case cases[] = {
      {"the user's link to a file of root's",
       [&] {
         const std::string link = bin + "/TessarkNativeHost";
         EXPECT_EQ(::symlink(rootsFile.c_str(), link.c_str()), 0);
         giveToUser(link);
         return link;
       },
       true, false,
       "not checked: its host program was not looked at: " + bin + "/TessarkNativeHost is a symbolic link"},
      {"a file of the user's",
       [&] {
         const std::string file = bin + "/TessarkNativeHost";
         test::writeFile(file, "#!/bin/sh\n");
         giveToUser(file);
         return file;
       },
       true, false, "its owner's doctor does: sudo -u " + name_},
      {"root's manifest naming a program below the user's link",
       [&] {
         const std::string link = home_path_ + "/linked";
         EXPECT_EQ(::symlink(rootsFolder.path().c_str(), link.c_str()), 0);
         giveToUser(link);
         return link + "/root-only";
       },
       false, false, "is a symbolic link; running as root, the doctor does not follow links in another user's"},
      {"root's manifest naming a file of root's, in root's folders", [&] { return rootsFile; }, false, true,
       "is not an executable file"},
  };
  for (const Case& c : cases) {
    const std::string index = std::to_string(&c - cases);
    std::filesystem::remove(bin + "/TessarkNativeHost");
    const std::string program = c.program();
    const std::string folder = c.usersManifest ? userFolder("hosts-" + index) : rootsFolder.file("hosts-" + index);
    if (!c.usersManifest) {
      ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    const std::string manifest = folder + "/com.zentravik.tessark.json";
    test::writeFile(manifest, R"({"name":"com.zentravik.tessark","description":"d","path":")" + program +
                                  R"(","type":"stdio","allowed_origins":["chrome-extension://)" + kChromiumId +
                                  R"(/"]})");
    if (c.usersManifest) giveToUser(manifest);
    const auto result = run({"doctor", "--browser", "chromium", "--manifest-dir", folder});
    EXPECT_NE(result.output.find(c.said), std::string::npos) << c.name << "\n" << result.output;
    EXPECT_EQ(result.output.find("chmod") != std::string::npos, c.chmodGiven) << c.name << "\n" << result.output;
    struct stat info {};
    ASSERT_EQ(::stat(rootsFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << c.name;
  }
}

// The user to check a manifest as is its owner, and only when its folder is theirs alone: a file
// someone else put in the user's folder is not the user's word, nor is the user's file in a folder
// others can write to.
TEST_F(AsRootWithASecondUser, TheCommandToCheckAsAUserNamesTheManifestsOwnerOrNoOne) {
  const test::TempDir rootsFolder{"/tmp"};
  ASSERT_EQ(::chmod(rootsFolder.path().c_str(), 0755), 0);
  const std::string rootsFile = rootsFolder.file("root-only.json");
  test::writeFile(rootsFile, "{}");
  constexpr uid_t kNobody = 65534;
  struct Case {
    const char* name;
    std::function<void(const std::string& manifest)> putInPlace;
    bool inAFolderOthersCanWriteTo;
    std::string said;
  };
  const std::string userLink = "\"path\":\"" + home_path_ + "/bin/TessarkNativeHost\"";
  const Case cases[] = {
      {"the user's own, in their folder",
       [&](const std::string& m) {
         test::writeFile(m, "{" + userLink + "}");
         giveToUser(m);
       },
       false, "its owner's doctor does: sudo -u " + name_ + " tessark-native-host-setup doctor --browser chromium"},
      {"a hard link to root's file, in the user's folder",
       [&](const std::string& m) { ASSERT_EQ(::link(rootsFile.c_str(), m.c_str()), 0); }, false,
       "no command is given: the manifest belongs to root (uid 0) and lies in a folder of " + name_},
      {"another user's file, in the user's folder",
       [&](const std::string& m) {
         test::writeFile(m, "{" + userLink + "}");
         ASSERT_EQ(::lchown(m.c_str(), kNobody, kNobody), 0);
       },
       false, "no command is given: the manifest belongs to "},
      {"the user's file, in a folder others can write to",
       [&](const std::string& m) {
         test::writeFile(m, "{" + userLink + "}");
         giveToUser(m);
       },
       true, "no command is given: the manifest belongs to " + name_},
  };
  for (const Case& c : cases) {
    const std::string index = std::to_string(&c - cases);
    std::string folder = rootsFolder.file("shared-" + index);
    if (c.inAFolderOthersCanWriteTo) {
      ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
      ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    } else {
      folder = userFolder("hosts-" + index);
    }
    c.putInPlace(folder + "/com.zentravik.tessark.json");
    const auto result = run({"doctor", "--browser", "chromium", "--manifest-dir", folder});
    EXPECT_NE(result.output.find(c.said), std::string::npos) << c.name << "\n" << result.output;
    if (c.said.find("no command") != std::string::npos) {
      EXPECT_EQ(result.output.find("sudo -u"), std::string::npos) << c.name << "\n" << result.output;
    }
  }
}

// Root checking the user's home names the log the user's host writes, from their account, not
// root's own.
TEST_F(AsRootWithASecondUser, TheDoctorForTheUsersHomeNamesTheUsersLog) {
  const auto result = run({"doctor", "--home", home_path_, "--browser", "chromium"});
  EXPECT_NE(result.output.find("ok: host log: the host of " + name_ + " (uid " + std::to_string(uid_) +
                               ") writes /tmp/tessark-extension.log when that file is theirs or missing, else " +
                               home_path_ + "/.local/state/tessark/host.log"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("host log: " + std::string(::getpwuid(0)->pw_dir)), std::string::npos) << result.output;
}

// sudo -E keeps the caller's GIO_EXTRA_MODULES; GIO would load every module it names.
TEST_F(SetupCommand, AsRootLoadsNoModuleNamedByTheCallersEnvironment) {
  if (::geteuid() != 0) GTEST_SKIP() << "the variables are dropped only as root";
  const test::TempDir marks;
  ASSERT_EQ(::chmod(marks.path().c_str(), 01777), 0);
  const std::map<std::string, std::optional<std::string>> environment{
      {"GIO_EXTRA_MODULES", TESSARK_TEST_MARKING_MODULE_DIR}, {"TESSARK_TEST_MODULE_MARK", marks.file("loaded")}};
  const std::vector<std::string> doctor{"doctor", "--browser", "chromium", "--manifest-dir", homeFile("none")};
  run(doctor, environment);
  EXPECT_FALSE(test::fileExists(marks.file("loaded"))) << "root's doctor loaded a module the caller named";

  // The same doctor run by an ordinary user, where the variable is theirs to set, loads it: the
  // module is one GIO takes.
  test::ProcessOptions asUser;
  asUser.arguments = {"--reuid=65534",
                      "--regid=65534",
                      "--clear-groups",
                      "--",
                      "/usr/bin/env",
                      "GIO_EXTRA_MODULES=" TESSARK_TEST_MARKING_MODULE_DIR,
                      "TESSARK_TEST_MODULE_MARK=" + marks.file("loaded"),
                      "HOME=/nonexistent",
                      program_};
  asUser.arguments.insert(asUser.arguments.end(), doctor.begin(), doctor.end());
  const auto control = test::runProcess("/usr/bin/setpriv", asUser);
  if (control.exitStatus > 1)
    GTEST_SKIP() << "the unprivileged control run could not run the command: " << control.errors;
  EXPECT_TRUE(test::fileExists(marks.file("loaded"))) << "the module was not loaded even for a user";
}

// The fix commands are for pasting into a shell, so a home folder with a space or a quote must
// come through as one argument.
TEST_F(SetupCommand, PrintsFixCommandsThatAShellRunsAsMeant) {
  const test::TempDir prefix;
  const std::string bin = prefix.file("bin");
  ::mkdir(bin.c_str(), 0755);
  std::filesystem::copy_file(TESSARK_SETUP_PATH, bin + "/tessark-native-host-setup");
  std::filesystem::copy_file(TESSARK_HOST_PATH, bin + "/TessarkNativeHost");
  const std::string home = homeFile("Ana's home $HOME");
  ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);

  const auto result = run({"doctor", "--home", home, "--browser", "chromium", "--extension-id", kChromiumId});
  const std::string marker = "fix: run: ";
  const std::size_t at = result.output.find(marker);
  ASSERT_NE(at, std::string::npos) << result.output;
  const std::string fix = result.output.substr(at + marker.size(), result.output.find('\n', at) - at - marker.size());
  EXPECT_NE(fix.find("--home '"), std::string::npos) << fix;

  test::ProcessOptions shell;
  shell.arguments = {"-c", fix};
  shell.environment = {{"PATH", bin + ":/usr/bin:/bin"}, {"HOME", home_.path()}};
  const auto ran = test::runProcess("/bin/sh", shell);
  EXPECT_EQ(ran.exitStatus, 0) << fix << "\n" << ran.errors;
  EXPECT_TRUE(test::fileExists(home + "/.config/chromium/NativeMessagingHosts/com.zentravik.tessark.json")) << fix;
}

}  // namespace
}  // namespace tessark::registration
