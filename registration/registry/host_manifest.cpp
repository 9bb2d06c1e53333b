/*
 * Builds host manifests as JSON objects, turns them into text, and recognises and merges those
 * already present. manifestFor takes from a registration just the extension ids that fit one
 * family. isOurManifest decides whether an existing manifest counts as ours, and manifestForBoth
 * relies on it before combining two lists of origins.
 */
#include "registration/registry/host_manifest.h"

#include <algorithm>
#include <filesystem>

#include "common/file_paths.h"
#include "common/json_writer.h"
#include "registration/registry/identifiers.h"

namespace tessark::registration {

bool isOurProgramName(std::string_view name) { return name == kNativeHostProgramName || name == kExtensionProgramName; }

std::string programPathAsRegistered(const std::string& path) {
  // The error_code overload reports failure without throwing, and the path then comes back just as
  // it was given.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // From /opt/t, "../bin/./x" becomes /opt/bin/x.
  return error ? path : absolute.lexically_normal().string();
}

std::string manifestFileName(std::string_view hostName) { return std::string(hostName) + ".json"; }

std::vector<std::string> extensionIdsFor(BrowserFamily family, const HostRegistration& registration) {
  std::vector<std::string> ids;
  for (const std::string& id : registration.extensionIds) {
    // An id of neither family yields nullopt, which equals no family, so it is dropped without an
    // error.
    if (familyOfExtensionId(id) == family) ids.push_back(id);
  }
  return ids;
}

JsonObject manifestFor(BrowserFamily family, const HostRegistration& registration) {
  JsonObject manifest;
  manifest.set("name", registration.hostName);
  manifest.set("description", kHostDescription);
  manifest.set("path", registration.hostPath);
  manifest.set("type", "stdio");
  JsonArray allowed;
  for (const std::string& id : extensionIdsFor(family, registration)) {
    allowed.emplace_back(family == BrowserFamily::Chromium ? chromiumOrigin(id) : id);
  }
  manifest.set(family == BrowserFamily::Chromium ? "allowed_origins" : "allowed_extensions", std::move(allowed));
  return manifest;
}

std::optional<std::string> manifestText(const JsonObject& manifest) {
  std::optional<std::string> text = writeJson(JsonValue(manifest));
  if (text) text->push_back('\n');
  return text;
}

bool isOurManifest(const JsonObject& manifest, std::string_view hostName) {
  const std::string_view path = textMember(manifest, "path");
  // A missing or non-text path reads as empty and fails the leading slash test.
  return textMember(manifest, "name") == hostName && path.starts_with('/') && isOurProgramName(baseName(path));
}

std::optional<JsonObject> manifestForBoth(const JsonObject& existing, const JsonObject& ours,
                                          std::string_view hostName) {
  // The first test also ensures that the existing path is not empty, so two manifests that both
  // lack a path never pass as naming the same program.
  if (!isOurManifest(existing, hostName) || textMember(existing, "path") != textMember(ours, "path")) {
    return std::nullopt;
  }
  const JsonValue* existingOrigins = existing.find("allowed_origins");
  const JsonValue* ourOrigins = ours.find("allowed_origins");
  if (existingOrigins == nullptr || existingOrigins->array() == nullptr || ourOrigins == nullptr ||
      ourOrigins->array() == nullptr) {
    return std::nullopt;
  }
  JsonArray origins = *ourOrigins->array();
  // Checking against the growing list also drops repeats within the existing one: ours [A, B] with
  // existing [B, C, C] gives [A, B, C]. Entries that are not text are left out.
  for (const JsonValue& origin : *existingOrigins->array()) {
    if (origin.string() == nullptr) continue;
    const auto sameOrigin = [&origin](const JsonValue& taken) {
      return taken.string() != nullptr && taken.string()->view() == origin.string()->view();
    };
    if (std::none_of(origins.begin(), origins.end(), sameOrigin)) origins.push_back(origin);
  }
  // Starting from a copy of ours means that nothing but origins is carried over from the existing
  // manifest.
  JsonObject both = ours;
  both.set("allowed_origins", std::move(origins));
  return both;
}

// The view points into the object's own text, so it must not outlive the object or a change to
// that member.
std::string_view textMember(const JsonObject& object, std::string_view key) {
  const JsonValue* value = object.find(key);
  const JsonString* text = value != nullptr ? value->string() : nullptr;
  return text != nullptr ? text->view() : std::string_view();
}

}  // namespace tessark::registration
