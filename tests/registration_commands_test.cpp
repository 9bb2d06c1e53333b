// The setup tool's command line: each option in both spellings, the later of two values winning,
// the help of each command, and the usage errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registration/commands/command_line.h"
#include "registration/commands/commands.h"
#include "registration/registry/manifest_files.h"
#include "tests/support/registration_ids.h"

namespace tessark::registration {
namespace {

// The command line: each option in both spellings, the later of two values winning, the help of
// each command, and the usage errors, each naming the word that is wrong.
TEST(CommandLine, TakesOptionValuesInEitherSpelling) {
  // Each value is a separate word here, the one after its option. Only --user takes no value, so
  // it looks the same in both lists. --home and --user may stand together because --home merely
  // moves the per-user places; --system beside either of them would be a usage error.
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
  // The same command as in the list above, with each value joined to its option by "=". The two
  // lists must stay equal in meaning, since one set of expectations checks both. The
  // --extension-id prefix is made a std::string first, so that + joins the texts even where the id
  // is a plain character constant.
  const std::vector<std::string> joined{"register",
                                        "--browser=firefox",
                                        std::string("--extension-id=") + kFirefoxId,
                                        "--home=/home/ana",
                                        "--name=com.zentravik.tessark.extension",
                                        "--host-path=/opt/t/TessarkExtension",
                                        "--user"};
  for (const auto& arguments : {spaced, joined}) {
    const ParsedArguments parsed = parseArguments(arguments);
    // ASSERT rather than EXPECT, because the next line dereferences the invocation: a failed parse
    // has to end the test here, and the parser's own message then says why it failed.
    ASSERT_TRUE(parsed.invocation) << parsed.error;
    const Invocation& invocation = *parsed.invocation;
    // The command is compared by address: an invocation points at the one object that describes
    // its command, so a copy with equal contents would not pass.
    EXPECT_EQ(invocation.command, &kRegisterCommand);
    EXPECT_EQ(invocation.browser(), Browser::Firefox);
    EXPECT_EQ(invocation.extensionIds, std::vector<std::string>{kFirefoxId});
    EXPECT_EQ(invocation.home, "/home/ana");
    EXPECT_EQ(invocation.hostName, "com.zentravik.tessark.extension");
    EXPECT_EQ(invocation.hostPath, "/opt/t/TessarkExtension");
    EXPECT_EQ(invocation.scope(), Scope::User);
  }
  // --manifest-dir gets a parse of its own because it excludes --home, --user and --system, which
  // the shared lists above use, and because it needs a --browser that names one browser.
  const ParsedArguments manifestDirectory =
      parseArguments({"doctor", "--browser=chromium", "--manifest-dir=/p/NativeMessagingHosts"});
  ASSERT_TRUE(manifestDirectory.invocation) << manifestDirectory.error;
  EXPECT_EQ(manifestDirectory.invocation->manifestDirectory, "/p/NativeMessagingHosts");
  // With neither --user nor --system given, the scope stays empty instead of falling back to User.
  // Code that reads it has to handle that third state, which for the doctor's ordinary search
  // means both the per-user and the system-wide places.
  EXPECT_EQ(manifestDirectory.invocation->scope(), std::nullopt);
}

// Two rules for repeated options meet here: an option with a single value is overwritten by its
// later occurrence, while --extension-id appends to a list.
TEST(CommandLine, TheLaterOfTwoValuesWinsAndIdsAddUp) {
  // The two --browser values are spelled differently on purpose, so the later must win across
  // spellings as well: chrome is read first, then replaced by all. Giving --system twice is
  // neither an error nor a switch back to unset.
  const ParsedArguments parsed =
      parseArguments({"doctor", "--browser", "chrome", "--system", "--extension-id", kChromiumId, "--browser=all",
                      "--system", "--extension-id", kFirefoxId});
  ASSERT_TRUE(parsed.invocation) << parsed.error;
  // "all" is held as an empty optional, not as a browser of its own. Had the first value won, this
  // would be Browser::Chrome.
  EXPECT_EQ(parsed.invocation->browser(), std::nullopt);
  EXPECT_EQ(parsed.invocation->scope(), Scope::System);
  // The ids keep the order of the command line, and ids of both browser families share the one
  // list. The extra parentheses keep the macro from splitting its arguments at the comma inside
  // the braces.
  EXPECT_EQ(parsed.invocation->extensionIds, (std::vector<std::string>{kChromiumId, kFirefoxId}));
}

// As the Debian package's prerm gives them, each --only-host-path one value, the last one before "--".
TEST(CommandLine, HostPathsToUnregisterAddUp) {
  // One path is a separate word and the other is joined by "=", and both must land in the same
  // list. The closing "--" only ends the options. Were it swallowed as a further value, it would
  // be refused, since it does not name one of the two host programs.
  const ParsedArguments parsed =
      parseArguments({"unregister", "--system", "--browser", "all", "--name", kHostName, "--only-host-path",
                      "/usr/bin/TessarkNativeHost", "--only-host-path=/usr/bin/TessarkExtension", "--"});
  ASSERT_TRUE(parsed.invocation) << parsed.error;
  EXPECT_EQ(parsed.invocation->command, &kUnregisterCommand);
  EXPECT_EQ(parsed.invocation->scope(), Scope::System);
  // The paths come back as they were written and in the order given. Both end in a program name
  // that --only-host-path accepts; another name, such as /usr/bin/other-host, is a usage error.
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

// The answer to --help or -h without a command. The commands' options are indented two columns
// further than in each command's own help, so lines can wrap elsewhere: the --host-path text
// breaks after "beside" here, but after "beside this" in kRegisterHelp. A changed option text
// therefore has to be wrapped anew for each constant that shows it. The exit statuses of single
// commands are left out here, and the opening and closing paragraphs are those of kIndexHelp.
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

// The comparison is exact, so spaces, line breaks and the final newline count. Exclusions are
// shown from both sides: --system names --home, and --home names --system. The excluded names
// stand in alphabetical order. --user and --home do not exclude each other. REQUIRED on
// --extension-id goes with the error "--extension-id is required", which doctor does not give
// because the option is optional there.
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

// Unregister takes neither --extension-id nor --host-path; the table of usage errors below expects
// --host-path to be refused for it. --only-host-path stands in their place and narrows what is
// removed, so leaving it out puts no limit on the program a manifest names.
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

// The --user and --system texts differ from those of the other two commands because doctor has no
// single default scope: without either option it looks at the per-user places and then the
// system-wide ones. Copying the wording from register would make the help wrong.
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

// A request for help or the version is a third outcome beside a command to run and a usage error:
// the invocation is empty, yet the status is 0 and the text is in output instead of error.
TEST(CommandLine, AnswersHelpAndVersionWithoutRunningACommand) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  };
  // Help asked for after a command must match "help COMMAND" to the letter. It also wins over what
  // surrounds it: "unregister -h --bogus" prints the help although --bogus alone would be a usage
  // error, and "doctor --browser chrome -h" prints it after an option that was already read. Plain
  // "help" gives the short list of commands, while "--help" gives the options of each command too.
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
    // EXPECT is enough here, since the invocation is not dereferenced and the remaining cases
    // still run after a failure. Taking front() for the message relies on each case having at
    // least one word.
    EXPECT_FALSE(parsed.invocation) << c.arguments.front();
    EXPECT_EQ(parsed.exitStatus, 0) << c.arguments.front() << ": " << parsed.error;
    // The first and last words together tell apart cases that share a first word, such as "help
    // register" and "help doctor".
    EXPECT_EQ(parsed.output, c.output) << c.arguments.front() << " " << c.arguments.back();
  }
  const ParsedArguments version = parseArguments({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // Searching backwards from position 0 can match only at the very start, so the result is 0 when
  // the output begins with the program's name and npos otherwise. The version number after the
  // space is left unchecked, so a new release does not break the test.
  EXPECT_EQ(version.output.rfind("tessark-native-host-setup ", 0), 0u) << version.output;
}

TEST(CommandLine, NamesTheWrongWordOfEachUsageError) {
  struct Case {
    // May be empty: the first case gives no words at all and must be told that a subcommand is
    // required.
    std::vector<std::string> arguments;
    std::string error;  // the whole message, between the program's name and the pointer to --help
  };
  // Spliced into the two messages that list the accepted browsers. It must match the parser's list
  // in order as well as content, and the same list stands in the help texts above, so a new
  // browser changes all of these places.
  const std::string browsers = "{chrome,chromium,edge,brave,vivaldi,firefox,all}";
  // An unknown option with a separate value leaves two unexpected words, hence "arguments were",
  // but joined by "=" it is one. "--home=" counts as a missing value, whereas an empty word after
  // --home is a value that is then refused. A path ending in "/.." fails although it contains an
  // accepted program name. For exclusions, the option listed earlier in the help is named first,
  // whatever was typed first: "--manifest-dir /p --system" gives "--system excludes
  // --manifest-dir". With "--browser all", --manifest-dir has the option it needs but no single
  // browser, so that has its own message.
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
    // The expected message labels a failure here, not the first argument, because the case without
    // arguments has no first element to read.
    EXPECT_FALSE(parsed.invocation) << c.error;
    EXPECT_EQ(parsed.exitStatus, 2) << c.error;
    // The whole text is compared, so an extra or reworded line fails too. For "doctor --bogus" it
    // is "tessark-native-host-setup: The following argument was not expected: --bogus", a newline,
    // the pointer to --help and a last newline.
    EXPECT_EQ(parsed.error, "tessark-native-host-setup: " + c.error + "\nRun with --help for more information.\n");
  }
}

// An id longer than a whole manifest may be is refused as it is read, without echoing it whole.
TEST(CommandLine, RefusesAnExtensionIdLongerThanAManifestMayBe) {
  // Exactly kMaxManifestBytes long: the two bytes taken off the run of letters are given back by
  // "@z". With a limit of 1048576 that is 1048574 letters and 2 more bytes. The name@domain form
  // is used because a Firefox id can have this length, while Chromium-family ids are fixed at 32
  // letters.
  const std::string longest = std::string(kMaxManifestBytes - 2, 'a') + "@z";
  // The limit is inclusive, so an id of just this size still parses. This tests the reading of one
  // id only; a manifest holding it together with its other properties would be over the limit.
  const ParsedArguments fits = parseArguments({"doctor", "--extension-id", longest});
  // The message is cut to 200 characters so that a failure cannot flood the log with a megabyte of
  // letters. Starting at 0, substr also accepts the empty error of a successful parse.
  EXPECT_TRUE(fits.invocation) << fits.error.substr(0, 200);
  // One more letter in front gives 1048577 bytes and keeps the id well formed, so its length is
  // the only reason left to refuse it.
  const ParsedArguments over = parseArguments({"doctor", "--extension-id", "a" + longest});
  ASSERT_FALSE(over.invocation);
  // The size is written out as a number, so a change to kMaxManifestBytes has to be followed here.
  // The quoted id is matched only at its first letters, which leaves open where the message cuts
  // it off.
  EXPECT_NE(over.error.find("--extension-id: an extension id of 1048577 bytes (\"aaaa"), std::string::npos)
      << over.error.substr(0, 200);
  // Covers the complete message, with the program's name and the pointer to --help. An id echoed
  // whole would take it past a million bytes.
  EXPECT_LT(over.error.size(), 300u);
}

}  // namespace
}  // namespace tessark::registration
