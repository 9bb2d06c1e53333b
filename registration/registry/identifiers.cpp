/*
 * Checks the spelling of extension ids and host names, and converts between Chromium ids and the
 * origins that manifests list. An id's family is told from its form alone, with no lookup of
 * whether such an extension exists. The checks work on views and change nothing.
 */
#include "registration/registry/identifiers.h"

#include <algorithm>

namespace tessark::registration {

namespace {

constexpr std::string_view kChromiumOriginPrefix = "chrome-extension://";

bool isAsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isGuid(std::string_view id) {
  // {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}
  constexpr std::string_view kShape = "{........-....-....-....-............}";
  if (id.size() != kShape.size()) return false;
  for (std::size_t index = 0; index < id.size(); ++index) {
    // A dot in the shape stands for one hex digit of either case; braces and hyphens must match
    // exactly.
    const bool fits = kShape[index] == '.' ? isHexDigit(id[index]) : id[index] == kShape[index];
    if (!fits) return false;
  }
  return true;
}

bool isFirefoxIdCharacter(char c) { return isAsciiLetterOrDigit(c) || c == '-' || c == '.' || c == '_'; }

// The part before the @ may be empty, so "@addon" passes, while "addon@" does not. A second @
// lands in the domain, where it is not an accepted character.
bool isEmailLike(std::string_view id) {
  const std::size_t at = id.find('@');
  if (at == std::string_view::npos) return false;
  const std::string_view name = id.substr(0, at);
  const std::string_view domain = id.substr(at + 1);
  return !domain.empty() && std::all_of(name.begin(), name.end(), isFirefoxIdCharacter) &&
         std::all_of(domain.begin(), domain.end(), isFirefoxIdCharacter);
}

bool isHostNamePart(std::string_view part) {
  return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

bool isChromiumExtensionId(std::string_view id) {
  return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) { return c >= 'a' && c <= 'p'; });
}

bool isFirefoxExtensionId(std::string_view id) { return isGuid(id) || isEmailLike(id); }

// The order of the tests does not matter: a Chromium id is 32 letters from a to p, and both
// Firefox forms need a brace or an @.
std::optional<BrowserFamily> familyOfExtensionId(std::string_view id) {
  if (isChromiumExtensionId(id)) return BrowserFamily::Chromium;
  if (isFirefoxExtensionId(id)) return BrowserFamily::Firefox;
  return std::nullopt;
}

std::string chromiumOrigin(std::string_view id) {
  std::string origin(kChromiumOriginPrefix);
  origin.append(id);
  origin.push_back('/');
  return origin;
}

std::optional<std::string_view> extensionIdOfOrigin(std::string_view origin) {
  if (!origin.starts_with(kChromiumOriginPrefix)) return std::nullopt;
  origin.remove_prefix(kChromiumOriginPrefix.size());
  const std::size_t slash = origin.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view id = origin.substr(0, slash);
  const std::string_view path = origin.substr(slash);
  if (!isChromiumExtensionId(id) || (path != "/" && path != "/*")) return std::nullopt;
  return id;
}

bool isValidHostName(std::string_view name) {
  for (;;) {
    const std::size_t dot = name.find('.');
    // At the last part dot is npos, so substr takes all that remains. Empty parts fail, which
    // rules out "", ".a", "a." and "a..b", as do capitals and hyphens.
    if (!isHostNamePart(name.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    name.remove_prefix(dot + 1);
  }
}

}  // namespace tessark::registration
