#pragma once

// The property every capture URL must have, shared by the fuzz targets that produce one: plain
// ASCII, and splitting the query at "&", each item at its first "=", then percent-decoding,
// gives back exactly the expected items in order.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "capture/capture_url.h"

namespace tessark::fuzz {

using QueryItems = std::vector<std::pair<std::string, std::string>>;

inline std::string decimal(double value) {
  // Written apart from the product's own truncation on purpose.
  if (std::isnan(value)) return "0";
  if (value >= 9223372036854775808.0) return "9223372036854775807";
  if (value < -9223372036854775808.0) return "-9223372036854775808";
  return std::to_string(static_cast<long long>(value));
}

inline QueryItems expectedItems(const CaptureFields& fields) {
  QueryItems items{{"url", fields.url}};
  if (fields.title && !fields.title->empty()) items.emplace_back("title", *fields.title);
  if (fields.fullPage) items.emplace_back("fullPage", "1");
  if (fields.scrollY && *fields.scrollY > 0) items.emplace_back("scrollY", decimal(*fields.scrollY));
  if (fields.viewports && !fields.viewports->empty()) {
    std::string joined;
    for (const auto& viewport : *fields.viewports) {
      if (!joined.empty()) joined += ',';
      for (char c : viewport.name) {
        if (c == ',') joined += ' ';
        else if (c == 'x') joined += "\xC3\x97";
        else joined += c;
      }
      joined += "x" + decimal(viewport.width) + "x" + decimal(viewport.height);
    }
    items.emplace_back("viewports", joined);
  }
  if (fields.htmlFile) items.emplace_back("htmlFile", *fields.htmlFile);
  return items;
}

inline std::optional<std::string> percentDecode(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;  // lowercase hex is not what we write
    };
    const int high = hex(text[i + 1]);
    const int low = hex(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

inline std::optional<QueryItems> splitCaptureUrl(const std::string& url) {
  const std::string prefix = "tessark://capture?";
  if (url.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  for (char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) return std::nullopt;  // plain, printable ASCII
  }
  QueryItems items;
  std::size_t start = prefix.size();
  for (;;) {
    const std::size_t end = std::min(url.find('&', start), url.size());
    const std::string item = url.substr(start, end - start);
    const std::size_t equals = item.find('=');
    if (equals == std::string::npos) return std::nullopt;
    auto name = percentDecode(item.substr(0, equals));
    auto value = percentDecode(item.substr(equals + 1));
    if (!name || !value) return std::nullopt;
    items.emplace_back(*name, *value);
    if (end == url.size()) return items;
    start = end + 1;
  }
}

inline bool hasCaptureUrlProperty(const std::string& url, const CaptureFields& fields) {
  const auto items = splitCaptureUrl(url);
  return items && *items == expectedItems(fields);
}

}  // namespace tessark::fuzz
