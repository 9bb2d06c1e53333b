/*
 * Judges a browser's native messaging manifest and turns each observation into a finding with a
 * command that addresses it. `inspectManifestFile` first turns the file's read result into a JSON
 * object, or explains why it cannot. `inspectManifest` then runs the identity, path and
 * allowed-extension checks on that object, all appending to one list, so a single manifest can
 * show several problems at once. `probeArguments` reads the same allowed list to build the
 * arguments for starting the host, so the reported ids and the probed id come from the same
 * parsing.
 */
#include "registration/doctor/manifest_checks.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/json_reader.h"
#include "registration/doctor/report.h"
#include "registration/registry/host_manifest.h"
#include "registration/registry/identifiers.h"

namespace tessark::registration {

namespace {

// Firefox validates manifests against a schema that allows only these properties.
constexpr std::array<std::string_view, 5> kFirefoxManifestProperties{"name", "description", "path", "type",
                                                                     "allowed_extensions"};

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string run(const std::string& command) { return "run: " + command; }

std::string_view allowedListKey(BrowserFamily family) {
  return family == BrowserFamily::Chromium ? "allowed_origins" : "allowed_extensions";
}

// The checks are independent and none returns early, so a wrong name does not hide a wrong type.
// The description is required for Chromium only, and the check for unknown properties applies to
// Firefox only.
void inspectIdentity(BrowserFamily family, const JsonObject& manifest, const std::string& hostName,
                     const std::string& command, std::vector<Finding>& findings) {
  const std::string_view name = textMember(manifest, "name");
  if (name != hostName) {
    findings.push_back(Finding::problem(
        "its \"name\" is " + quoted(name) + ", not " + quoted(hostName) + ", so browsers ignore it", run(command)));
  }
  if (family == BrowserFamily::Chromium && textMember(manifest, "description").empty()) {
    findings.push_back(
        Finding::problem("it has no \"description\", without which Chromium-family browsers ignore it", run(command)));
  }
  if (textMember(manifest, "type") != "stdio") {
    findings.push_back(Finding::problem("its \"type\" is not \"stdio\"", run(command)));
  }
  if (family == BrowserFamily::Firefox) {
    for (const JsonMember& member : manifest.members()) {
      // Gives one finding per unknown property. A Firefox manifest that also carries
      // "allowed_origins" is reported here, since that key is not among the five permitted.
      if (std::find(kFirefoxManifestProperties.begin(), kFirefoxManifestProperties.end(), member.key.view()) ==
          kFirefoxManifestProperties.end()) {
        findings.push_back(
            Finding::problem("Firefox refuses it for the property " + quoted(member.key.view()), run(command)));
      }
    }
  }
}

// Looks only at the form of the path; whether a program exists there is not tested. Both fixes ask
// for the host path, because registering again without one would not name the program to use.
void inspectPathForm(const JsonObject& manifest, const std::string& command, std::vector<Finding>& findings) {
  const std::string_view path = textMember(manifest, "path");
  if (path.empty()) {
    findings.push_back(Finding::problem("it names no host program (\"path\")", registerWithHostPath(command)));
  } else if (!path.starts_with('/')) {
    findings.push_back(Finding::problem("its \"path\" " + quoted(path) + " is relative; browsers need an absolute path",
                                        registerWithHostPath(command)));
  }
}

// The ids the manifest lets in, with a problem for every entry that lets nobody in.
std::vector<std::string> allowedIds(BrowserFamily family, const JsonObject& manifest, std::vector<Finding>& findings,
                                    const std::string& fix) {
  const std::string_view key = allowedListKey(family);
  std::vector<std::string> ids;
  const JsonValue* list = manifest.find(key);
  // A missing list and one that is not an array both return no ids and add no finding here;
  // `inspectAllowed` reports the empty result.
  if (list == nullptr || !list->isArray()) return ids;
  for (const JsonValue& entry : *list->array()) {
    // An entry that is not a string is judged as empty text, so it passes through the same test as
    // the others instead of being skipped.
    const std::string_view text = entry.string() != nullptr ? entry.string()->view() : std::string_view();
    std::optional<std::string_view> id;
    // For Chromium the bare id is taken out of the origin, while a Firefox entry is the id itself.
    // Callers therefore compare and pass on ids, not origins; only the finding shows the entry as
    // written.
    if (family == BrowserFamily::Chromium) id = extensionIdOfOrigin(text);
    else if (isFirefoxExtensionId(text)) id = text;
    if (id) {
      ids.emplace_back(*id);
      findings.push_back(Finding::ok("allows " + std::string(text)));
    } else {
      findings.push_back(Finding::problem(
          std::string(key) + " entry " + quoted(text) + " lets no extension in (expected " +
              (family == BrowserFamily::Chromium ? "chrome-extension://<32 letters a-p>/" : "name@domain or {GUID}") +
              ")",
          fix));
    }
  }
  return ids;
}

void inspectAllowed(BrowserFamily family, const JsonObject& manifest, const std::vector<std::string>& expectedIds,
                    const std::string& command, std::vector<Finding>& findings) {
  const std::string_view key = allowedListKey(family);
  const std::string fix = run(command);
  const std::vector<std::string> ids = allowedIds(family, manifest, findings, fix);
  // Comes on top of the problems for single entries: a list with one unusable entry gives two
  // findings, one for the entry and one for the whole list.
  if (ids.empty()) {
    findings.push_back(Finding::problem("it lets no extension in (no usable \"" + std::string(key) + "\")", fix));
  }
  for (const std::string& expected : expectedIds) {
    // `expectedIds` may mix ids of both families; those of the other family are skipped, as this
    // manifest could never list them.
    if (familyOfExtensionId(expected) != family) continue;
    if (std::find(ids.begin(), ids.end(), expected) == ids.end()) {
      findings.push_back(Finding::problem("it does not let " + expected + " in", fix));
    }
  }
}

}  // namespace

// The text in angle brackets is a placeholder for the user to fill in, so this fix cannot be run
// as printed.
std::string registerWithHostPath(const std::string& registerCommand) {
  return run(registerCommand + " --host-path <absolute path of the installed host program>");
}

Finding noManifestFinding(const std::vector<std::string>& lookedAt, const std::string& registerCommand) {
  return Finding::problem("no manifest: looked for " + listed(lookedAt, "or"), run(registerCommand));
}

std::optional<JsonObject> inspectManifestFile(const ManifestFile& file, const std::string& registerCommand,
                                              const std::string& checkAsUserCommand, std::vector<Finding>& findings) {
  // A refused file is unjudged rather than wrong, so it is reported as not checked, and the fix is
  // the command that checks it as the user instead of a new registration.
  if (file.status == ManifestFileStatus::Refused) {
    findings.push_back(Finding::notChecked("the manifest was not read: " + file.detail, checkAsUserCommand));
    return std::nullopt;
  }
  if (file.status != ManifestFileStatus::Read) {
    findings.push_back(
        Finding::problem("the manifest cannot be read as a file" + (file.detail.empty() ? "" : ": " + file.detail),
                         run(registerCommand)));
    return std::nullopt;
  }
  std::optional<JsonValue> parsed = parseJson(file.text);
  // Text that does not parse and valid JSON of another kind, such as [], end in the same finding.
  if (!parsed || !parsed->isObject()) {
    findings.push_back(Finding::problem("the manifest is not a JSON object", run(registerCommand)));
    return std::nullopt;
  }
  findings.push_back(Finding::ok("the manifest parses"));
  // Moves the object out of the local parse result, which is not used again.
  return std::move(*parsed->object());
}

// The findings keep the order of the three calls. The list is never empty: either an allowed id
// adds an ok finding, or the lack of one adds a problem.
std::vector<Finding> inspectManifest(BrowserFamily family, const JsonObject& manifest, const std::string& hostName,
                                     const std::vector<std::string>& expectedIds, const std::string& registerCommand) {
  std::vector<Finding> findings;
  inspectIdentity(family, manifest, hostName, registerCommand, findings);
  inspectPathForm(manifest, registerCommand, findings);
  inspectAllowed(family, manifest, expectedIds, registerCommand, findings);
  return findings;
}

std::vector<std::string> probeArguments(BrowserFamily family, const std::string& manifestPath,
                                        const JsonObject& manifest) {
  // `allowedIds` reports as it parses, but those findings belong to `inspectManifest`. Here they
  // are dropped, which is why the fix passed in is empty.
  std::vector<Finding> ignored;
  const std::vector<std::string> ids = allowedIds(family, manifest, ignored, {});
  // When nobody is let in, the id is empty but the number of arguments stays the same: one for
  // Chromium, two for Firefox.
  const std::string id = ids.empty() ? std::string() : ids.front();
  if (family == BrowserFamily::Chromium) return {chromiumOrigin(id)};
  return {manifestPath, id};
}

}  // namespace tessark::registration
