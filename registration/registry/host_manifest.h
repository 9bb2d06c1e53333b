#pragma once

// The host manifest: the JSON file a browser reads to learn which program answers a host name
// and which extensions may start it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_value.h"
#include "registration/registry/browsers.h"

namespace tessark::registration {

inline constexpr char kHostName[] = "com.zentravik.tessark";
inline constexpr char kHostDescription[] = "Tessark: hands pages to the Tessark screenshot application";

// The programs a manifest of ours may name; unregistering removes nothing that names another.
inline constexpr char kNativeHostProgramName[] = "TessarkNativeHost";
inline constexpr char kExtensionProgramName[] = "TessarkExtension";

// Whether `name`, a file name without its folder, is one of those programs. Every such check in
// the tool asks here, so that what register writes, unregister removes and root runs agree.
bool isOurProgramName(std::string_view name);

// `path` as register names it in a manifest: absolute from the current folder, with "." and ".."
// taken out by their spelling alone, no link resolved (what the manifest names is what was given).
std::string programPathAsRegistered(const std::string& path);

struct HostRegistration {
  std::string hostName = kHostName;
  std::string hostPath;                   // absolute
  std::vector<std::string> extensionIds;  // of either family; each manifest takes its own
};

// "<host name>.json", the only file name browsers look for.
std::string manifestFileName(std::string_view hostName);

// The ids of `registration` that `family`'s manifests take.
std::vector<std::string> extensionIdsFor(BrowserFamily family, const HostRegistration& registration);

// The manifest for `family`. Firefox rejects a manifest with properties it does not know, so
// each family gets only its own list of extensions.
JsonObject manifestFor(BrowserFamily family, const HostRegistration& registration);

// The manifest's text as written to disk: compact JSON and a final newline.
std::optional<std::string> manifestText(const JsonObject& manifest);

// Whether a manifest is one that registering `hostName` wrote: its "name" is that name and its
// "path" is absolute and names one of our programs.
bool isOurManifest(const JsonObject& manifest, std::string_view hostName);

// A Chromium-family manifest that lets in the extensions of both `existing` and `ours`, for a
// folder two browsers read (Chrome's, which some Brave releases read on macOS): `ours` with
// `existing`'s origins added. Absent when `existing` is not one of ours naming the same program,
// which is then left as it is.
std::optional<JsonObject> manifestForBoth(const JsonObject& existing, const JsonObject& ours,
                                          std::string_view hostName);

// The text of a member, or empty when it is absent or not text.
std::string_view textMember(const JsonObject& object, std::string_view key);

}  // namespace tessark::registration
