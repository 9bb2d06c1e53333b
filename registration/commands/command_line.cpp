#include "registration/commands/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <map>
#include <string_view>

#include "registration/registry/identifiers.h"
#include "registration/registry/manifest_files.h"

namespace tessark::registration {

namespace {

constexpr char kAllBrowsersName[] = "all";

std::string browserNames() {
  std::string names;
  for (Browser browser : kAllBrowsers) names += std::string(commandName(browser)) + ", ";
  return names + kAllBrowsersName;
}

// What an option's value does to the invocation; the error, for people, when the value is unusable.
using ApplyValue = std::function<std::optional<std::string>(Invocation&, const std::string&)>;

std::optional<std::string> setBrowser(Invocation& invocation, const std::string& value) {
  if (value == kAllBrowsersName) {
    invocation.browser.reset();
    return std::nullopt;
  }
  invocation.browser = browserNamed(value);
  if (!invocation.browser) return "unknown browser \"" + value + "\" (one of " + browserNames() + ")";
  return std::nullopt;
}

std::optional<std::string> addExtensionId(Invocation& invocation, const std::string& value) {
  // No manifest holding it could be read back, and the id itself is not worth echoing whole.
  if (value.size() > kMaxManifestBytes) {
    return "an extension id of " + std::to_string(value.size()) + " bytes (\"" + value.substr(0, 40) +
           "...\") is longer than a whole manifest may be (" + std::to_string(kMaxManifestBytes) + " bytes)";
  }
  if (!familyOfExtensionId(value)) {
    return "\"" + value + "\" is not an extension id: Chromium-family ids are 32 letters from a to p, "
           "Firefox add-on ids look like name@domain or {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  }
  invocation.extensionIds.push_back(value);
  return std::nullopt;
}

std::optional<std::string> setHostName(Invocation& invocation, const std::string& value) {
  if (!isValidHostName(value)) {
    return "\"" + value + "\" is not a host name browsers accept (lowercase letters, digits and '_', in "
           "dot-separated parts)";
  }
  invocation.hostName = value;
  return std::nullopt;
}

std::optional<std::string> addOnlyHostPath(Invocation& invocation, const std::string& value) {
  // Compared as it stands with what a manifest names, so a relative path would never match, and
  // register writes no manifest naming any program but these two.
  if (!value.starts_with('/')) {
    return "--only-host-path needs an absolute path, as manifests name it: \"" + value + "\"";
  }
  const std::string_view program = std::string_view(value).substr(value.rfind('/') + 1);
  if (!isOurProgramName(program)) {
    return "\"" + value +
           "\" is not a TessarkNativeHost or TessarkExtension, the only programs a manifest of ours names";
  }
  invocation.onlyHostPaths.push_back(value);
  return std::nullopt;
}

ApplyValue setText(std::string Invocation::*field) {
  return [field](Invocation& invocation, const std::string& value) -> std::optional<std::string> {
    invocation.*field = value;
    return std::nullopt;
  };
}

ApplyValue setScope(Scope scope) {
  return [scope](Invocation& invocation, const std::string&) -> std::optional<std::string> {
    invocation.scope = scope;
    return std::nullopt;
  };
}

Invocation invocationOf(Command command) {
  Invocation invocation;
  invocation.command = command;
  return invocation;
}

// The commands that take an option, as a set of bits.
enum : unsigned { kRegister = 1u, kUnregister = 2u, kDoctor = 4u, kEveryCommand = 7u };

struct CommandInfo {
  Command command;
  unsigned bit;
  const char* name;
  const char* summary;       // in the list of commands
  const char* description;   // heads the command's own help
  const char* exitStatuses;  // one status a line
};

const CommandInfo kCommands[] = {
    {Command::Register, kRegister, "register", "write the host manifest for the chosen browsers",
     "Writes the host manifest for each chosen browser, naming the host program and the extensions it answers.",
     "  0  every manifest asked for is written (browsers without an id of their kind are skipped and named)\n"
     "  1  a manifest could not be written, or the host program is unusable\n"
     "  2  a usage error, --browser names a browser for which no id of its kind was given, or the ids\n"
     "     would make a manifest larger than unregister and doctor read (1 MiB); nothing is written then\n"},
    {Command::Unregister, kUnregister, "unregister", "remove manifests that register wrote (other files are left alone)",
     "Removes the manifests that register wrote. A file under the manifest's name that register did not write is "
     "left alone and named.",
     "  0  no manifest of ours is left in the places looked at (with --only-host-path: none naming those\n"
     "     programs; one naming another program is kept and named)\n"
     "  1  a file was left alone, or could not be removed\n"
     "  2  a usage error\n"},
    {Command::Doctor, kDoctor, "doctor", "say, for each browser, what stops it from reaching the host, and the fix",
     "Says, for each browser, whether it finds a manifest, whether that manifest is one browsers accept, whether "
     "the host it names answers, and whether captures have an application to go to; each problem with its fix. "
     "A browser that is not installed (on Linux: no program of its on PATH or in its usual place, no .desktop "
     "file, no Snap or Flatpak; on macOS: no application bundle in /Applications or ~/Applications) and has no "
     "manifest is only named as skipped; --browser NAME reports that browser in full either way. The last line "
     "names the browsers that are ready and the installed ones that are not.",
     "  0  at least one browser can reach the host, and tessark:// URLs have an application\n"
     "  1  no browser can, or captures have nowhere to go\n"
     "  2  a usage error\n"},
};

struct OptionInfo {
  std::string name;
  const char* valueName;  // nullptr for a flag
  unsigned commands;      // where it is taken
  unsigned unlisted;      // where it is taken, as it always was, but means nothing and is not listed
  std::string description;
  ApplyValue apply;
};

const std::vector<OptionInfo>& knownOptions() {
  static const std::vector<OptionInfo> known{
      {"--browser", "NAME", kEveryCommand, 0, "one of " + browserNames() + " (default: all)", setBrowser},
      {"--extension-id", "ID", kRegister, 0,
       "an extension the host answers; repeat for several (at least one is needed). Chromium-family ids are 32 "
       "letters a-p; Firefox add-on ids are name@domain or {GUID}",
       addExtensionId},
      {"--extension-id", "ID", kDoctor | kUnregister, kUnregister,
       "an extension the manifest must let in; repeat for several", addExtensionId},
      {"--user", nullptr, kRegister | kUnregister, 0, "the per-user places (the default)", setScope(Scope::User)},
      {"--user", nullptr, kDoctor, 0, "only the per-user places (default: per user, then system-wide)",
       setScope(Scope::User)},
      {"--system", nullptr, kRegister | kUnregister, 0, "the system-wide places (needs root)", setScope(Scope::System)},
      {"--system", nullptr, kDoctor, 0, "only the system-wide places", setScope(Scope::System)},
      {"--home", "DIR", kEveryCommand, 0, "take the per-user places under DIR instead of the home directory (not with --system)",
       setText(&Invocation::home)},
      {"--manifest-dir", "DIR", kEveryCommand, 0,
       "exactly this directory, for the one --browser given (for example the NativeMessagingHosts folder of a "
       "Chromium --user-data-dir)",
       setText(&Invocation::manifestDirectory)},
      {"--name", "NAME", kEveryCommand, 0, std::string("the host name (default: ") + kHostName + ")", setHostName},
      {"--host-path", "PATH", kRegister, 0,
       "the host program (default: the TessarkNativeHost installed beside this command)",
       setText(&Invocation::hostPath)},
      {"--only-host-path", "PATH", kUnregister, 0,
       "remove only manifests whose \"path\" is exactly PATH; repeat for several. One naming another program "
       "(another installation's) is kept and named, which is no failure",
       addOnlyHostPath},
  };
  return known;
}

constexpr char kHelpFlag[] = "-h,--help";
constexpr char kEndOfOptions[] = "--";
constexpr std::string_view kEndOfOptionsDescription = "ends the options; nothing may follow it";
constexpr std::string_view kHelpDescription = "show this command's options and exit statuses";

// The command line as the library sees it. Options are declared without a variable and with at
// most one value each time they appear: the values are read back in command-line order and applied
// one by one, so the later of two options wins and every value meets the same checks.
class Parser {
public:
  Parser() {
    app_.name(kToolName);
    app_.set_help_flag();
    app_.allow_extras();
    app_.require_subcommand(0, 1);
    topHelp_ = app_.add_flag(kHelpFlag);
    version_ = app_.add_flag("--version");
    help_ = app_.add_subcommand("help");
    help_->set_help_flag();
    help_->allow_extras();
    helpTopic_ = help_->add_option("command");
    for (const CommandInfo& command : kCommands) {
      CLI::App* sub = app_.add_subcommand(command.name, command.description);
      sub->set_help_flag();
      sub->allow_extras();
      commandHelp_[sub] = sub->add_flag(kHelpFlag);
      for (const OptionInfo& info : knownOptions()) {
        if ((info.commands & command.bit) == 0) continue;
        CLI::Option* option = info.valueName == nullptr ? sub->add_flag(info.name) : sub->add_option(info.name);
        if (info.valueName != nullptr) option->expected(0, 1);
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        infoByOption_[option] = &info;
      }
    }
  }

  ParsedArguments parse(const std::vector<std::string>& allArguments) {
    // "--" ends the options, and no command takes anything else, so nothing may follow it. It is
    // cut off here rather than left to CLI11, which takes a "--" right after an option's value as
    // the end of that value and goes on reading options after it.
    const auto endOfOptions = std::find(allArguments.begin(), allArguments.end(), kEndOfOptions);
    if (endOfOptions != allArguments.end() && endOfOptions + 1 != allArguments.end()) {
      return failed("\"" + *(endOfOptions + 1) + "\" follows \"--\", which ends the options; the commands take no "
                    "other arguments");
    }
    const std::vector<std::string> arguments(allArguments.begin(), endOfOptions);
    if (arguments.empty()) return failed("no command given");
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // as CLI11 takes them
    try {
      app_.parse(reversed);
    } catch (const CLI::ParseError& error) {
      return failed(error.what());
    }
    if (version_->count() > 0) return {invocationOf(Command::Version), {}};
    const CommandInfo* command = parsedCommand();
    if (topHelp_->count() > 0) return help(command);
    if (help_->parsed()) return helpAsked();
    // The command comes first: whatever stands before it was taken for one.
    if (command == nullptr || arguments.front() != command->name) {
      if (app_.remaining().empty()) return failed("no command given");
      return failed("unknown command \"" + arguments.front() + "\"");
    }
    CLI::App* sub = app_.get_subcommand(command->name);
    if (commandHelp_[sub]->count() > 0) return help(command);
    return invocationFor(*command, *sub);
  }

private:
  static ParsedArguments failed(std::string error) { return {std::nullopt, std::move(error)}; }

  static ParsedArguments help(const CommandInfo* topic) {
    Invocation invocation = invocationOf(Command::Help);
    if (topic != nullptr) invocation.helpTopic = topic->command;
    return {invocation, {}};
  }

  const CommandInfo* parsedCommand() const {
    for (const CommandInfo& command : kCommands) {
      if (app_.get_subcommand(command.name)->parsed()) return &command;
    }
    return nullptr;
  }

  ParsedArguments helpAsked() const {
    if (helpTopic_->count() == 0) return help(nullptr);
    const std::string topic = helpTopic_->results().front();
    for (const CommandInfo& command : kCommands) {
      if (topic == command.name) return help(&command);
    }
    return failed("unknown command \"" + topic + "\"");
  }

  ParsedArguments invocationFor(const CommandInfo& command, const CLI::App& sub) const {
    std::vector<std::string> extras = sub.remaining();
    const std::vector<std::string> afterAll = app_.remaining();
    extras.insert(extras.end(), afterAll.begin(), afterAll.end());
    if (!extras.empty()) {
      // Said as before this command line had per-command options, since it is the likely mistake.
      if (extras.front().starts_with("--host-path")) return failed("--host-path is for register only");
      return failed("unknown option \"" + extras.front() + "\"");
    }
    Invocation invocation = invocationOf(command.command);
    std::map<const CLI::Option*, std::size_t> seen;
    for (const CLI::Option* option : sub.parse_order()) {
      const auto info = infoByOption_.find(option);
      if (info == infoByOption_.end()) continue;
      const std::string& value = option->results().at(seen[option]++);
      if (std::optional<std::string> error = applyOne(*info->second, value, invocation)) return failed(*error);
    }
    return {std::move(invocation), {}};
  }

  static std::optional<std::string> applyOne(const OptionInfo& info, const std::string& value, Invocation& invocation) {
    // CLI11 lets a flag take a value (--system=false); this command's flags take none.
    if (info.valueName == nullptr && value != "true") return info.name + " takes no value";
    if (info.valueName != nullptr && value.empty()) return info.name + " needs a value";
    return info.apply(invocation, value);
  }

  CLI::App app_;
  CLI::Option* topHelp_ = nullptr;
  CLI::Option* version_ = nullptr;
  CLI::App* help_ = nullptr;
  CLI::Option* helpTopic_ = nullptr;
  std::map<const CLI::App*, CLI::Option*> commandHelp_;
  std::map<const CLI::Option*, const OptionInfo*> infoByOption_;
};

std::optional<std::string> checkCombination(const Invocation& invocation) {
  if (!invocation.manifestDirectory.empty()) {
    if (!invocation.browser) return "--manifest-dir needs one --browser, whose kind of manifest is written there";
    if (invocation.scope || !invocation.home.empty()) return "--manifest-dir replaces --system, --user and --home";
  }
  if (invocation.scope == Scope::System && !invocation.home.empty()) {
    return "--home chooses the per-user places, and --system the system-wide ones: give one of them";
  }
  if (invocation.command == Command::Register && invocation.extensionIds.empty()) {
    return "register needs the id of the extension the host answers (--extension-id)";
  }
  return std::nullopt;
}

constexpr std::size_t kHelpWidth = 100;

// `words` wrapped at `kHelpWidth`, the first line after `start` (which it extends), later lines
// indented by `indent`.
std::string wrapped(std::string start, std::string_view words, std::size_t indent) {
  std::size_t lineLength = start.size() - (start.rfind('\n') == std::string::npos ? 0 : start.rfind('\n') + 1);
  std::string text = std::move(start);
  bool firstWord = true;
  while (!words.empty()) {
    const std::size_t space = words.find(' ');
    const std::string_view word = words.substr(0, space);
    words.remove_prefix(space == std::string_view::npos ? words.size() : space + 1);
    if (!firstWord && lineLength + 1 + word.size() > kHelpWidth) {
      text += "\n" + std::string(indent, ' ');
      lineLength = indent;
    } else if (!firstWord) {
      text += ' ';
      ++lineLength;
    }
    text += word;
    lineLength += word.size();
    firstWord = false;
  }
  return text + "\n";
}

// One option or command in a help list: its name in a column, its description beside it.
std::string helpLine(const std::string& name, std::string_view description) {
  constexpr std::size_t kColumn = 24;
  std::string start = "  " + name;
  start += start.size() + 2 <= kColumn ? std::string(kColumn - start.size(), ' ') : "\n" + std::string(kColumn, ' ');
  return wrapped(std::move(start), description, kColumn);
}

std::string optionLabel(const OptionInfo& info) {
  return info.valueName == nullptr ? info.name : info.name + " " + info.valueName;
}

}  // namespace

ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
  Parser parser;
  ParsedArguments parsed = parser.parse(arguments);
  if (parsed.invocation) {
    if (std::optional<std::string> error = checkCombination(*parsed.invocation)) return {std::nullopt, *error};
  }
  return parsed;
}

std::string usage() {
  std::string text = std::string("Usage: ") + kToolName + " COMMAND [OPTIONS]\n" +
                     "       " + kToolName + " help [COMMAND] | COMMAND --help | --version\n\n"
                     "Registers the Tessark native-messaging host with browsers, so that an extension can reach it.\n\n"
                     "Commands:\n";
  for (const CommandInfo& command : kCommands) text += helpLine(command.name, command.summary);
  text += helpLine("help", "show this text, or with a command that command's options and exit statuses");
  text += "\nOptions, as --option VALUE or --option=VALUE (help COMMAND tells which each command takes):\n";
  std::vector<std::string> listed;
  for (const OptionInfo& info : knownOptions()) {
    if (std::find(listed.begin(), listed.end(), info.name) != listed.end()) continue;
    listed.push_back(info.name);
    text += helpLine(optionLabel(info), info.description);
  }
  text += helpLine("--version", "show the version");
  return text + helpLine(kEndOfOptions, kEndOfOptionsDescription) + "\n" +
         wrapped("Exit status: ", "0 done (for doctor: at least one browser can reach the host), 1 not done or not "
                 "ready, 2 a usage error; help COMMAND says more.", 2);
}

std::string commandHelp(Command command) {
  const auto info = std::find_if(std::begin(kCommands), std::end(kCommands),
                                 [command](const CommandInfo& candidate) { return candidate.command == command; });
  if (info == std::end(kCommands)) return usage();
  std::string text = std::string("Usage: ") + kToolName + " " + info->name + " [OPTIONS]\n\n" +
                     wrapped({}, info->description, 0) + "\nOptions, as --option VALUE or --option=VALUE:\n";
  for (const OptionInfo& option : knownOptions()) {
    if ((option.commands & info->bit) != 0 && (option.unlisted & info->bit) == 0) {
      text += helpLine(optionLabel(option), option.description);
    }
  }
  text += helpLine("-h, --help", kHelpDescription);
  text += helpLine(kEndOfOptions, kEndOfOptionsDescription);
  return text + "\nExit status:\n" + info->exitStatuses;
}

std::string versionText() { return std::string(kToolName) + " " + TESSARK_VERSION + "\n"; }

}  // namespace tessark::registration
