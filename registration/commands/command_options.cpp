#include "registration/commands/command_options.h"

#include <vector>

#include "registration/registry/identifiers.h"
#include "registration/registry/manifest_files.h"

namespace tessark::registration {

namespace {

constexpr char kAllBrowsersName[] = "all";

std::vector<std::string> browserNames() {
  std::vector<std::string> names;
  for (Browser browser : kAllBrowsers) names.emplace_back(commandName(browser));
  names.emplace_back(kAllBrowsersName);
  return names;
}

// A check on one value: the reason it is refused, for people, or empty when it is taken.
CLI::Validator checkWith(std::string (*reasonToRefuse)(const std::string&)) {
  return CLI::Validator([reasonToRefuse](std::string& value) { return reasonToRefuse(value); }, "");
}

std::string refusalAsExtensionId(const std::string& value) {
  // No manifest holding it could be read back, and the id itself is not worth echoing whole.
  if (value.size() > kMaxManifestBytes) {
    return "an extension id of " + std::to_string(value.size()) + " bytes (\"" + value.substr(0, 40) +
           "...\") is longer than a whole manifest may be (" + std::to_string(kMaxManifestBytes) + " bytes)";
  }
  if (!familyOfExtensionId(value)) {
    return "\"" + value +
           "\" is not an extension id: Chromium-family ids are 32 letters from a to p, "
           "Firefox add-on ids look like name@domain or {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  }
  return {};
}

std::string refusalAsHostName(const std::string& value) {
  if (isValidHostName(value)) return {};
  return "\"" + value +
         "\" is not a host name browsers accept (lowercase letters, digits and '_', in "
         "dot-separated parts)";
}

std::string refusalAsEmpty(const std::string& value) { return value.empty() ? "needs a value" : ""; }

}  // namespace

CLI::Validator nonEmptyValue() { return checkWith(refusalAsEmpty); }

void addPlaceOptions(CLI::App& command, Invocation& invocation, const ScopeHelp& scopeHelp) {
  CLI::Option* browser = command.add_option("--browser", invocation.browserName, "the browser (default: all)")
                             ->type_name("NAME")
                             ->check(CLI::IsMember(browserNames()));
  // A flag's value, as in --system=false, would only read as the opposite of what it says.
  CLI::Option* user = command.add_flag("--user", invocation.userPlaces, scopeHelp.user)->disable_flag_override();
  CLI::Option* system =
      command.add_flag("--system", invocation.systemPlaces, scopeHelp.system)->disable_flag_override()->excludes(user);
  CLI::Option* home =
      command.add_option("--home", invocation.home, "take the per-user places under DIR instead of the home directory")
          ->type_name("DIR")
          ->check(nonEmptyValue())
          ->excludes(system);
  // A folder holds one kind of manifest, and it stands for the places --user, --system and --home choose.
  command
      .add_option("--manifest-dir", invocation.manifestDirectory,
                  "exactly this directory, for the one --browser given (for example the NativeMessagingHosts folder "
                  "of a Chromium --user-data-dir)")
      ->type_name("DIR")
      ->check(nonEmptyValue())
      ->needs(browser)
      ->excludes(user)
      ->excludes(system)
      ->excludes(home);
  command.add_option("--name", invocation.hostName, std::string("the host name (default: ") + kHostName + ")")
      ->type_name("NAME")
      ->check(checkWith(refusalAsHostName));
}

CLI::Option* addExtensionIdOption(CLI::App& command, Invocation& invocation, const std::string& description) {
  // One value each time it is given, so that "--extension-id ID --" ends there.
  return command.add_option("--extension-id", invocation.extensionIds, description)
      ->type_name("ID")
      ->allow_extra_args(false)
      ->check(checkWith(refusalAsExtensionId));
}

}  // namespace tessark::registration
