#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/capture_url.h"
#include "tests/support/capture_url_reader.h"

namespace tessark {
namespace {

using Items = test::QueryItems;
using test::decodeCaptureQuery;
using test::isPlainAsciiUrlText;
using test::percentDecode;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Falls back to an empty string when no URL is built, so the caller's comparison fails with its
// own label and the remaining cases still run.
std::string build(const CaptureFields& fields) {
  std::optional<std::string> url = buildCaptureURL(fields);
  EXPECT_TRUE(url.has_value());
  return url.value_or("");
}

// --- Item order and presence -------------------------------------------------------------------

struct CompositionCase {
  const char* label;
  CaptureFields fields;
  const char* expected;
};

// Every item has something to say here, so a case can blank some of them and show that the others
// keep their places.
CaptureFields allItems() {
  CaptureFields fields;
  fields.url = "https://example.com/";
  fields.title = "Home";
  fields.fullPage = true;
  fields.scrollY = 800;
  fields.viewports = std::vector<CaptureViewport>{{"Desktop", 1440, 900}, {"Max phone", 430, 932}};
  fields.htmlFile = "/tmp/page.html";
  return fields;
}

// Takes the fields by value, so a change never leaks into the next case. The plain function
// pointer means that the lambdas passed in can't capture anything.
CaptureFields with(CaptureFields fields, void (*change)(CaptureFields&)) {
  change(fields);
  return fields;
}

// The order is url, title, fullPage, scrollY, viewports, htmlFile, whichever are present. An empty
// title, a false fullPage and an empty viewport list are left out, but an empty htmlFile is kept
// as "htmlFile=" because only its absence counts.
TEST(CaptureUrl, ComposesItemsInFixedOrderLeavingOutThoseWithNothingToSay) {
  CaptureFields onlyUrl;
  onlyUrl.url = "https://example.com/";
  CaptureFields urlFullPageHtml = onlyUrl;
  urlFullPageHtml.fullPage = true;
  urlFullPageHtml.htmlFile = "/tmp/page.html";

  const std::vector<CompositionCase> cases = {
      {"only url", onlyUrl, "tessark://capture?url=https://example.com/"},
      {"url, fullPage and htmlFile", urlFullPageHtml,
       "tessark://capture?url=https://example.com/&fullPage=1&htmlFile=/tmp/page.html"},
      {"all items", allItems(),
       "tessark://capture?url=https://example.com/&title=Home&fullPage=1&scrollY=800"
       "&viewports=Desktopx1440x900,Ma%C3%97%20phonex430x932&htmlFile=/tmp/page.html"},
      {"empty title, false fullPage, no scrollY, empty viewports",
       with(allItems(),
            [](CaptureFields& f) {
              f.title = "";
              f.fullPage = false;
              f.scrollY.reset();
              f.viewports = std::vector<CaptureViewport>{};
            }),
       "tessark://capture?url=https://example.com/&htmlFile=/tmp/page.html"},
      {"title of spaces, scrollY and viewports only",
       with(onlyUrl,
            [](CaptureFields& f) {
              // Spaces are not trimmed, so this title isn't empty and comes out as %20%20.
              f.title = "  ";
              // Above zero, so the item is written, though truncation leaves 0 as its text.
              f.scrollY = 0.5;
              f.viewports = std::vector<CaptureViewport>{{"", 390, 844}};
            }),
       "tessark://capture?url=https://example.com/&title=%20%20&scrollY=0&viewports=x390x844"},
      {"empty htmlFile is still an item", with(onlyUrl, [](CaptureFields& f) { f.htmlFile = ""; }),
       "tessark://capture?url=https://example.com/&htmlFile="},
  };
  for (const CompositionCase& c : cases) {
    EXPECT_EQ(build(c.fields), c.expected) << c.label;
  }
}

// --- Viewport entry text -----------------------------------------------------------------------

TEST(CaptureUrl, ViewportEntryText) {
  // Far beyond 2^63, so both signs are clamped to the ends of the range.
  constexpr double kHuge = 1e30;
  // An entry is name, "x", width, "x", height, and entries are joined by commas, so a name may
  // hold neither a comma nor a lowercase x. The comma becomes a space and the x becomes ×: ",x,"
  // gives " × ". In "Tablet, landscape" the new space joins the one already there. An empty name
  // still leaves its leading x.
  const std::vector<std::pair<CaptureViewport, std::string>> cases = {
      {{"Desktop", 1440, 900}, "Desktopx1440x900"},
      {{"Max phone", 430, 932}, "Ma\xC3\x97 phonex430x932"},
      {{"Tablet, landscape", 1180, 820}, "Tablet  landscapex1180x820"},
      {{"", 390, 844}, "x390x844"},
      {{"Wide", 1024.7, -1}, "Widex1024x-1"},
      {{"Xbox, x", 0, 0}, "Xbo\xC3\x97  \xC3\x97x0x0"},  // uppercase X stays; comma then x
      {{",x,", -0.9, -2.5}, " \xC3\x97 x0x-2"},
      {{"Huge", kHuge, -kHuge}, "Hugex9223372036854775807x-9223372036854775808"},
      {{"Odd", kNaN, kInf}, "Oddx0x9223372036854775807"},
      // Integers beyond 2^53 that fit 64 bits come through exactly; as doubles they would not.
      {{"n", std::int64_t{9007199254740993}, 1}, "nx9007199254740993x1"},
      {{"m", std::int64_t{-9223372036854775807}, INT64_MAX}, "mx-9223372036854775807x9223372036854775807"},
  };
  for (const auto& [viewport, expected] : cases) {
    EXPECT_EQ(viewportEntryText(viewport), expected) << viewport.name;
  }
}

// --- Value encoding ----------------------------------------------------------------------------

TEST(CaptureUrl, PercentEncodesCharactersWithMeaningInAQuery) {
  using namespace std::string_view_literals;
  // The NUL case needs the sv suffix, as a string_view made from a plain literal would stop at the
  // NUL and test only "a". The last case shows that "?" stays literal while "=" and "&" don't,
  // since those two split a query into items.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"&", "%26"},
      {"#", "%23"},
      {"%", "%25"},
      {"+", "%2B"},
      {"=", "%3D"},
      {" ", "%20"},
      {"\"", "%22"},
      {"<>[]{}\\^`|", "%3C%3E%5B%5D%7B%7D%5C%5E%60%7C"},
      {"\xC3\x97", "%C3%97"},  // ×
      {"\xC3\xA9", "%C3%A9"},  // é
      {"\t\n\r\x7F", "%09%0A%0D%7F"},
      {"a\0b"sv, "a%00b"},
      {"AZaz09-._~/:@?,", "AZaz09-._~/:@?,"},
      {"https://example.com/a?b=c&d", "https://example.com/a?b%3Dc%26d"},
  };
  for (const auto& [raw, expected] : cases) {
    EXPECT_EQ(percentEncodeQueryValue(raw), expected) << raw;
  }
}

// Spelled out by ranges, because isalnum depends on the locale and could accept bytes above 127.
bool isAllowedLiteral(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("-._~/:@?,").find(c) != std::string_view::npos;
}

TEST(CaptureUrl, EveryByteEncodesToAllowedAsciiAndDecodesBack) {
  // An int counter is needed: an unsigned char would wrap from 255 to 0 and the loop would never
  // end.
  for (int byte = 0; byte <= 255; ++byte) {
    const std::string raw(1, static_cast<char>(byte));
    const std::string encoded = percentEncodeQueryValue(raw);
    SCOPED_TRACE(byte);
    // A byte has just two valid forms: itself, if on the allowed list, or a percent sign with two
    // uppercase hex digits.
    if (encoded.size() == 1) {
      EXPECT_TRUE(isAllowedLiteral(encoded[0])) << encoded;
    } else {
      ASSERT_EQ(encoded.size(), 3u) << encoded;
      EXPECT_EQ(encoded[0], '%');
      EXPECT_GE(test::upperHexDigit(encoded[1]), 0) << encoded;
      EXPECT_GE(test::upperHexDigit(encoded[2]), 0) << encoded;
    }
    EXPECT_EQ(percentDecode(encoded), raw);
  }
}

TEST(CaptureUrl, NastyValuesComeBackWhenTheQueryIsSplitAndDecoded) {
  CaptureFields fields;
  // Holds text that already looks escaped. "%41" must come back as those three characters and not
  // as "A", so its percent sign has to be encoded again.
  fields.url = "https://ex.com/p?q=a b&r=%41+c#frag";
  fields.title = "Tom & Jerry = 100% \"fun\" + more \xC3\xA9\xC3\x97\t\x01=&&";
  fields.fullPage = true;
  fields.scrollY = 1234.9;
  // The names contain query separators, which encoding protects, and entry separators, which are
  // replaced for good. "#x+" with 3.9 and -4.9 therefore decodes to "#×+x3x-4", not to the
  // original name.
  fields.viewports = std::vector<CaptureViewport>{{"a&b=c, d%", 1, 2}, {"#x+", 3.9, -4.9}};
  fields.htmlFile = "/tmp/dir with space/ü&=.html";

  const std::string url = build(fields);
  EXPECT_TRUE(isPlainAsciiUrlText(url)) << url;

  const Items expected = {
      {"url", fields.url},
      {"title", *fields.title},
      {"fullPage", "1"},
      {"scrollY", "1234"},
      {"viewports", "a&b=c  d%x1x2,#\xC3\x97+x3x-4"},
      {"htmlFile", *fields.htmlFile},
  };
  EXPECT_EQ(decodeCaptureQuery(url), expected) << url;
}

// --- scrollY and integer conversion ------------------------------------------------------------

TEST(CaptureUrl, ScrollYIsWrittenOnlyWhenPositiveAndTruncated) {
  const std::vector<std::pair<double, std::optional<std::string>>> cases = {
      {0.0, std::nullopt},
      {-0.0, std::nullopt},
      {-5.0, std::nullopt},
      {kNaN, std::nullopt},
      {-kInf, std::nullopt},
      {0.5, "0"},
      {1234.9, "1234"},
      {800.0, "800"},
      {9223372036854774784.0, "9223372036854774784"},  // largest double below 2^63
      {9223372036854775807.0, "9223372036854775807"},  // rounds to 2^63: saturates
      {1e300, "9223372036854775807"},
      {kInf, "9223372036854775807"},
  };
  for (const auto& [scrollY, expected] : cases) {
    CaptureFields fields;
    fields.url = "u";
    fields.scrollY = scrollY;
    const std::string url = build(fields);
    EXPECT_EQ(url, expected ? "tessark://capture?url=u&scrollY=" + *expected : "tessark://capture?url=u") << scrollY;
  }
}

// Doubles near 2^63 are 1024 apart below it, so 9223372036854774784 is the last one that fits and
// the next, 2^63 itself, must clamp to the maximum. At the lower end -2^63 is itself a valid
// result. NaN has no nearest integer and gives 0.
TEST(CaptureUrl, TruncateToInt64SaturatesAndNeverLeavesTheRange) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const std::vector<std::pair<double, std::int64_t>> cases = {
      {1.9, 1},
      {-1.9, -1},
      {-0.0, 0},
      {kNaN, 0},
      {9223372036854774784.0, 9223372036854774784},
      {9223372036854775808.0, kMax},
      {kInf, kMax},
      {-9223372036854775808.0, kMin},  // exactly representable and in range
      {-9223372036854777856.0, kMin},  // next double below -2^63
      {-1e30, kMin},
      {-kInf, kMin},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(truncateToInt64(value), expected) << value;
  }
}

}  // namespace
}  // namespace tessark
