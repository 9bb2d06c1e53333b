/*
 * Checks the JSON reader and writer against tables of texts and expected values. The reader's
 * tests cover what it refuses, the limits it still accepts, repeated keys, integers too big for 64
 * bits, strings that outlive their tree, large documents and the cap on the number of values. The
 * writer's tests fix its exact spelling and what it will not write. The last test joins the two by
 * reading, writing and reading again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "common/json_reader.h"
#include "common/json_writer.h"

namespace tessark {
namespace {

// nested(2) gives "[[]]": arrays within each other and nothing else, so only the depth decides
// whether the text is accepted.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

struct RefusedCase {
  const char* name;
  std::string text;
};

// By default only an object or an array may stand at the top, which is why valid bare values are
// among the refused texts.
TEST(JsonReader, RefusesWhatAStrictReaderRefuses) {
  const RefusedCase cases[] = {
      {"empty", ""},
      {"whitespace only", "  \n"},
      {"trailing text", R"({"a":1} x)"},
      {"two values", R"({} {})"},
      {"bare string", R"("text")"},
      {"bare number", "42"},
      {"bare true", "true"},
      {"bare null", "null"},
      {"comment", "{/* no */}"},
      {"trailing comma", R"({"a":1,})"},
      {"single quotes", "{'a':1}"},
      {"leading zero", R"({"a":01})"},
      {"bare decimal point", R"({"a":1.})"},
      {"NaN literal", R"({"a":NaN})"},
      {"unescaped control character", "{\"a\":\"tab\there\"}"},
      {"invalid UTF-8", "{\"a\":\"\xff\"}"},
      {"overlong UTF-8", "{\"a\":\"\xc0\xaf\"}"},
      {"unpaired high surrogate", R"({"a":"\uD800"})"},
      {"unpaired low surrogate", R"({"a":"\uDC00"})"},
      {"high surrogate then letter", R"({"a":"\uD800\u0041"})"},
      {"nesting deeper than 512", nested(513)},
      {"very deep nesting", nested(100000)},
      {"unterminated", R"({"a":)"},
      {"number beyond double range", R"({"a":1e400})"},
  };
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.name);
    EXPECT_FALSE(parseJson(refused.text));
  }
}

TEST(JsonReader, AcceptsTheLimitsOfValidInput) {
  // The deepest nesting allowed; 513 is among the refused cases above, so the two tests together
  // fix the limit.
  EXPECT_TRUE(parseJson(nested(512)));
  EXPECT_TRUE(parseJson(" \t\r\n{}\n "));
  auto emoji = parseJson(R"(["\uD83D\uDE00"])");
  ASSERT_TRUE(emoji);
  // The two escapes are halves of one character: 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which
  // takes four bytes in UTF-8.
  EXPECT_EQ((*emoji->array())[0].string()->view(), "\xF0\x9F\x98\x80");
}

TEST(JsonReader, AnyValueAtTheTopWhenAsked) {
  for (const char* text : {"\"text\"", "42", "null", "true", "[1]"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(parseJson(text, TopLevel::AnyValue));
  }
  // The option widens only which kind of value may stand at the top; it must still be a single
  // one.
  EXPECT_FALSE(parseJson("42 43", TopLevel::AnyValue));
}

TEST(JsonReader, RepeatedKeyKeepsItsLastValue) {
  auto small = parseJson(R"({"action":"capture","url":"a","action":"getViewports"})");
  ASSERT_TRUE(small);
  // The repeated "action" counts once, beside "url".
  EXPECT_EQ(small->object()->size(), 2u);
  EXPECT_EQ(small->object()->find("action")->string()->view(), "getViewports");

  // Large objects take the indexed path.
  std::string large = "{";
  // Each of k0 to k19 comes twice, 20 places apart, so k3 is first 3 and then 23. With "last" that
  // makes 21 keys out of 41 members.
  for (int i = 0; i < 40; ++i) large += "\"k" + std::to_string(i % 20) + "\":" + std::to_string(i) + ",";
  large += "\"last\":true}";
  auto parsed = parseJson(large);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->object()->size(), 21u);
  EXPECT_EQ(*parsed->object()->find("k3"), JsonValue(23));
}

struct BigIntegerCase {
  const char* name;
  std::string literal;
  std::optional<JsonNumber> expected;  // absent: the text is refused
};

// Built against Debian's simdjson 3 and, as json_simdjson4_test, against simdjson 4, which tells
// integers beyond 64 bits apart (BIGINT_ERROR): the same text must mean the same with both, in a
// request's object and in a snapshot's array alike.
TEST(JsonReader, IntegersBeyondSixtyFourBitsReadAsDoubles) {
  // The cases stand on both sides of each border: 2^64 - 1 and -2^63 still fit an integer, and
  // their neighbours 2^64 and -2^63 - 1 do not. A 1 with 400 zeros is beyond even a double, so
  // that text is refused.
  const BigIntegerCase cases[] = {
      {"thirty digits", "123456789012345678901234567890", JsonNumber::fromDouble(123456789012345678901234567890.0)},
      {"twenty digits above 2^64", "20000000000000000000", JsonNumber::fromDouble(2e19)},
      {"2^64", "18446744073709551616", JsonNumber::fromDouble(18446744073709551616.0)},
      {"2^64 - 1 stays unsigned", "18446744073709551615", JsonNumber::fromUnsigned(18446744073709551615u)},
      {"just below -2^63", "-9223372036854775809", JsonNumber::fromDouble(-9223372036854775809.0)},
      {"-2^63 stays signed", "-9223372036854775808", JsonNumber::fromSigned(std::numeric_limits<std::int64_t>::min())},
      {"thirty digits, negative", "-123456789012345678901234567890",
       JsonNumber::fromDouble(-123456789012345678901234567890.0)},
      {"beyond a double's range", "1" + std::string(400, '0'), std::nullopt},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Each literal is tried as a member of an object and inside an array's element.
    for (const std::string& text : {R"({"scrollY":)" + test.literal + "}", R"([{"width":)" + test.literal + "}]"}) {
      const auto parsed = parseJson(text);
      ASSERT_EQ(parsed.has_value(), test.expected.has_value()) << text;
      // A refused text has no value to look at; the assertion above has already checked that the
      // refusal was expected.
      if (!parsed) continue;
      const JsonValue& number =
          parsed->object() ? *parsed->object()->find("scrollY") : *(*parsed->array())[0].object()->find("width");
      ASSERT_TRUE(number.number());
      EXPECT_EQ(*number.number(), *test.expected);
    }
  }
}

TEST(JsonReader, DigitsInStringsAndBesideOtherFaultsAreLeftAlone) {
  // The same digits once inside a string and once as a number: only the number may be read as a
  // double, and the string must keep its digits.
  auto text = parseJson(R"({"text":"99999999999999999999","big":99999999999999999999})");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->object()->find("text")->string()->view(), "99999999999999999999");
  // Widening the big integer must not make an otherwise broken text valid.
  EXPECT_FALSE(parseJson("[123456789012345678901234567890,]"));
  // The fault here is the cut-off "tru", after the big integer, so accepting the integer must not
  // end the checking.
  EXPECT_FALSE(parseJson(R"({"big":123456789012345678901234567890,"bad":tru})"));
}

TEST(JsonReader, LongFractionsBesideAnOversizedIntegerStayIntact) {
  // The fraction's digits once looked like an oversized integer of their own.
  auto value = parseJson(R"([18446744073709551616,1.000000000000000000000000001,2e-0000000000000000000007])");
  // The first integer is 2^64, one too big for 64 bits, so the text as a whole needs the wider
  // reading. The fraction then rounds to 1.0, and the zeros at the front of the exponent leave it
  // at -7.
  ASSERT_TRUE(value);
  EXPECT_DOUBLE_EQ((*value->array())[1].number()->doubleValue(), 1.0);
  EXPECT_DOUBLE_EQ((*value->array())[2].number()->doubleValue(), 2e-7);
}

TEST(JsonReader, StringsStayValidAfterTheTreeIsGone) {
  JsonValue kept;
  {
    auto parsed = parseJson(R"([{"name":"Desktop"}])");
    ASSERT_TRUE(parsed);
    // Copies one element out; the parsed tree is destroyed at the closing brace, before the name
    // is read.
    kept = (*parsed->array())[0];
  }
  EXPECT_EQ(kept.object()->find("name")->string()->view(), "Desktop");
}

// Large documents have their parser buffers advised and partly populated before the parse; the
// text must come through that intact, escapes and all.
TEST(JsonReader, ReadsLargeDocumentsIntact) {
  const std::string piece = R"(<p class=\"a\">caf\u00e9 \u2014 \\ \t\u2713</p>\n)";
  const std::string decoded = "<p class=\"a\">caf\xC3\xA9 \xE2\x80\x94 \\ \t\xE2\x9C\x93</p>\n";
  std::string escaped;
  std::string expected;
  // Whole pieces are added until the size is reached, so no escape is cut in two at the end.
  while (escaped.size() < 9 * kHugePageBytes) {
    escaped += piece;
    expected += decoded;
  }
  auto parsed = parseJson(R"({"html":")" + escaped + R"(","n":[1,2]})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->object()->find("html")->string()->view(), expected);
  // The member after the long string shows that the reader found where the string ends.
  EXPECT_EQ(parsed->object()->find("n")->array()->size(), 2u);
}

struct WrittenCase {
  const char* name;
  JsonValue value;
  std::string expected;
};

// The values a text holds are counted from its punctuation outside strings, so where a string
// ends decides what counts: a quote escaped by an odd run of backslashes does not end it.
TEST(JsonReader, RefusesMoreValuesThanItsSizeAllowsCountingNothingInsideStrings) {
  // The limit grows with the size of the text, so twice the limit for an empty text leaves room
  // for what these commas add to it.
  const std::size_t tooMany = 2 * jsonValueLimit(0);
  std::string commas;
  for (std::size_t i = 0; i < tooMany; ++i) commas += ",0";
  struct Case {
    const char* name;
    std::string text;
    bool refused;
  };
  // Each text is valid JSON apart from its number of values. Backslashes pair up from the left:
  // one escapes the quote, two are an escaped backslash and let the quote close the string, three
  // are a pair and an escaped quote. Only where the string has closed do the commas count.
  const Case cases[] = {
      {"values outside any string", "[0" + commas + "]", true},
      {"the same punctuation inside a string", R"([")" + commas + R"("])", false},
      {"after a quote escaped by one backslash", R"(["\")" + commas + R"("])", false},
      {"after a string ending in an escaped backslash", R"(["\\")" + commas + "]", true},
      {"after a quote escaped behind an escaped backslash", R"(["\\\")" + commas + R"("])", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(holdsTooManyJsonValues(c.text), c.refused);
    EXPECT_EQ(parseJson(c.text).has_value(), !c.refused) << "the reader refuses what the count refuses";
  }
}

TEST(JsonWriter, WritesCompactText) {
  JsonObject reply;
  reply.set("ok", true);
  JsonObject withViewports;
  withViewports.set("ok", true);
  withViewports.set("viewports", JsonArray{JsonValue(nullptr), JsonValue(JsonArray{})});
  const WrittenCase cases[] = {
      {"reply", reply, R"({"ok":true})"},
      {"nested", withViewports, R"({"ok":true,"viewports":[null,[]]})"},
      {"slash escaped", JsonValue("a/b"), R"("a\/b")"},
      {"quote and backslash", JsonValue("\"\\"), R"("\"\\")"},
      {"control characters", JsonValue(std::string("\n\t\r\b\f\x01\x1f", 7)), R"("\n\t\r\b\f\u0001\u001f")"},
      {"non-ASCII as UTF-8", JsonValue("\xC3\x97 \xE2\x80\xA8"), "\"\xC3\x97 \xE2\x80\xA8\""},
      {"booleans", JsonValue(JsonArray{true, false}), "[true,false]"},
      {"integers", JsonValue(JsonArray{0, -7, JsonNumber::fromUnsigned(18446744073709551615u)}),
       "[0,-7,18446744073709551615]"},
      {"integral double", JsonValue(1440.0), "1440"},
      {"fraction", JsonValue(0.1), "0.1"},
      {"huge double", JsonValue(1e300), "1e+300"},
  };
  for (const auto& written : cases) {
    SCOPED_TRACE(written.name);
    EXPECT_EQ(writeJson(written.value), written.expected);
  }
}

TEST(JsonWriter, RefusesWhatJsonCannotHold) {
  JsonObject reply;
  reply.set("ok", true);
  // One member that can't be written makes the whole object fail, though "ok" alone would be fine.
  reply.set("bad", std::numeric_limits<double>::quiet_NaN());
  EXPECT_FALSE(writeJson(reply));
  EXPECT_FALSE(writeJson(JsonValue(std::numeric_limits<double>::infinity())));
  // The byte 0xFF occurs nowhere in valid UTF-8.
  EXPECT_FALSE(writeJson(JsonValue(std::string("\xff"))));
}

TEST(JsonWriter, OutputReadsBackEqual) {
  const std::string text =
      R"({"s":"a/b\"c\\\n\u0000é×😀","n":[0,-1,1.5,1e-7,1e300,18446744073709551615,-9223372036854775808],)"
      R"("o":{"t":true,"f":false,"z":null},"e":[]})";
  auto original = parseJson(text);
  ASSERT_TRUE(original);
  auto written = writeJson(*original);
  ASSERT_TRUE(written);
  auto reread = parseJson(*written);
  ASSERT_TRUE(reread);
  // Values are compared and not texts, since the spelling may change on the way: "a/b" comes back
  // from the writer as "a\/b".
  EXPECT_EQ(*reread, *original);
}

}  // namespace
}  // namespace tessark
