#pragma once

// Reads a capture URL back the way the screenshot application is expected to: the query split
// at "&", each item at its first "=", both halves percent-decoded. Strict: "%" must start an
// uppercase %HH, and "+" stays a "+". Header-only, so the fuzz targets use it too.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessark::test {

using QueryItems = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view kCaptureUrlPrefix = "tessark://capture?";

inline int upperHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;  // lowercase hex is not what we write
}

inline std::optional<std::string> percentDecode(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = upperHexDigit(text[i + 1]);
    const int low = upperHexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

inline bool isPlainAsciiUrlText(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) return false;
  }
  return true;
}

// The decoded items of a capture URL, in order; absent when it is not one.
inline std::optional<QueryItems> decodeCaptureQuery(std::string_view url) {
  if (url.substr(0, kCaptureUrlPrefix.size()) != kCaptureUrlPrefix) return std::nullopt;
  std::string_view query = url.substr(kCaptureUrlPrefix.size());
  QueryItems items;
  while (true) {
    const std::size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    auto name = percentDecode(item.substr(0, eq));
    auto value = percentDecode(item.substr(eq + 1));
    if (!name || !value) return std::nullopt;
    items.emplace_back(std::move(*name), std::move(*value));
    if (amp == std::string_view::npos) return items;
    query.remove_prefix(amp + 1);
  }
}

}  // namespace tessark::test
