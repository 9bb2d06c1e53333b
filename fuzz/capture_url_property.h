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
#include "tests/support/capture_url_reader.h"

namespace tessark::fuzz {

using test::QueryItems;

inline std::string decimal(double value) {
  // Written apart from the product's own truncation on purpose.
  if (std::isnan(value)) return "0";
  if (value >= 9223372036854775808.0) return "9223372036854775807";
  if (value < -9223372036854775808.0) return "-9223372036854775808";
  return std::to_string(static_cast<long long>(value));
}

inline std::string decimal(const ViewportSize& size) {
  return size.isInteger() ? std::to_string(size.integer()) : decimal(size.floating());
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

inline std::optional<QueryItems> splitCaptureUrl(const std::string& url) {
  if (!test::isPlainAsciiUrlText(url)) return std::nullopt;
  return test::decodeCaptureQuery(url);
}

inline bool hasCaptureUrlProperty(const std::string& url, const CaptureFields& fields) {
  const auto items = splitCaptureUrl(url);
  return items && *items == expectedItems(fields);
}

}  // namespace tessark::fuzz
