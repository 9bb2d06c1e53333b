// Outside text on its way into a log line: one line, nothing a terminal obeys, valid UTF-8, cut.

#include <gtest/gtest.h>

#include <string>

#include "common/escaped_text.h"

namespace tessark {
namespace {

// Control characters and invisible marks become visible escapes, and invalid bytes become U+FFFD.
// Backslashes pass unchanged, so text that spells out \n looks the same as an escaped newline;
// that is also what makes a second pass harmless.
TEST(LoggableText, WritesOutWhatCouldForgeOrHideALine) {
  struct Case {
    const char* name;
    std::string text;
    std::string logged;
  };
  // The explicit length 6 keeps the NUL and the letter after it in the string. Some literals are
  // split because a hex escape would otherwise swallow following characters such as "1" or "b".
  const Case cases[] = {
      {"a forged syslog line", "fly\n<13>Dec 18 03:00:00 host su: ok", "fly\\n<13>Dec 18 03:00:00 host su: ok"},
      {"carriage return, tab", "a\rb\tc", "a\\rb\\tc"},
      {"terminal escape and NUL", std::string("\x1b[2J\0x", 6), "\\x1b[2J\\x00x"},
      {"DEL and a C1 control (CSI)",
       "\x7f\xc2\x9b"
       "1m",
       "\\x7f\\xc2\\x9b1m"},
      {"line and paragraph separators",
       "a\xe2\x80\xa8"
       "b\xe2\x80\xa9"
       "c",
       "a\\u2028b\\u2029c"},
      {"zero-width characters", "\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d\xe2\x81\xa0\xef\xbb\xbf",
       "\\u200B\\u200C\\u200D\\u2060\\uFEFF"},
      {"a right-to-left override", "/opt/\xe2\x80\xaetxt.exe", "/opt/\\u202Etxt.exe"},
      {"bytes that are not UTF-8", "caf\xc3\xa9 \xc3(\xff \xc0\x80",
       "caf\xc3\xa9 \xef\xbf\xbd(\xef\xbf\xbd \xef\xbf\xbd\xef\xbf\xbd"},
      {"other scripts kept", "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \xe2\x80\xaf",
       "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \xe2\x80\xaf"},
      {"a backslash kept", "C:\\dir", "C:\\dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(loggableText(c.text), c.logged);
    EXPECT_EQ(loggableText(c.logged), c.logged) << "escaping again changes nothing";
  }
  // Bytes from 0x80 up are invalid when alone, so this loop also covers the replacement path for
  // each of them.
  for (int byte = 0; byte < 256; ++byte) {
    for (const char c : loggableText(std::string(1, static_cast<char>(byte)))) {
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7f) << "byte " << byte;
    }
  }
}

// Cut to the bound after escaping, never inside a character or an escape.
TEST(LoggableText, IsCutOnABoundaryWithinTheLimit) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string logged;
  };
  // Limits count output bytes. A newline grows to two, so "ab\n" needs 4 and loses the whole
  // escape at 3; a replacement takes three, so "ab\xff" needs 5 and is cut to "ab" at 4.
  const Case cases[] = {
      {"inside a character", "ab\xc3\xa9", 3, "ab"},
      {"inside an escape", "ab\n", 3, "ab"},
      {"inside a replacement", "ab\xff", 4, "ab"},
      {"exactly at the bound", "ab\n", 4, "ab\\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(loggableText(c.text, c.limit), c.logged) << c.name;
  // With no limit given, 67108864 newlines are cut to kMaxOutsideTextBytes exactly, which holds
  // only while that bound is even, as each escape takes two bytes.
  EXPECT_EQ(loggableText(std::string(64 << 20, '\n')).size(), kMaxOutsideTextBytes);
}

}  // namespace
}  // namespace tessark
