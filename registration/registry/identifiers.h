#pragma once

// The forms of the names a host manifest carries: the host's own name and the ids of the
// extensions it lets in.

#include <optional>
#include <string>
#include <string_view>

#include "registration/registry/browsers.h"

namespace tessark::registration {

// A Chromium-family extension id: 32 letters from a to p (the first 128 bits of the SHA-256 of
// the extension's public key, one letter per hex digit).
bool isChromiumExtensionId(std::string_view id);

// A Firefox add-on id as Firefox accepts it in allowed_extensions: "name@domain" of letters,
// digits, '-', '.' and '_' (the name may be empty, as in "@addon"), or a "{GUID}"; any case.
bool isFirefoxExtensionId(std::string_view id);

// The family whose manifests take `id`; absent when it is of neither form. The two forms never
// overlap, so an id needs no family named beside it.
std::optional<BrowserFamily> familyOfExtensionId(std::string_view id);

// "chrome-extension://<id>/", the origin Chromium-family browsers match against allowed_origins.
std::string chromiumOrigin(std::string_view id);

// The id in an allowed_origins entry that lets that extension in: "chrome-extension://<id>/",
// or the same followed by "*". Absent for anything else, which matches no extension reliably.
std::optional<std::string_view> extensionIdOfOrigin(std::string_view origin);

// A host name both families accept: dot-separated parts of lowercase letters, digits and '_'.
bool isValidHostName(std::string_view name);

}  // namespace tessark::registration
