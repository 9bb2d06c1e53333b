#pragma once

// What a browser's manifest says, judged as the browser would judge it. Pure: the manifest comes
// in as already read (see readManifestFile), and findings go out.

#include <optional>
#include <string>
#include <vector>

#include "common/json_value.h"
#include "registration/doctor/finding.h"
#include "registration/registry/browsers.h"
#include "registration/registry/manifest_files.h"

namespace tessark::registration {

// The fix for a manifest that names no usable program: register again, naming the program.
std::string registerWithHostPath(const std::string& registerCommand);

// "no manifest", naming every place the browser looked (`lookedAt`, in its order).
Finding noManifestFinding(const std::vector<std::string>& lookedAt, const std::string& registerCommand);

// The manifest as a JSON object, or absent with the finding that says why it is not one: it was
// refused (not checked, with `checkAsUserCommand`), could not be read, or does not parse.
std::optional<JsonObject> inspectManifestFile(const ManifestFile& file, const std::string& registerCommand,
                                              const std::string& checkAsUserCommand, std::vector<Finding>& findings);

// What the browser's manifest itself gets wrong, apart from its program: name, description,
// type, the form of "path" and the extensions it lets in. `expectedIds` are ids that must be
// among them. Fixes name `registerCommand`, the command that registers for this browser. The
// extensions let in are findings too, so the report shows which ones a browser will accept.
std::vector<Finding> inspectManifest(BrowserFamily family, const JsonObject& manifest, const std::string& hostName,
                                     const std::vector<std::string>& expectedIds, const std::string& registerCommand);

// The arguments a browser of `family` starts the manifest's host with: Chromium passes the
// caller's origin, Firefox the manifest's path and the add-on's id (the first one let in).
std::vector<std::string> probeArguments(BrowserFamily family, const std::string& manifestPath,
                                        const JsonObject& manifest);

}  // namespace tessark::registration
