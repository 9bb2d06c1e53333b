#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessark {

// A viewport's width or height as the request gave it: an integer literal that fits 64 bits keeps
// its exact value, anything else is a double. Through a double alone, sizes beyond 2^53 would lose
// their last digits.
class ViewportSize {
public:
  ViewportSize(int value) : integer_(value) {}
  ViewportSize(std::int64_t value) : integer_(value) {}
  ViewportSize(double value) : floating_(value) {}

  // Truncated toward zero to a signed 64-bit integer, saturating as truncateToInt64 does.
  std::int64_t truncated() const;

  bool isInteger() const { return integer_.has_value(); }
  std::int64_t integer() const { return integer_.value_or(0); }
  double floating() const { return floating_; }

private:
  std::optional<std::int64_t> integer_;
  double floating_ = 0;
};

// One usable viewport preset of a capture request.
struct CaptureViewport {
  std::string name;
  ViewportSize width = 0;
  ViewportSize height = 0;
};

// What a capture URL carries; filled from the request by handleCapture.
struct CaptureFields {
  std::string url;  // never empty
  std::optional<std::string> title;
  bool fullPage = false;
  std::optional<double> scrollY;
  std::optional<std::vector<CaptureViewport>> viewports;
  std::optional<std::string> htmlFile;  // path of the staged DOM file
};

// Composes tessark://capture?url=...&title=...&fullPage=1&scrollY=...&viewports=...&htmlFile=...
// with the items in that fixed order, each left out when it has nothing to say: an empty title,
// a false fullPage, a scrollY that is not > 0 (NaN and -inf included), an absent or empty
// viewports list. A scrollY that does not fit an int64 (+inf too) is written saturated, as
// truncateToInt64 gives it. Plain ASCII.
// Absent when no URL can be composed (our composer always can; callers still handle it).
std::optional<std::string> buildCaptureURL(const CaptureFields& fields);

// "name" with "," made a space and "x" made "×", then "x<width>x<height>", the sizes truncated
// toward zero to 64-bit integers (exact for integers that fit). The name then holds no "," and no lowercase "x", so a reader can split
// a joined list at "," and each entry at "x" into exactly name, width and height.
std::string viewportEntryText(const CaptureViewport& viewport);

// RFC 3986 query-component encoding of one item value: uppercase hex, space as %20, "&", "=",
// "+" and "#" always encoded, so splitting at "&" and at the first "=" recovers every value.
// Only the unreserved characters and "/", ":", "@", "?", "," are left as they are; every other
// byte, each byte of a non-ASCII character included, becomes %HH. The result is plain ASCII.
std::string percentEncodeQueryValue(std::string_view value);

// Truncation toward zero to a signed 64-bit integer, saturating at the range's ends (NaN is 0),
// so a value JSON can carry but an integer can't hold never writes an out-of-range number.
// 2^63 and above (+inf included) give INT64_MAX; below -2^63 (-inf included) give INT64_MIN.
// The range is checked before converting, since converting an out-of-range double is undefined.
std::int64_t truncateToInt64(double value);

}  // namespace tessark
