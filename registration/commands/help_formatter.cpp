#include "registration/commands/help_formatter.h"

#include <algorithm>

namespace tessark::registration {

namespace {

// Descriptions start in this column, beside their option or command, and lines end by this
// width, as the hand-wrapped footers do.
constexpr std::size_t kDescriptionColumn = 30;
constexpr std::size_t kLineWidth = 100;

// One paragraph broken at spaces so that no line passes kLineWidth; the lines after the first
// start at `column`. A word longer than a line is kept whole.
std::string wrapped(const std::string& text, std::size_t column) {
  std::string result;
  std::size_t lineLength = column;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view word = std::string_view(text).substr(start, end - start);
    if (lineLength > column && lineLength + 1 + word.size() > kLineWidth) {
      result += "\n" + std::string(column, ' ');
      lineLength = column;
    } else if (lineLength > column) {
      result += ' ';
      ++lineLength;
    }
    result += word;
    lineLength += word.size();
    start = end + 1;
  }
  return result;
}

// "  name  description": the description in its column, or under it when the name reaches it.
std::string twoColumns(std::string left, const std::string& description, std::size_t column) {
  if (description.empty()) return left + "\n";
  if (left.size() >= column) {
    left += "\n";
    left.append(column, ' ');
  } else {
    left.append(column - left.size(), ' ');
  }
  return left + wrapped(description, column) + "\n";
}

// The long names of options in `others`, in the order of their names, so that the help does not
// follow where the options happen to lie in memory.
std::string optionNames(const std::set<CLI::Option*>& others) {
  std::vector<std::string> names;
  for (const CLI::Option* other : others) names.push_back(other->get_name());
  std::sort(names.begin(), names.end());
  std::string listed;
  for (const std::string& name : names) listed += " " + name;
  return listed;
}

bool isHelpFlag(const CLI::App* app, const CLI::Option* option) {
  return option == app->get_help_ptr() || option == app->get_help_all_ptr();
}

}  // namespace

std::string HelpFormatter::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const {
  if (mode == CLI::AppFormatMode::Sub) return expandedCommand(app);
  std::string help = make_description(app) + make_usage(app, name);
  for (const std::string& section : optionSections(app, true, 0)) help += "\n" + section;
  return help + commands(app, mode) + make_footer(app);
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
  const std::string description = app->get_description();
  return description.empty() ? std::string() : description + "\n";
}

std::string HelpFormatter::make_usage(const CLI::App* app, std::string name) const {
  std::string usage = "Usage: " + name;
  if (!app->get_options([](const CLI::Option* option) { return option->nonpositional(); }).empty()) {
    usage += " [" + get_label("OPTIONS") + "]";
  }
  for (const CLI::Option* positional :
       app->get_options([](const CLI::Option* option) { return option->get_positional(); })) {
    const std::string positionalName = positional->get_name(true, false);
    usage += " " + (positional->get_required() ? positionalName : "[" + positionalName + "]");
  }
  if (!app->get_subcommands([](const CLI::App* command) { return !command->get_name().empty(); }).empty()) {
    const std::string label = get_label("SUBCOMMAND");
    usage += " " + (app->get_require_subcommand_min() == 0 ? "[" + label + "]" : label);
  }
  return usage + "\n";
}

// The footer as written: its line breaks and indents are part of what it says.
std::string HelpFormatter::make_footer(const CLI::App* app) const {
  const std::string footer = app->get_footer();
  return footer.empty() ? std::string() : "\n" + footer + "\n";
}

std::string HelpFormatter::make_group(std::string group, bool isPositional,
                                      std::vector<const CLI::Option*> options) const {
  return "\n" + groupAt(group, isPositional, options, 0);
}

std::string HelpFormatter::make_option(const CLI::Option* option, bool isPositional) const {
  return optionAt(option, isPositional, 0);
}

// After the option's names: the kind of value it takes (with the values a check allows), "..."
// where it may be repeated, and what it must come with or may not.
std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
  std::string opts;
  if (option->get_type_size() != 0) {
    if (!option->get_type_name().empty()) opts += " " + get_label(option->get_type_name());
    if (option->get_expected_max() > 1) opts += " ...";
    if (option->get_required()) opts += " " + get_label("REQUIRED");
  }
  if (!option->get_needs().empty()) opts += " " + get_label("Needs") + ":" + optionNames(option->get_needs());
  if (!option->get_excludes().empty()) {
    opts += " " + get_label("Excludes") + ":" + optionNames(option->get_excludes());
  }
  return opts;
}

std::string HelpFormatter::make_subcommand(const CLI::App* subcommand) const {
  return twoColumns("  " + subcommand->get_name(), subcommand->get_description(), kDescriptionColumn);
}

std::string HelpFormatter::groupAt(const std::string& group, bool isPositional,
                                   const std::vector<const CLI::Option*>& options, std::size_t indent) const {
  std::string text = std::string(indent, ' ') + group + ":\n";
  for (const CLI::Option* option : options) text += optionAt(option, isPositional, indent);
  return text;
}

std::string HelpFormatter::optionAt(const CLI::Option* option, bool isPositional, std::size_t indent) const {
  const std::string names = isPositional ? option->get_name(true, false) : option->get_name(false, true);
  return twoColumns(std::string(indent + 2, ' ') + names + make_option_opts(option), option->get_description(),
                    indent + kDescriptionColumn);
}

// The arguments, then each named group of options; an option in no group is taken but not shown.
std::vector<std::string> HelpFormatter::optionSections(const CLI::App* app, bool withHelpFlags,
                                                       std::size_t indent) const {
  std::vector<std::string> sections;
  const std::vector<const CLI::Option*> positionals = app->get_options(
      [](const CLI::Option* option) { return option->get_positional() && !option->get_group().empty(); });
  if (!positionals.empty()) sections.push_back(groupAt(get_label("Arguments"), true, positionals, indent));
  for (const std::string& group : app->get_groups()) {
    if (group.empty()) continue;
    const std::vector<const CLI::Option*> options = app->get_options([&](const CLI::Option* option) {
      return option->get_group() == group && option->nonpositional() && (withHelpFlags || !isHelpFlag(app, option));
    });
    if (!options.empty()) sections.push_back(groupAt(group, false, options, indent));
  }
  return sections;
}

// The commands under their groups' headings: a line each, or in AppFormatMode::All each with its
// options.
std::string HelpFormatter::commands(const CLI::App* app, CLI::AppFormatMode mode) const {
  std::vector<std::string> groups;
  for (const CLI::App* command : app->get_subcommands({})) {
    const std::string& group = command->get_group();
    if (!group.empty() && std::find(groups.begin(), groups.end(), group) == groups.end()) groups.push_back(group);
  }
  std::string text;
  for (const std::string& group : groups) {
    text += "\n" + group + ":\n";
    std::string separator;
    for (const CLI::App* command :
         app->get_subcommands([&group](const CLI::App* command) { return command->get_group() == group; })) {
      if (mode != CLI::AppFormatMode::All) {
        text += make_subcommand(command);
        continue;
      }
      text += separator + expandedCommand(command);
      separator = "\n";
    }
  }
  return text;
}

// A command inside the help of every command: its name, its summary and its options indented
// under it, without its help flag, which every command has.
std::string HelpFormatter::expandedCommand(const CLI::App* command) const {
  std::string text = command->get_name() + "\n  " + wrapped(command->get_description(), 2) + "\n";
  for (const std::string& section : optionSections(command, false, 2)) text += section;
  return text;
}

}  // namespace tessark::registration
