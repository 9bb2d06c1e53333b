#include "registration/commands/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <sstream>

#include "registration/commands/commands.h"
#include "registration/commands/help_formatter.h"

namespace tessark::registration {

std::optional<Browser> Invocation::browser() const { return browserNamed(browserName); }

std::optional<Scope> Invocation::scope() const {
  if (systemPlaces) return Scope::System;
  if (userPlaces) return Scope::User;
  return std::nullopt;
}

namespace {

constexpr char kDescription[] =
    "Registers the Tessark native-messaging host with browsers, so that an extension can reach it.";
constexpr char kFooter[] =
    "Exit status: 0 done (for doctor: at least one browser can reach the host), 1 not done or not ready,\n"
    "2 a usage error. `help COMMAND` or `COMMAND --help` shows one command's options and exit statuses,\n"
    "`help` only the commands.";
constexpr char kHelpCommand[] = "help";
// The help flag's words are given, not left to CLI11, whose releases word it differently.
constexpr char kCommandHelpFlag[] = "Print this command's options and exit";

std::vector<std::string> commandNames() {
  std::vector<std::string> names;
  for (const CommandRow* row : commandTable()) names.emplace_back(row->name);
  return names;
}

// Every subcommand but help is a row's, added under the row's name.
const CommandRow* rowNamed(const std::string& name) {
  for (const CommandRow* row : commandTable()) {
    if (name == row->name) return row;
  }
  return nullptr;
}

// A usage error, under the tool's name as its other errors are, with a pointer to the help.
std::string usageError(const std::string& text) {
  return std::string(kToolName) + ": " + text + "\nRun with --help for more information.\n";
}

// Usage errors as CLI11 words them.
std::string failureMessage(const CLI::App*, const CLI::Error& error) { return usageError(error.what()); }

// The words no command took, as they were given, and under the tool's name alone: CLI11 2.1 lists
// them in reverse, and 2.7 starts its message with the name of the command that refused them.
std::string unexpectedWords(std::vector<std::string> words, const std::vector<std::string>& given) {
  const auto position = [&given](const std::string& word) { return std::find(given.begin(), given.end(), word); };
  std::stable_sort(words.begin(), words.end(),
                   [&position](const std::string& a, const std::string& b) { return position(a) < position(b); });
  std::string text =
      words.size() == 1 ? "The following argument was not expected:" : "The following arguments were not expected:";
  for (const std::string& word : words) text += " " + word;
  return usageError(text);
}

// The tool's command line as CLI11 reads it: the variables the options are bound to live here,
// beside the App that writes them.
class CommandLine {
public:
  CommandLine() {
    app_.name(kToolName);
    app_.description(kDescription);
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->label("SUBCOMMAND", "COMMAND");
    app_.formatter(formatter);
    app_.failure_message(failureMessage);
    // CLI11 2.1 calls the options' group "Options", 2.7 "OPTIONS"; the commands copy this default.
    app_.option_defaults()->group("Options");
    // The later of two values counts, as it always has; the repeatable options take every value.
    app_.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app_.require_subcommand(0, 1);
    for (const CommandRow* row : commandTable()) {
      CLI::App* subcommand = app_.add_subcommand(row->name, row->summary);
      subcommand->group("Commands");
      subcommand->footer(row->details);
      subcommand->set_help_flag("-h,--help", kCommandHelpFlag);
      row->declareOptions(*subcommand, invocation_);
    }
    help_ = app_.add_subcommand(kHelpCommand,
                                "list the commands, or with a command that command's options and exit statuses");
    help_->group("Commands");
    help_->set_help_flag("-h,--help", kCommandHelpFlag);
    help_->add_option("COMMAND", helpTopic_, "the command to show the options of")
        ->type_name("NAME")
        ->check(CLI::IsMember(commandNames()));
    app_.footer(kFooter);
    // The tool's --help lists every command's options, as its users have always read them there;
    // set after the commands are added, which copy their parent's help flags, so that a command's
    // --help keeps to its own options.
    app_.set_help_flag();
    app_.set_help_all_flag("-h,--help", "Print every command's options and exit");
    app_.set_version_flag("--version", std::string(kToolName) + " " + TESSARK_VERSION,
                          "Display program version information and exit");
  }

  ParsedArguments parse(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{kToolName};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    try {
      app_.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ExtrasError&) {
      return {std::nullopt, {}, unexpectedWords(app_.remaining(true), arguments), 2};
    } catch (const CLI::ParseError& error) {
      return answered(error);
    }
    if (help_->parsed()) return help();
    const std::vector<CLI::App*> chosen = app_.get_subcommands();
    if (chosen.empty()) return answered(CLI::RequiredError::Subcommand(1));
    // CLI11's needs takes any --browser, and "all" is not one browser whose kind of manifest a folder holds.
    if (!invocation_.manifestDirectory.empty() && !invocation_.browser()) {
      return answered(CLI::RequiresError("--manifest-dir", "one --browser other than all"));
    }
    invocation_.command = rowNamed(chosen.front()->get_name());
    return {invocation_, {}, {}, 0};
  }

private:
  // What CLI11 says to an error or to a call for help or the version; every error is a usage error.
  ParsedArguments answered(const CLI::Error& error) const {
    std::ostringstream output;
    std::ostringstream errors;
    const int status = app_.exit(error, output, errors);
    return {std::nullopt, output.str(), errors.str(), status == 0 ? 0 : 2};
  }

  // `help` alone is the short index: the commands without their options.
  ParsedArguments help() const {
    if (helpTopic_.empty()) {
      return {std::nullopt, app_.get_formatter()->make_help(&app_, kToolName, CLI::AppFormatMode::Normal), {}, 0};
    }
    return {std::nullopt, app_.get_subcommand(helpTopic_)->help(kToolName), {}, 0};
  }

  CLI::App app_;
  Invocation invocation_;
  CLI::App* help_ = nullptr;
  std::string helpTopic_;
};

}  // namespace

ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
  CommandLine commandLine;
  return commandLine.parse(arguments);
}

}  // namespace tessark::registration
