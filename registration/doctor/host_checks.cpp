/*
 * Turns facts gathered elsewhere about a host program, its answer to the probe, a sandboxed
 * browser, the URL handler and the host log into findings worded for the report. The functions
 * keep no state and don't call one another, so the caller may use them in any order. Most test the
 * conditions that hide the others first and return at the first match, so the order of the tests
 * decides which message is shown. Values from the machine are put into the text, and advice goes
 * into the fix, where commands meant to be run are spelled out.
 */
#include "registration/doctor/host_checks.h"

#include "common/json_writer.h"
#include "registration/doctor/manifest_checks.h"
#include "registration/registry/vanishing_paths.h"
#include "registration/text/shell_words.h"

namespace tessark::registration {

namespace {

// The limit counts bytes: a text of 200 is kept whole, while one of 201 becomes its first 200 plus
// the dots, 203 in all.
std::string shortened(std::string text) {
  constexpr std::size_t kShown = 200;
  if (text.size() > kShown) text = text.substr(0, kShown) + "...";
  return text;
}

// Gives a fix for a host that started but sent no usable frame. With an empty path there is no log
// to name, so only the first half of the advice remains.
std::string runTheHostByHand(const std::string& hostLogPath) {
  return hostLogPath.empty() ? "run it by hand" : "run it by hand and look at " + hostLogPath;
}

}  // namespace

// The order of the tests matters. A program not looked at may still have `exists` and
// `executableFile` at their default of false, so testing those first would report it as missing.
Finding inspectProgram(const std::string& path, const ProgramFacts& facts, const std::string& registerCommand,
                       const std::string& checkAsUserCommand) {
  if (!facts.notLookedAt.empty()) {
    return Finding::notChecked("its host program was not looked at: " + facts.notLookedAt, checkAsUserCommand);
  }
  if (!facts.exists) {
    return Finding::problem("its host program " + path + " does not exist", registerWithHostPath(registerCommand));
  }
  // Reached only for a path that exists. Registering again is offered in either case; chmod is
  // added only when `modeMayBeChanged` allows it, and there the path goes through shellWord
  // because it becomes part of a command.
  if (!facts.executableFile) {
    const std::string registerFix = registerWithHostPath(registerCommand);
    return Finding::problem("its host program " + path + " is not an executable file",
                            facts.modeMayBeChanged
                                ? "make it executable (chmod 755 " + shellWord(path) + "), or " + registerFix
                                : registerFix);
  }
  return Finding::ok("host program " + path + " is there and executable");
}

std::optional<Finding> vanishingProgramFinding(const std::string& path, OperatingSystem system,
                                               const std::string& registerCommand) {
  // The error's text is appended straight after the path, so it has to read as the rest of that
  // sentence.
  const std::optional<Error> vanishes = whyProgramPathVanishes(path, system);
  if (!vanishes) return std::nullopt;
  return Finding::problem("its host program " + path + " " + vanishes->text,
                          "move Tessark.app to /Applications, open it from there once, and run: " + registerCommand);
}

// Every status but Answered returns from the switch, so the code after it may take it that a whole
// frame arrived, though not that the frame held JSON.
Finding probeFinding(const ProbeResult& probe, const std::chrono::milliseconds timeout,
                     const std::string& hostLogPath) {
  // A std::string, because the literals below could not be joined to a plain char array with +.
  const std::string request = kProbeRequest;
  switch (probe.status) {
    case ProbeStatus::CannotStart:
      return Finding::problem("the host program could not be run: " + probe.detail,
                              "check the program's first line (#!) and its libraries (ldd)");
    case ProbeStatus::NoReply:
      return Finding::problem("the host ended without a whole reply to " + request, runTheHostByHand(hostLogPath));
    case ProbeStatus::TimedOut:
      return Finding::problem(
          "the host did not reply to " + request + " within " + std::to_string(timeout.count()) + " ms",
          runTheHostByHand(hostLogPath));
    // `replyBytes` is the length the frame declared, so the size can be reported for a reply that
    // was refused.
    case ProbeStatus::ReplyTooLarge:
      return Finding::problem("the host's reply to " + request + " is " + std::to_string(probe.replyBytes) +
                                  " bytes; browsers drop replies over 1 MiB",
                              "shrink the viewports snapshot the application writes "
                              "(/tmp/com.zentravik.tessark-viewports.json)");
    case ProbeStatus::Answered: break;
  }
  // Each step may come to nothing: the reply was not JSON, was not an object, or had no "ok". The
  // null is carried along, so all of these end in the one problem at the bottom.
  const JsonObject* reply = probe.reply ? probe.reply->object() : nullptr;
  const JsonValue* answer = reply != nullptr ? reply->find("ok") : nullptr;
  // The last test reads the value and not just the pointer: {"ok": false} has a boolean there too,
  // and must not pass.
  if (answer != nullptr && answer->boolean() != nullptr && *answer->boolean()) {
    return Finding::ok("the host answered " + request + " with \"ok\": true");
  }
  // Shows what the host really said, cut short since a reply may be large. When there is no text
  // to show, the message says "no JSON".
  const std::optional<std::string> text = probe.reply ? writeJson(*probe.reply) : std::nullopt;
  return Finding::problem(
      "the host answered " + request + " with " + (text ? shortened(*text) : std::string("no JSON")),
      "make sure the manifest names TessarkNativeHost (or TessarkExtension for the extension's host)");
}

// What being sandboxed means for native messaging. Snap and Flatpak give each app folders of its
// own under the home and confine what it may run, and the browsers' support for reaching a host
// from there (through a desktop portal, or Flatpak's flatpak-spawn --host) varies by version and
// desktop, hence the "may".
Finding sandboxFinding(Browser browser, const SandboxedInstall& install) {
  const std::string name(displayName(browser));
  // This one flag picks the wording in every place below, so anything other than Snap is described
  // as a Flatpak.
  const bool snap = install.sandbox == Sandbox::Snap;
  return Finding::notChecked(
      name + " is installed as a " + (snap ? "Snap" : "Flatpak") + " (" + install.location + "). A browser in a " +
          (snap ? "Snap" : "Flatpak") + " sandbox may look for host manifests only in its own folders under " +
          install.confinedFolder + ", and cannot start a host outside its sandbox without a portal " +
          (snap ? "(recent Snap browsers may have one: the desktop's WebExtensions portal)"
                : "(a Flatpak browser may instead run flatpak-spawn --host, if it is allowed to)") +
          ", so it may never read the manifests checked here nor start the host they name",
      "send the extension's message from that " + name + " and see whether the host answers; or use a " + name +
          " installed from a distribution or vendor package, which reads the manifests checked here");
}

Finding schemeFinding(const SchemeHandler& handler) {
  const std::string scheme = std::string(kCaptureUrlScheme) + "://";
  switch (handler.status) {
    case SchemeHandlerStatus::Found:
      return Finding::ok(scheme + " URLs open with " + handler.application + " (" + handler.commandLine + ")");
    case SchemeHandlerStatus::NotFound:
      return Finding::problem("no application is registered for " + scheme + " URLs (x-scheme-handler/" +
                                  kCaptureUrlScheme + "), so captures the host hands off go nowhere",
                              "install the Tessark application, or make its .desktop file the handler: "
                              "xdg-mime default <its .desktop file> x-scheme-handler/tessark");
    // A problem even if a handler is registered, since the host needs the same library to open the
    // URL.
    case SchemeHandlerStatus::LookupUnavailable:
      return Finding::problem(
          "GIO (libgio-2.0.so.0) cannot be loaded, and the host opens " + scheme + " URLs through it",
          "install GLib's GIO library (Debian: apt-get install libglib2.0-0)");
    case SchemeHandlerStatus::NotChecked: break;
  }
  // Given as Ok and not as Verdict::NotChecked, because that verdict would keep a browser from
  // being counted ready.
  return Finding::ok(scheme + " handler: not checked on this system");
}

// Always Ok, as the place of the log is information and doesn't decide whether captures arrive.
// The reason is added only when the log is not the shared one.
Finding hostLogFinding(const host::HostLogLocation& location) {
  if (location.shared()) return Finding::ok("host log: " + location.path);
  if (location.path.empty()) {
    return Finding::ok("host log: nowhere, since " + location.whyNotShared + " and no home folder is known");
  }
  return Finding::ok("host log: " + location.path + ", since " + location.whyNotShared);
}

// Words both possible places instead of choosing one. An empty `privatePath` leaves only the
// general "in their own state folder", with no path to show.
Finding othersHostLogFinding(const std::string& user, const std::string& sharedPath, const std::string& privatePath) {
  const std::string otherwise = privatePath.empty() ? "in their own state folder"
                                                    : privatePath + " (or in $XDG_STATE_HOME/tessark, if they set it)";
  return Finding::ok("host log: the host of " + user + " writes " + sharedPath +
                     " when that file is theirs or missing, else " + otherwise + "; it is theirs to look at");
}

}  // namespace tessark::registration
