#include "capture/capture_url.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace tessark {
namespace {

// The bounds as doubles. 2^63 is exact; INT64_MAX itself is not representable and would round
// up to 2^63, so the upper test must be "at or above 2^63", not "above INT64_MAX".
constexpr double kTwoTo63 = 9223372036854775808.0;

std::string decimalText(std::int64_t value) {
  char buffer[24];  // "-9223372036854775808" is 20 characters
  // Cannot fail: the buffer holds every int64.
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Besides the unreserved characters we leave only "/", ":", "@", "?" and "," readable: they keep
// page addresses and file paths legible, RFC 3986 admits them in a query, and query readers
// take them as plain data inside a value. "," stays literal so the viewports list reads as a list;
// since entry texts never hold a ",", a reader may split before or after decoding alike.
// Every other sub-delim is escaped: "&" and "=" delimit items, "+" is read as a space by
// form decoders, ";" is an item separator to some older parsers, and escaping the rest
// ("!", "$", "'", "(", ")", "*") costs nothing while keeping the rule easy to check.
bool isLeftLiteral(unsigned char c) {
  return isUnreserved(c) || c == '/' || c == ':' || c == '@' || c == '?' || c == ',';
}

void appendItem(std::string& query, std::string_view name, std::string_view value) {
  if (!query.empty()) query += '&';
  query += name;
  query += '=';
  query += percentEncodeQueryValue(value);
}

std::string joinedViewports(const std::vector<CaptureViewport>& viewports) {
  std::string joined;
  for (const CaptureViewport& viewport : viewports) {
    if (!joined.empty()) joined += ',';
    joined += viewportEntryText(viewport);
  }
  return joined;
}

}  // namespace

std::int64_t truncateToInt64(double value) {
  if (std::isnan(value)) return 0;
  if (value >= kTwoTo63) return INT64_MAX;
  if (value < -kTwoTo63) return INT64_MIN;
  // In range now, so the conversion (which truncates toward zero) is well defined.
  return static_cast<std::int64_t>(value);
}

std::int64_t ViewportSize::truncated() const { return integer_ ? *integer_ : truncateToInt64(floating_); }

std::string percentEncodeQueryValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(value.size());
  for (char raw : value) {
    const auto c = static_cast<unsigned char>(raw);
    if (isLeftLiteral(c)) {
      encoded += raw;
      continue;
    }
    encoded += '%';
    encoded += kHex[c >> 4];
    encoded += kHex[c & 0x0F];
  }
  return encoded;
}

std::string viewportEntryText(const CaptureViewport& viewport) {
  std::string text;
  text.reserve(viewport.name.size() + 16);
  // One pass does both replacements in their required order: a space made from a "," is never
  // an "x", so nothing the first replacement writes is touched by the second.
  for (char c : viewport.name) {
    if (c == ',') {
      text += ' ';
    } else if (c == 'x') {
      text += "\xC3\x97";  // U+00D7 MULTIPLICATION SIGN
    } else {
      text += c;
    }
  }
  text += 'x';
  text += decimalText(viewport.width.truncated());
  text += 'x';
  text += decimalText(viewport.height.truncated());
  return text;
}

std::optional<std::string> buildCaptureURL(const CaptureFields& fields) {
  std::string query;
  appendItem(query, "url", fields.url);
  if (fields.title && !fields.title->empty()) appendItem(query, "title", *fields.title);
  if (fields.fullPage) appendItem(query, "fullPage", "1");
  // "> 0" is false for NaN and -inf, so those drop the item; +inf saturates like any huge value.
  if (fields.scrollY && *fields.scrollY > 0) {
    appendItem(query, "scrollY", decimalText(truncateToInt64(*fields.scrollY)));
  }
  if (fields.viewports) {
    std::string joined = joinedViewports(*fields.viewports);
    if (!joined.empty()) appendItem(query, "viewports", joined);
  }
  if (fields.htmlFile) appendItem(query, "htmlFile", *fields.htmlFile);
  return "tessark://capture?" + std::move(query);
}

}  // namespace tessark
