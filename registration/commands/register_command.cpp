/*
 * Writes native-messaging host manifests for the selected browsers in two passes. The host program
 * is settled first; then runRegister builds and measures every manifest in memory, and only after
 * that are they written one by one, so a usage error is found before any file is touched. A
 * manifest that was written may be repeated in a second folder, and that step has no effect on the
 * exit status. Errors go to err, while what was registered, skipped or left alone goes to out.
 */
#include "registration/commands/commands.h"

#include <CLI/CLI.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include "common/result.h"
#include "common/file_paths.h"
#include "common/json_reader.h"
#include "registration/commands/command_options.h"
#include "registration/commands/manifest_places.h"
#include "registration/registry/host_manifest.h"
#include "registration/registry/host_program_rule.h"
#include "registration/registry/manifest_files.h"
#include "registration/registry/vanishing_paths.h"

namespace tessark::registration {

namespace {

// The program the manifest will name: checked now, because a browser only says "not found".
Result<std::string> hostProgram(const Invocation& invocation, const ToolEnvironment& environment) {
  // An empty path means --host-path was not given, and the default is then built from the folder
  // this command runs from.
  std::string path = invocation.hostPath;
  if (path.empty()) {
    if (!environment.self) return Error{"cannot tell where this command is installed; pass --host-path"};
    path = joinPath(splitPath(*environment.self).folder, kNativeHostProgramName);
    // A path given with --host-path is the user's choice; one derived from where this command
    // runs may be a copy that is gone tomorrow.
    if (const std::optional<Error> vanishes = whyProgramPathVanishes(path, currentOperatingSystem())) {
      return Error{"the host program beside this command, " + path + ", " + vanishes->text +
                   "; move Tessark.app to /Applications, open it from there once and register again, or pass "
                   "--host-path"};
    }
  }
  // Rewritten before the checks below, so that the name judged, the file tested and the path put
  // in the manifest are one string. unregister passes --only-host-path through the same function,
  // which is what makes the two comparable.
  path = programPathAsRegistered(path);
  const std::string_view fileName = baseName(path);
  if (!isOurProgramName(fileName)) {
    return Error{path + " is not TessarkNativeHost or TessarkExtension; only manifests for those can be removed again"};
  }
  // This depends on the operating system as well as the name, so a program that passed the name
  // check can still be refused here.
  if (std::optional<Error> refusal = refusalAsHost(fileName, currentOperatingSystem())) return *refusal;
  struct stat info {};
  // stat follows links, so a link to a regular file passes. The regular-file test is needed beside
  // access, because a folder one may enter also grants X_OK.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(path.c_str(), X_OK) != 0) {
    return Error{"no executable host program at " + path + "; pass --host-path"};
  }
  return path;
}

std::string_view idKind(BrowserFamily family) {
  return family == BrowserFamily::Firefox ? "a Firefox add-on id" : "a Chromium-family extension id";
}

// The object is kept beside its text because the browser's own folder gets the text as it is,
// while the alternative folder may need the object to merge with a manifest already there.
struct ManifestToWrite {
  Browser browser;
  JsonObject manifest;
  std::optional<std::string> text;  // absent when the registration makes no JSON
};

// Writes one browser's manifest and says where; false when it could not.
bool registerBrowser(const ManifestToWrite& manifest, const std::string& directory, const Invocation& invocation,
                     bool asRoot, std::ostream& out, std::ostream& err) {
  const Browser browser = manifest.browser;
  const std::string fileName = manifestFileName(invocation.hostName);
  const std::optional<std::string>& text = manifest.text;
  // A missing text becomes an ordinary error, so this browser fails alone and the loop in
  // runRegister goes on to the next.
  const std::optional<Error> error =
      text ? writeManifestFile(directory, fileName, *text, asRoot) : Error{"the manifest is not JSON"};
  if (error) {
    err << kToolName << ": " << displayName(browser) << ": " << error->text << "\n";
    return false;
  }
  out << "Registered " << invocation.hostName << " for " << displayName(browser) << ": "
      << joinPath(directory, fileName) << "\n";
  return true;
}

// The same registration in the folder the browser may read instead of its own (Chrome's, for
// Brave on macOS), without taking anything from a registration of the browser that owns it: an
// absent manifest is written, one of ours naming the same program gets these origins added, and
// anything else is left as it is and named. Never a failure: the browser's own folder has it.
void registerInAlternativeFolder(const ManifestToWrite& manifest, const JsonObject& ours, const std::string& directory,
                                 const Invocation& invocation, bool asRoot, std::ostream& out) {
  const std::string fileName = manifestFileName(invocation.hostName);
  const std::string path = joinPath(directory, fileName);
  const ManifestFile existing = readManifestFile(path, asRoot);
  // Stays empty when the file could not be read, is not a JSON object, or cannot be merged by
  // manifestForBoth; no text is then made and nothing is written.
  std::optional<JsonObject> toWrite;
  if (existing.status == ManifestFileStatus::Absent) {
    toWrite = ours;
  } else if (existing.status == ManifestFileStatus::Read) {
    const std::optional<JsonValue> parsed = parseJson(existing.text);
    if (parsed && parsed->object() != nullptr) toWrite = manifestForBoth(*parsed->object(), ours, invocation.hostName);
  }
  const std::optional<std::string> text = toWrite ? manifestText(*toWrite) : std::nullopt;
  const std::optional<Error> error =
      text ? writeManifestFile(directory, fileName, *text, asRoot)
           : Error{"it is not a manifest of ours naming the same program, so it is left as it is"};
  if (error) {
    out << "Not registered for " << displayName(manifest.browser) << " in " << path
        << ", which some of its releases read instead: " << error->text << "\n";
    return;
  }
  out << "Registered " << invocation.hostName << " for " << displayName(manifest.browser) << " also in " << path
      << ", which some of its releases read instead\n";
}

void declareOptions(CLI::App& command, Invocation& invocation) {
  addPlaceOptions(command, invocation, {"the per-user places (the default)", "the system-wide places (needs root)"});
  addExtensionIdOption(command, invocation,
                       "an extension the host answers; repeat for several (at least one is needed). Chromium-family "
                       "ids are 32 letters a-p; Firefox add-on ids are name@domain or {GUID}")
      ->required();
  // An empty value has to be refused here, because hostProgram would take it as the option not
  // being given and fall back to the default.
  command
      .add_option("--host-path", invocation.hostPath,
                  "the host program (default: the TessarkNativeHost installed beside this command)")
      ->type_name("PATH")
      ->check(nonEmptyValue());
}

int runRegister(const Invocation& invocation, const ToolEnvironment& environment, std::ostream& out,
                std::ostream& err) {
  const Result<std::string> program = hostProgram(invocation, environment);
  if (!program) {
    err << kToolName << ": " << program.error().text << "\n";
    return 1;
  }
  const HostRegistration registration{invocation.hostName, *program, invocation.extensionIds};
  const UserDirectories user = userDirectories(invocation, environment);
  // Every manifest is made before any is written, so that ids too large for one write none.
  std::vector<ManifestToWrite> manifests;
  for (Browser browser : selectedBrowsers(invocation)) {
    // Ids of both kinds arrive in one list. With only a Firefox id and no --browser,
    // Chromium-family browsers are skipped and Firefox still gets its manifest; with --browser
    // naming a Chromium-family browser, the same id is a usage error.
    if (extensionIdsFor(familyOf(browser), registration).empty()) {
      if (invocation.browser()) {
        err << kToolName << ": " << displayName(browser) << " needs " << idKind(familyOf(browser))
            << " (--extension-id)\n";
        return 2;
      }
      out << "Skipped " << displayName(browser) << ": it needs " << idKind(familyOf(browser)) << " (--extension-id)\n";
      continue;
    }
    JsonObject manifest = manifestFor(familyOf(browser), registration);
    // The text is made before the next line moves the object away.
    std::optional<std::string> manifestJson = manifestText(manifest);
    manifests.push_back({browser, std::move(manifest), std::move(manifestJson)});
    // Read back from the vector because manifestJson has been moved from; the reference holds only
    // until the next push_back. A text that could not be made passes the size check and fails
    // later in registerBrowser, with status 1.
    const std::optional<std::string>& text = manifests.back().text;
    // unregister and doctor take a larger file for something other than a manifest.
    if (text && text->size() > kMaxManifestBytes) {
      err << kToolName << ": " << displayName(browser) << ": the manifest would be " << text->size()
          << " bytes, more than the " << kMaxManifestBytes
          << " that unregister and doctor read; give fewer or shorter extension ids. Nothing was written.\n";
      return 2;
    }
  }
  int status = 0;
  bool wroteAny = false;
  for (const ManifestToWrite& manifest : manifests) {
    // Only the first directory is written, and unregister takes the same front(), so it looks
    // where this put the file. The list must not be empty.
    const std::string directory = directoriesFor(invocation, manifest.browser, user).front();
    if (!registerBrowser(manifest, directory, invocation, environment.runningAsRoot, out, err)) {
      // The failure is remembered while the remaining browsers are still tried; the alternative
      // folder is passed over, since it only supplements a manifest in the browser's own folder.
      status = 1;
      continue;
    }
    wroteAny = true;
    if (const std::optional<std::string> alternative =
            alternativeDirectoryFor(invocation, manifest.browser, user, currentOperatingSystem())) {
      registerInAlternativeFolder(manifest, manifest.manifest, *alternative, invocation, environment.runningAsRoot,
                                  out);
    }
  }
  // When every browser was skipped, the loop above never ran and status is still 0; wroteAny turns
  // that into 1. With two manifests of which one failed, the result is 1 as well.
  return wroteAny ? status : 1;
}

}  // namespace

// The 1 MiB in the help is typed by hand while runRegister compares with kMaxManifestBytes, so a
// change of that limit has to be repeated here.
const CommandRow kRegisterCommand{
    "register", "write the host manifest for the chosen browsers",
    "Writes the host manifest for each chosen browser, naming the host program and the extensions it answers.\n\n"
    "Exit status:\n"
    "  0  every manifest asked for is written (browsers without an id of their kind are skipped and named)\n"
    "  1  a manifest could not be written, or the host program is unusable\n"
    "  2  a usage error, --browser names a browser for which no id of its kind was given, or the ids\n"
    "     would make a manifest larger than unregister and doctor read (1 MiB); nothing is written then",
    declareOptions, runRegister};

}  // namespace tessark::registration
