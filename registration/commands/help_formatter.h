#pragma once

// The setup tool's help, laid out by the tool itself through CLI11's formatter. CLI11's own
// layout changes between its releases (Debian ships 2.1, Homebrew 2.7: the usage line loses
// "Usage:", options go into two columns, footers are re-wrapped at 80 columns), and the help, the
// manual page made from it and the bash completion must read the same on every system. So this
// formatter writes every part itself from what the App and its Options say, and calls none of
// CLI11's layout functions.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace tessark::registration {

class HelpFormatter : public CLI::Formatter {
public:
  // The whole help: the description, the usage line, the arguments, the options and the commands
  // (in AppFormatMode::All each command with its options), then the footer as written.
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
  std::string make_description(const CLI::App* app) const override;
  std::string make_usage(const CLI::App* app, std::string name) const override;
  std::string make_footer(const CLI::App* app) const override;
  std::string make_group(std::string group, bool isPositional, std::vector<const CLI::Option*> options) const override;
  std::string make_option(const CLI::Option* option, bool isPositional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_subcommand(const CLI::App* subcommand) const override;

private:
  std::string groupAt(const std::string& group, bool isPositional, const std::vector<const CLI::Option*>& options,
                      std::size_t indent) const;
  std::string optionAt(const CLI::Option* option, bool isPositional, std::size_t indent) const;
  std::vector<std::string> optionSections(const CLI::App* app, bool withHelpFlags, std::size_t indent) const;
  std::string commands(const CLI::App* app, CLI::AppFormatMode mode) const;
  std::string expandedCommand(const CLI::App* command) const;
};

}  // namespace tessark::registration
